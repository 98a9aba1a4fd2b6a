#pragma once

#include <cstdint>

#include "platform/Types.h"

// Where logical pixels lie among a screen's device pixels at one device ratio, the device
// pixels per logical pixel: any positive real, such as 1, 1.2, 1.75, 2 or a page's fit times
// its device pixel ratio.
//
// The one rule: the logical edge L lies at the device edge ceil(L x Ratio), a product within a
// millionth of a whole number counting as that number. Logical pixel L is then the device
// pixels from Edge(L) up to Edge(L + 1): a block of whole device pixels, none for some logical
// pixels when the ratio is below 1. Each device pixel shows the one logical pixel whose block
// holds it, the one under its top-left corner, and a position anywhere on a device pixel maps
// to that same logical pixel, so a press lands on what the picture under it shows. No device
// pixel is shared by two logical pixels, so nothing is ever blended.
class TDeviceGeometry {
 public:
  // A ratio that is not a positive number stands for 1; others are held to 1/64 to 64.
  explicit TDeviceGeometry(double ARatio = 1);

  static constexpr double MinRatio = 1.0 / 64, MaxRatio = 64;

  double Ratio() const { return FRatio; }

  // The device edge of a logical edge.
  std::int32_t Edge(std::int32_t Logical) const;
  // The device pixels that a logical rectangle covers.
  TRect DeviceRect(const TRect& Logical) const;
  // The logical pixel that a device pixel shows.
  std::int32_t PixelShown(std::int32_t Device) const;
  // The logical pixel at a device position, unrounded: the one shown on the device pixel under
  // it. A position that misses a device edge by a millionth or less counts as on it.
  std::int32_t PixelAt(double Device) const;
  // The smallest logical rectangle whose device pixels cover a device rectangle.
  TRect LogicalRect(const TRect& Device) const;
  // The logical length whose device pixels cover a device length.
  std::int32_t LogicalSize(std::int32_t Device) const;

  friend bool operator==(const TDeviceGeometry&, const TDeviceGeometry&) = default;

 private:
  double FRatio;
};
