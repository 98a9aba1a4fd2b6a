/*
 * Turns doubles into 32-bit integers and builds, intersects and joins half-open rectangles, with
 * no step that can overflow.
 */
#include "platform/Types.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::int32_t Floor(double X) {
  using Limits = std::numeric_limits<std::int32_t>;
  // NaN compares false with both limits below, so it would otherwise reach the cast.
  if (std::isnan(X)) return 0;
  const double floored = std::floor(X);
  if (floored <= static_cast<double>(Limits::min())) return Limits::min();
  if (floored >= static_cast<double>(Limits::max())) return Limits::max();
  return static_cast<std::int32_t>(floored);
}

TRect TRect::FromBounds(std::int32_t Left, std::int32_t Top, std::int32_t Width,
                        std::int32_t Height) {
  using Limits = std::numeric_limits<std::int32_t>;
  const auto farEdge = [](std::int32_t Edge, std::int32_t Size) {
    // The sum is taken in 64 bits: Edge 2147483000 with Size 1000 gives 2147483647 instead of
    // overflowing.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{Edge} + Size, Limits::min(), Limits::max()));
  };
  return {Left, Top, farEdge(Left, Width), farEdge(Top, Height)};
}

TRect Intersect(const TRect& A, const TRect& B) {
  const TRect shared{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                     std::min(A.Bottom, B.Bottom)};
  // Spans 0..2 and 5..7 give Left 5, Right 2; such crossed edges become the all-zero rectangle.
  return shared.IsEmpty() ? TRect{} : shared;
}

TRect Union(const TRect& A, const TRect& B) {
  // Otherwise an all-zero rectangle would stretch the result to the origin.
  if (A.IsEmpty()) return B;
  if (B.IsEmpty()) return A;
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
          std::max(A.Bottom, B.Bottom)};
}
