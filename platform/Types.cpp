#include "platform/Types.h"

#include <cmath>
#include <limits>

std::int32_t Floor(double X) {
  using Limits = std::numeric_limits<std::int32_t>;
  if (std::isnan(X)) return 0;
  const double floored = std::floor(X);
  if (floored <= static_cast<double>(Limits::min())) return Limits::min();
  if (floored >= static_cast<double>(Limits::max())) return Limits::max();
  return static_cast<std::int32_t>(floored);
}
