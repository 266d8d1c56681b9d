#pragma once
#include <array>

namespace korvel {

// Nine displacements (or derivatives of displacement) in the segment frame:
// (x, y, z) for the strike-slip U1, then the dip-slip U2, then the opening U3,
// each triple already scaled by its slip and by 1/(2 pi).
using SlipResponse = std::array<double, 9>;

// The two horizontal gradients of a SlipResponse: d/dx (along strike) and d/dy.
struct SlipGradient {
  SlipResponse dx{};
  SlipResponse dy{};
};

}  // namespace korvel
