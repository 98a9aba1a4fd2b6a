#pragma once

#include <cstdint>
#include <vector>

#include "platform/ClientPainter.h"
#include "platform/DeviceGeometry.h"
#include "platform/WindowSystem.h"

// Paints logical pixels onto a picture of device pixels at one geometry: each logical pixel
// becomes its block of device pixels, taken from one pixel of the source, never blended. A
// device pixel is written only where its value changes, and the painter keeps the box of
// those, so that a window that keeps its pixels need only be shown that box.
class TDevicePainter final : public TClientPainter {
 public:
  // Pixels holds Width x Height words in Order, row after row from the top.
  TDevicePainter(std::uint32_t* APixels, std::int32_t AWidth, std::int32_t AHeight,
                 TPixelOrder AOrder, const TDeviceGeometry& AGeometry);

  void FillRect(const TRect& Area, TColor Color) override;
  void DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) override;

  // The device pixels of a logical area, within the picture.
  TRect DeviceRect(const TRect& Area) const;
  // The smallest box of device pixels that holds every one this painter changed; empty when
  // it changed none.
  const TRect& Changed() const { return FChanged; }

 private:
  std::uint32_t* FPixels;
  std::int32_t FWidth;
  std::int32_t FHeight;
  TPixelOrder FOrder;
  TDeviceGeometry FGeometry;
  TRect FChanged;
  // For each device column being drawn, the bitmap column it shows.
  std::vector<std::int32_t> FColumns;
};
