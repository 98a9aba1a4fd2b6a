#pragma once

#include <cstdint>
#include <optional>

#include "platform/Types.h"

// Where logical pixels lie among a screen's device pixels at one device ratio, the device
// pixels per logical pixel: any positive real, such as 1, 1.2, 1.75, 2 or a page's fit times
// its device pixel ratio.
//
// The one rule: the logical edge L lies at the device edge ceil(L x Ratio), a product within a
// millionth of a whole number counting as that number. A device pixel D covers the logical
// pixels from the one whose block [Edge(L), Edge(L + 1)) holds it up to, not including, the one
// whose block holds D + 1: at a ratio of 1 or more that is always one logical pixel, a block of
// whole device pixels each; below 1 it may be several, and every logical pixel is covered by
// exactly one device pixel, so that none is lost. A device pixel shows the darkest of the
// logical pixels it covers, the first of them where two are as dark, so that a line one logical
// pixel wide always keeps a device pixel; and a position anywhere on a device pixel maps to the
// first logical pixel it covers, which is the one it shows wherever the ones it covers are
// alike. Nothing is ever blended.
class TDeviceGeometry {
 public:
  // A ratio that is not a positive number stands for 1; others are held to 1/64 to 64.
  explicit TDeviceGeometry(double ARatio = 1);

  static constexpr double MinRatio = 1.0 / 64, MaxRatio = 64;

  double Ratio() const { return FRatio; }

  // The device edge of a logical edge.
  std::int32_t Edge(std::int32_t Logical) const;
  // The device pixels that cover a logical rectangle.
  TRect DeviceRect(const TRect& Logical) const;
  // The first logical pixel that a device pixel covers, and the one after the last.
  std::int32_t PixelShown(std::int32_t Device) const;
  std::int32_t CoveredEnd(std::int32_t Device) const;
  // The device pixel that covers a logical pixel.
  std::int32_t DevicePixel(std::int32_t Logical) const;
  // The logical pixel a press at a device position, unrounded, maps to: the first one the device
  // pixel under it covers. A position that misses a device edge by a millionth or less counts
  // as on it.
  std::int32_t PixelAt(double Device) const;
  // The smallest logical rectangle that the device pixels of a device rectangle cover.
  TRect LogicalRect(const TRect& Device) const;
  // The logical length that a device length covers.
  std::int32_t LogicalSize(std::int32_t Device) const;
  // The shortest logical length of at least Device device pixels whose far edge lies exactly on
  // a device edge, its length times the ratio a whole number, and which is shorter than Limit
  // device pixels; none where there is no such length.
  std::optional<std::int32_t> WholeCover(std::int32_t Device, std::int32_t Limit) const;

  friend bool operator==(const TDeviceGeometry&, const TDeviceGeometry&) = default;

 private:
  double FRatio;
};

// A ratio as a window system reports it, taken as the simplest fraction within a float's
// precision of it: a browser's 0.800000012 stands for 4/5, for it keeps the ratio in a float.
// What is not a positive number stands for 1, and the rest is held to the geometry's range.
double ReportedRatio(double Ratio);
