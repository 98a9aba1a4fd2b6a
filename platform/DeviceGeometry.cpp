#include "platform/DeviceGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Tolerance = 1e-6;

using Limits = std::numeric_limits<std::int32_t>;

std::int32_t Saturated(std::int64_t Value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(Value, Limits::min(), Limits::max()));
}

// A product that misses a whole number by no more than the tolerance is that number: ratios
// such as 1.2 have no exact binary value, and 5 x 1.2 must still be 6.
double Snapped(double Value) {
  const double whole = std::round(Value);
  return std::abs(Value - whole) <= Tolerance ? whole : Value;
}

// Far beyond any position, and still exact as a double.
std::int64_t FloorToInt(double Value) {
  if (std::isnan(Value)) return 0;
  constexpr double Bound = 0x1p52;
  return static_cast<std::int64_t>(std::clamp(std::floor(Value), -Bound, Bound));
}

std::int64_t EdgeOf(std::int64_t Logical, double Ratio) {
  return -FloorToInt(-Snapped(static_cast<double>(Logical) * Ratio));
}

// The simplest fraction within a float's relative precision of a ratio, by its continued
// fraction: the first convergent close enough, which for a ratio a window system kept in a
// float is the decimal or fraction it was given.
double SimplestNear(double Ratio) {
  const double tolerance = Ratio * 0x1p-23;
  double p0 = 0, q0 = 1, p1 = 1, q1 = 0, rest = Ratio;
  for (int term = 0; term < 32; ++term) {
    const double whole = std::floor(rest);
    const double p = whole * p1 + p0, q = whole * q1 + q0;
    if (q > 0 && std::abs(p / q - Ratio) <= tolerance) return p / q;
    p0 = p1, q0 = q1, p1 = p, q1 = q;
    if (rest - whole <= 0) break;
    rest = 1 / (rest - whole);
  }
  return Ratio;
}

}  // namespace

TDeviceGeometry::TDeviceGeometry(double ARatio)
    : FRatio(std::isfinite(ARatio) && ARatio > 0 ? std::clamp(ARatio, MinRatio, MaxRatio) : 1) {}

double ReportedRatio(double Ratio) {
  return TDeviceGeometry(std::isfinite(Ratio) && Ratio > 0 ? SimplestNear(Ratio) : 1).Ratio();
}

std::int32_t TDeviceGeometry::Edge(std::int32_t Logical) const {
  return Saturated(EdgeOf(Logical, FRatio));
}

std::int32_t TDeviceGeometry::DevicePixel(std::int32_t Logical) const {
  const std::int64_t edge = EdgeOf(Logical, FRatio);
  // A logical pixel whose block is empty lies on the device pixel before its edge.
  return Saturated(EdgeOf(std::int64_t{Logical} + 1, FRatio) > edge ? edge : edge - 1);
}

TRect TDeviceGeometry::DeviceRect(const TRect& Logical) const {
  if (Logical.IsEmpty())
    return {Edge(Logical.Left), Edge(Logical.Top), Edge(Logical.Left), Edge(Logical.Top)};
  return {DevicePixel(Logical.Left), DevicePixel(Logical.Top), Edge(Logical.Right),
          Edge(Logical.Bottom)};
}

std::int32_t TDeviceGeometry::PixelShown(std::int32_t Device) const {
  // The quotient is at most a step off the pixel whose block holds the device pixel; the
  // edges themselves decide, so that the picture and the presses can never disagree.
  std::int64_t logical = FloorToInt(Snapped(Device / FRatio));
  while (EdgeOf(logical, FRatio) > Device) --logical;
  while (EdgeOf(logical + 1, FRatio) <= Device) ++logical;
  return Saturated(logical);
}

std::int32_t TDeviceGeometry::CoveredEnd(std::int32_t Device) const {
  const std::int64_t first = PixelShown(Device);
  if (Device == Limits::max()) return Saturated(first + 1);
  return Saturated(std::max<std::int64_t>(first + 1, PixelShown(Device + 1)));
}

std::int32_t TDeviceGeometry::PixelAt(double Device) const {
  return PixelShown(Saturated(FloorToInt(Snapped(Device))));
}

TRect TDeviceGeometry::LogicalRect(const TRect& Device) const {
  if (Device.IsEmpty()) return {};
  return {PixelShown(Device.Left), PixelShown(Device.Top), CoveredEnd(Device.Right - 1),
          CoveredEnd(Device.Bottom - 1)};
}

std::int32_t TDeviceGeometry::LogicalSize(std::int32_t Device) const {
  if (Device <= 0) return 0;
  return CoveredEnd(Device - 1);
}

std::optional<std::int32_t> TDeviceGeometry::WholeCover(std::int32_t Device,
                                                        std::int32_t Limit) const {
  for (std::int64_t length = -FloorToInt(-Snapped(Device / FRatio));; ++length) {
    const double product = Snapped(static_cast<double>(length) * FRatio);
    if (product >= Limit) return std::nullopt;
    if (product == std::floor(product)) return Saturated(length);
  }
}
