#pragma once

// What controls paint with.

#include "platform/Types.h"

class TBitmap;

// What a control paints its part of a form's client area with, in logical pixels of the client
// area. The form places them on the window's device pixels.
class TClientPainter {
 public:
  virtual ~TClientPainter() = default;
  // Covers Area with an RGB colour.
  virtual void FillRect(const TRect& Area, TColor Color) = 0;
  // Shows, inside Area, the pixels of Bitmap placed with its top-left pixel at Origin, one
  // logical pixel each. Area lies within the placed bitmap.
  virtual void DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) = 0;
};
