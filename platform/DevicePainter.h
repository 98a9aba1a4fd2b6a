#pragma once

#include <cstdint>
#include <vector>

#include "platform/ClientPainter.h"
#include "platform/DeviceGeometry.h"
#include "platform/WindowSystem.h"

// Paints logical pixels onto a picture of device pixels at one geometry, as its rule says: at a
// ratio of 1 or more each logical pixel becomes its block of device pixels, and below 1 each
// device pixel shows the darkest of the logical pixels it covers; nothing is ever blended. A
// device pixel is written only where its value changes, and the painter keeps the box of
// those, so that a window that keeps its pixels need only be shown that box.
class TDevicePainter final : public TClientPainter {
 public:
  // Pixels holds the device pixels of Bounds, in Order, row after row from the top; drawing
  // outside Bounds is cut off.
  TDevicePainter(std::uint32_t* APixels, const TRect& ABounds, TPixelOrder AOrder,
                 const TDeviceGeometry& AGeometry);

  void FillRect(const TRect& Area, TColor Color) override;
  void DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) override;
  // Covers device pixels with an RGB colour.
  void FillDevice(const TRect& Device, TColor Color);

  // The device pixels of a logical area, within the picture.
  TRect DeviceRect(const TRect& Area) const;
  // The smallest box of device pixels that holds every one this painter changed; empty when
  // it changed none.
  const TRect& Changed() const { return FChanged; }

 private:
  std::uint32_t* Row(std::int32_t Y) const;
  void DrawCovering(const TBitmap& Bitmap, TPoint Origin, const TRect& Area, const TRect& Device);

  std::uint32_t* FPixels;
  TRect FBounds;
  TPixelOrder FOrder;
  TDeviceGeometry FGeometry;
  TRect FChanged;
  // For each device column being drawn, the bitmap column it shows, or, below a ratio of 1, the
  // first bitmap column it covers, and the one after the last.
  std::vector<std::int32_t> FColumns, FColumnEnds;
};
