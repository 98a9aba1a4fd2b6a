#pragma once

#include <cstdint>
#include <vector>

#include "platform/WindowSystem.h"

// The page's picture in device pixels, row after row from the top, each pixel the four bytes
// red, green, blue and alpha that a canvas takes.
struct TDeviceScreen {
  std::uint32_t* Pixels = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // Device pixels per logical pixel.
  double Ratio = 1;
};

// Paints logical pixels onto a device screen. Each logical pixel becomes the block of whole
// device pixels between its edges, taken from one pixel of the source and never blended, at
// any ratio. A pixel is stored only where its value changes, and the painter keeps the box of
// those, so that the page is given only the part of the picture that is new.
class TWebPainter final : public TWindowPainter {
 public:
  explicit TWebPainter(const TDeviceScreen& AScreen) : FScreen(AScreen) {}

  void FillRect(const TRect& Area, TColor Color) override;
  void DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) override;

  // The device pixels that a logical area covers, within the screen.
  TRect DeviceRect(const TRect& Area) const;
  // The smallest box of device pixels that holds every one this painter changed; empty when
  // it changed none.
  const TRect& Changed() const { return FChanged; }

  // A bitmap's pixel, 0x..RRGGBB, as the canvas's bytes read as one little-endian word.
  static constexpr std::uint32_t ToCanvasPixel(std::uint32_t Pixel) {
    return 0xFF000000u | (Pixel & 0x0000FF00u) | ((Pixel >> 16) & 0xFFu) | ((Pixel & 0xFFu) << 16);
  }

 private:
  const TDeviceScreen& FScreen;
  TRect FChanged;
  // For each device column being drawn, the bitmap column it shows.
  std::vector<std::int32_t> FColumns;
};
