#pragma once

#include <cstdint>
#include <vector>

#include "platform/WindowSystem.h"
#include "platform/win32/Win32Api.h"

// Paints on a device context in device pixels at a resolution in dots per inch. Each logical
// edge is scaled on its own, so that neighbouring rectangles stay edge to edge, and each pixel
// of a bitmap becomes a block of whole device pixels, never a blend.
class TWin32Painter final : public TWindowPainter {
 public:
  // Scaled keeps the pixels of a scaled bitmap between paints.
  TWin32Painter(HDC ATarget, UINT ADpi, std::vector<std::uint32_t>& AScaled);
  ~TWin32Painter() override;
  TWin32Painter(const TWin32Painter&) = delete;
  TWin32Painter& operator=(const TWin32Painter&) = delete;

  void FillRect(const TRect& Area, TColor Color) override;
  void DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) override;

 private:
  RECT Device(const TRect& Logical) const;
  void Stretch(const TBitmap& Bitmap, TPoint Origin, const RECT& Area);
  void Scale(const TBitmap& Bitmap, TPoint Origin, const TRect& Logical, const RECT& Area);

  HDC FTarget;
  UINT FDpi;
  std::vector<std::uint32_t>& FScaled;
  // The bitmap's column for each device column of the area.
  std::vector<std::int32_t> FColumns;
  int FSaved;
};
