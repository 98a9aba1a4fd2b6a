#pragma once

#include "platform/WindowSystem.h"

class TBitmap;

// Paints on the pixels of a bitmap in memory, one pixel per logical pixel: the form's picture
// composed off-screen, or a screen that tests read back.
class TBitmapPainter final : public TWindowPainter {
 public:
  explicit TBitmapPainter(TBitmap& ATarget) : FTarget(ATarget) {}

  void FillRect(const TRect& Area, TColor Color) override;
  void DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) override;

 private:
  TBitmap& FTarget;
};
