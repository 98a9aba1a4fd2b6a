#include "harness/Picture.h"

#include <algorithm>
#include <cmath>

#include "harness/Constants.h"

int DeviceEdge(int Logical, double Ratio) {
  const double product = Logical * Ratio;
  const double whole = std::round(product);
  return static_cast<int>(std::abs(product - whole) <= 1e-6 ? whole : std::ceil(product));
}

int LogicalShown(int Device, double Ratio) {
  int logical = static_cast<int>(std::floor(Device / Ratio)) + 2;
  while (DeviceEdge(logical, Ratio) > Device) --logical;
  return logical;
}

TScreenRect ImagePixelArea(int X, int Y, double Ratio) {
  const int left = DeviceEdge(ImageLeft + X, Ratio), top = DeviceEdge(ImageTop + Y, Ratio);
  return {left - DeviceEdge(ImageLeft, Ratio), top - DeviceEdge(ImageTop, Ratio),
          DeviceEdge(ImageLeft + X + 1, Ratio) - left, DeviceEdge(ImageTop + Y + 1, Ratio) - top};
}

int ImageSide(double Ratio) {
  return DeviceEdge(ImageLeft + ImageSize, Ratio) - DeviceEdge(ImageLeft, Ratio);
}

TRgbImage ExpectedAtRatio(const std::vector<std::uint32_t>& Picture, double Ratio) {
  const int side = ImageSide(Ratio);
  // The image pixel each device column and row shows; the image is square, at the same offset
  // across as down.
  std::vector<int> source(static_cast<std::size_t>(side));
  for (int d = 0; d < side; ++d)
    source[static_cast<std::size_t>(d)] =
        LogicalShown(DeviceEdge(ImageLeft, Ratio) + d, Ratio) - ImageLeft;
  TRgbImage shot{side, side, {}};
  shot.Pixels.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      shot.Pixels.push_back(Picture[static_cast<std::size_t>(
          source[static_cast<std::size_t>(y)] * ImageSize + source[static_cast<std::size_t>(x)])]);
  return shot;
}

std::vector<std::uint32_t> SampleImage(const TRgbImage& Shot, double Ratio) {
  std::vector<std::uint32_t> image;
  image.reserve(static_cast<std::size_t>(ImageSize * ImageSize));
  for (int y = 0; y < ImageSize; ++y)
    for (int x = 0; x < ImageSize; ++x) {
      const TScreenRect block = ImagePixelArea(x, y, Ratio);
      const int dx = block.X + block.Width / 2, dy = block.Y + block.Height / 2;
      const bool shown = block.Width > 0 && block.Height > 0 && dx < Shot.Width && dy < Shot.Height;
      image.push_back(shown ? Shot.At(dx, dy) : ~0u);
    }
  return image;
}

int WrongPixels(const TRgbImage& Shot, const TRgbImage& Expected) {
  if (Shot.Width != Expected.Width || Shot.Height != Expected.Height)
    return std::max(Shot.Width * Shot.Height, Expected.Width * Expected.Height);
  int wrong = 0;
  for (std::size_t i = 0; i < Shot.Pixels.size(); ++i)
    if (Shot.Pixels[i] != Expected.Pixels[i]) ++wrong;
  return wrong;
}

std::optional<TScreenPoint> FindPicture(const TRgbImage& Shot,
                                        const std::vector<std::uint32_t>& Picture, double Ratio) {
  const TRgbImage expected = ExpectedAtRatio(Picture, Ratio);
  const int side = expected.Width;
  if (Shot.Width < side || Shot.Height < side) return std::nullopt;
  const auto matches = [&](int Left, int Top, int Rows) {
    for (int y = 0; y < Rows; ++y)
      for (int x = 0; x < side; ++x)
        if (Shot.At(Left + x, Top + y) != expected.At(x, y)) return false;
    return true;
  };
  for (int top = 0; top + side <= Shot.Height; ++top)
    for (int left = 0; left + side <= Shot.Width; ++left)
      // The first row rules out almost every place cheaply before the whole picture is compared.
      if (matches(left, top, 1) && matches(left, top, side)) return TScreenPoint{left, top};
  return std::nullopt;
}
