#pragma once
#include <cmath>

namespace korvel {

// Forward transverse Mercator projection on the WGS84 ellipsoid (Snyder's
// series for an origin on the equator), scale 0.9996 on the central meridian,
// false easting 500000 m, no false northing.

// Semi-major axis of WGS84, metres.
inline constexpr double utm_semi_major_axis = 6378137.0;
// The WGS84 flattening 1/298.257223563 and the UTM scale factor 0.9996 are
// held as single-precision numbers and widened to double; every projected
// coordinate of the program is built from these widened values, not from the
// doubles nearest to the nominal constants.
inline constexpr double utm_flattening = static_cast<double>(static_cast<float>(1.0 / 298.257223563));
inline constexpr double utm_scale_factor = static_cast<double>(static_cast<float>(0.9996));
inline constexpr double utm_false_easting = 500000.0;

// Easting and northing, metres.
struct UtmXY {
  double x = 0.0;  // easting, false easting included
  double y = 0.0;  // northing, negative south of the equator
};

// Projects latitude lat and longitude lon (degrees, north and east positive)
// about the central meridian lonc (degrees east). Checks nothing: positions far
// from the central meridian give whatever the series gives.
UtmXY utm(double lat, double lon, double lonc);

// x raised to the integer power n by repeated squaring (x^3 is x*(x*x),
// x^6 is (x*x)*((x*x)*(x*x))); the projection's powers are taken this way so
// that its last bits do not depend on the C library's pow. n >= 0.
double pow(double x, int n);
// Keeps std::pow visible beside the integer power inside this namespace, so
// that an unqualified pow(double, double) in code that includes this header
// still means the real power and is not truncated to pow(double, int).
using std::pow;

}  // namespace korvel
