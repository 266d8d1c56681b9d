#include "utm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace korvel {
namespace {

// The two single-precision constants, by their IEEE bit patterns.
TEST(Utm, SinglePrecisionConstants) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(utm_flattening)), 0x3B5BBAD4u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(utm_scale_factor)), 0x3F7FE5C9u);
  EXPECT_EQ(utm_flattening, 0.0033528106287121773);
  EXPECT_EQ(utm_scale_factor, 0.9995999932289124);
  EXPECT_NE(utm_flattening, 1.0 / 298.257223563);
}

// Worked positions, to the millimetre.
TEST(Utm, WorkedPositions) {
  struct Case {
    double lat, lon, lonc, x, y;
  };
  const Case cases[] = {
      {40.5, -3.7, 357.0, 440686.067, 4483490.022},     // west longitude, zone 30 (Madrid)
      {-33.9, 151.2, 153.0, 333568.942, -3752526.638},  // no false northing south of the equator
      {45.0, 3.0, 3.0, 500000.0, 4982950.367},          // k0 times the meridian distance
  };
  for (const Case& c : cases) {
    const UtmXY p = utm(c.lat, c.lon, c.lonc);
    EXPECT_NEAR(p.x, c.x, 0.0005) << c.lat << " " << c.lon;
    EXPECT_NEAR(p.y, c.y, 0.0005) << c.lat << " " << c.lon;
  }
}

TEST(Utm, EquatorOnCentralMeridianIsExact) {
  const UtmXY p = utm(0.0, 27.0, 27.0);
  EXPECT_EQ(p.x, 500000.0);
  EXPECT_EQ(p.y, 0.0);
}

// West longitudes are counted east first, and differences beyond 180 degrees
// wrap to the short way round; exactly 180 is left alone.
TEST(Utm, LongitudeDifference) {
  struct Case {
    double lon, lonc;      // as given
    double lon2, lonc2;    // an equivalent pair
  };
  const Case cases[] = {
      {-3.7, 357.0, 356.3, 357.0},  // west longitude
      {2.0, 357.0, 8.0, 3.0},       // 2 - 357 = -355 wraps to +5
      {357.0, 2.0, 3.0, 8.0},       // 355 wraps to -5
      {-1.0, 2.0, 5.0, 8.0},        // 359 - 2 = 357 wraps to -3
  };
  for (const Case& c : cases) {
    const UtmXY p = utm(12.5, c.lon, c.lonc);
    const UtmXY q = utm(12.5, c.lon2, c.lonc2);
    EXPECT_DOUBLE_EQ(p.x, q.x) << c.lon << " " << c.lonc;
    EXPECT_DOUBLE_EQ(p.y, q.y) << c.lon << " " << c.lonc;
  }
  // lon 2 about lonc 357 lies east of the central meridian.
  EXPECT_GT(utm(12.5, 2.0, 357.0).x, 500000.0);

  // lon 0 about lonc 180: the difference is -180, not wrapped, and the odd
  // series powers of A keep its sign (west of the meridian, mirror image of +180).
  const UtmXY w = utm(10.0, 0.0, 180.0);
  const UtmXY e = utm(10.0, 360.0, 180.0);  // difference +180
  EXPECT_DOUBLE_EQ(w.x - utm_false_easting, -(e.x - utm_false_easting));
  EXPECT_DOUBLE_EQ(w.y, e.y);
}

// Independent check: the Krueger series of the exact transverse Mercator
// projection (conformal latitude, sixth order in the third flattening), in long
// double, with the same single-precision flattening and scale factor. The
// program's series agrees with it to about a millimetre over a whole zone; the
// difference is almost all in the northing, from the meridian distance cut off
// after its e^6 terms (0.15 mm at 40 degrees, 1 mm at 70 degrees).
struct Xy {
  long double x, y;
};
Xy krueger(long double lat_deg, long double dlam_deg) {
  const long double pi = 3.141592653589793238462643383279502884L;
  const long double a = 6378137.0L;
  const long double f = static_cast<long double>(static_cast<float>(1.0L / 298.257223563L));
  const long double k0 = static_cast<long double>(static_cast<float>(0.9996L));
  const long double n = f / (2.0L - f);
  const long double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
  const long double e = std::sqrt(f * (2.0L - f));
  const long double big_a = a / (1.0L + n) * (1.0L + n2 / 4.0L + n4 / 64.0L + n6 / 256.0L);
  const long double alpha[6] = {
      n / 2.0L - 2.0L * n2 / 3.0L + 5.0L * n3 / 16.0L + 41.0L * n4 / 180.0L - 127.0L * n5 / 288.0L +
          7891.0L * n6 / 37800.0L,
      13.0L * n2 / 48.0L - 3.0L * n3 / 5.0L + 557.0L * n4 / 1440.0L + 281.0L * n5 / 630.0L -
          1983433.0L * n6 / 1935360.0L,
      61.0L * n3 / 240.0L - 103.0L * n4 / 140.0L + 15061.0L * n5 / 26880.0L + 167603.0L * n6 / 181440.0L,
      49561.0L * n4 / 161280.0L - 179.0L * n5 / 168.0L + 6601661.0L * n6 / 7257600.0L,
      34729.0L * n5 / 80640.0L - 3418889.0L * n6 / 1995840.0L,
      212378941.0L * n6 / 319334400.0L,
  };
  const long double phi = lat_deg * pi / 180.0L;
  const long double lam = dlam_deg * pi / 180.0L;
  const long double t = std::sinh(std::atanh(std::sin(phi)) - e * std::atanh(e * std::sin(phi)));
  const long double xi = std::atan2(t, std::cos(lam));
  const long double eta = std::atanh(std::sin(lam) / std::sqrt(1.0L + t * t));
  long double sx = eta, sy = xi;
  for (int j = 1; j <= 6; ++j) {
    sx += alpha[j - 1] * std::cos(2.0L * j * xi) * std::sinh(2.0L * j * eta);
    sy += alpha[j - 1] * std::sin(2.0L * j * xi) * std::cosh(2.0L * j * eta);
  }
  return {k0 * big_a * sx + 500000.0L, k0 * big_a * sy};
}

TEST(Utm, AgreesWithKruegerSeries) {
  struct Case {
    double lat, dlam;
  };
  const Case cases[] = {
      {0.0, 0.5},  {40.5, -0.7},  {-33.9, -1.8}, {60.0, 1.0},
      {10.0, 3.0}, {-45.0, -3.0}, {70.0, 3.0},   {84.0, 2.0},
  };
  for (const Case& c : cases) {
    const double lonc = 93.0;
    const UtmXY p = utm(c.lat, lonc + c.dlam, lonc);
    const Xy q = krueger(c.lat, c.dlam);
    EXPECT_NEAR(p.x, static_cast<double>(q.x), 1.5e-3) << c.lat << " " << c.dlam;
    EXPECT_NEAR(p.y, static_cast<double>(q.y), 1.5e-3) << c.lat << " " << c.dlam;
  }
}

}  // namespace
}  // namespace korvel
