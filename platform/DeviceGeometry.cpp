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

}  // namespace

TDeviceGeometry::TDeviceGeometry(double ARatio)
    : FRatio(std::isfinite(ARatio) && ARatio > 0 ? std::clamp(ARatio, MinRatio, MaxRatio) : 1) {}

std::int32_t TDeviceGeometry::Edge(std::int32_t Logical) const {
  return Saturated(EdgeOf(Logical, FRatio));
}

TRect TDeviceGeometry::DeviceRect(const TRect& Logical) const {
  return {Edge(Logical.Left), Edge(Logical.Top), Edge(Logical.Right), Edge(Logical.Bottom)};
}

std::int32_t TDeviceGeometry::PixelShown(std::int32_t Device) const {
  // The quotient is at most a step off the pixel whose block holds the device pixel; the
  // edges themselves decide, so that the picture and the presses can never disagree.
  std::int64_t logical = FloorToInt(Snapped(Device / FRatio));
  while (EdgeOf(logical, FRatio) > Device) --logical;
  while (EdgeOf(logical + 1, FRatio) <= Device) ++logical;
  return Saturated(logical);
}

std::int32_t TDeviceGeometry::PixelAt(double Device) const {
  return PixelShown(Saturated(FloorToInt(Snapped(Device))));
}

TRect TDeviceGeometry::LogicalRect(const TRect& Device) const {
  if (Device.IsEmpty()) return {};
  return {PixelShown(Device.Left), PixelShown(Device.Top), PixelShown(Device.Right - 1) + 1,
          PixelShown(Device.Bottom - 1) + 1};
}

std::int32_t TDeviceGeometry::LogicalSize(std::int32_t Device) const {
  if (Device <= 0) return 0;
  return PixelShown(Device - 1) + 1;
}
