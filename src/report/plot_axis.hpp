#pragma once

// The error axis of the plots, in ulps: 0 in the middle, linear to 1 ulp
// either side, then each decade (1 to 10 ulps, 10 to 100, ...) an equal
// step, linear within it: a symmetric logarithmic scale made of binary64
// operations alone, so that every target draws the same points. Position
// k (k >= 1) is 10^(k-1) ulps; the ticks stand at whole positions.

#include <cmath>
#include <cstdlib>
#include <string>

namespace sshsum {

inline double axis_position(double e) {
  const double v = std::fabs(e);
  double p = v;
  if (v > 1.0) {
    double decade = 1.0;
    int k = 0;
    while (k < 400 && decade * 10.0 <= v) {
      decade *= 10.0;
      ++k;
    }
    p = 1 + k + (v - decade) / (9.0 * decade);
  }
  return e < 0 ? -p : p;
}

// The label of position k: "0", "1", "10", "100", "1000", "1e4", ...
inline std::string tick_label(int k) {
  const int n = std::abs(k);
  const std::string sign = k < 0 ? "-" : "";
  if (n == 0)
    return "0";
  if (n <= 4)
    return sign + "1" + std::string(static_cast<std::size_t>(n - 1), '0');
  return sign + "1e" + std::to_string(n - 1);
}

// The whole positions the axis reaches: at least 1, at least the
// position of `largest`.
inline int axis_decades(double largest) {
  const double end = axis_position(largest);
  int decades = end < 1.0 ? 1 : static_cast<int>(end);
  if (decades < end)
    ++decades;
  return decades;
}

} // namespace sshsum
