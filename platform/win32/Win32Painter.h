#pragma once

#include "platform/WindowSystem.h"
#include "platform/win32/Win32Api.h"

// Shows the form's device pixels on a device context as they are, one to one.
class TWin32Painter final : public TWindowPainter {
 public:
  explicit TWin32Painter(HDC ATarget) : FTarget(ATarget) {}

  void ShowPixels(const TDevicePicture& Picture, const TRect& Area) override;
  void FillPixels(const TRect& Area, TColor Color) override;

 private:
  HDC FTarget;
};
