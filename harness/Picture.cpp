#include "harness/Picture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "harness/Constants.h"

int DeviceEdge(int Logical, double Ratio) {
  const double product = Logical * Ratio;
  const double whole = std::round(product);
  return static_cast<int>(std::abs(product - whole) <= 1e-6 ? whole : std::ceil(product));
}

int CoveringPixel(int Logical, double Ratio) {
  const int edge = DeviceEdge(Logical, Ratio);
  return DeviceEdge(Logical + 1, Ratio) > edge ? edge
                                               : static_cast<int>(std::floor(Logical * Ratio));
}

int LogicalShown(int Device, double Ratio) {
  int logical = static_cast<int>(std::floor(Device / Ratio)) + 3;
  while (CoveringPixel(logical, Ratio) > Device) --logical;
  while (CoveringPixel(logical - 1, Ratio) == Device) --logical;
  return logical;
}

int ImageDeviceOrigin(double Ratio) { return CoveringPixel(ImageLeft, Ratio); }

TScreenRect ImagePixelArea(int X, int Y, double Ratio) {
  const int left = CoveringPixel(ImageLeft + X, Ratio), top = CoveringPixel(ImageTop + Y, Ratio);
  return {left - ImageDeviceOrigin(Ratio), top - ImageDeviceOrigin(Ratio),
          std::max(1, DeviceEdge(ImageLeft + X + 1, Ratio) - left),
          std::max(1, DeviceEdge(ImageTop + Y + 1, Ratio) - top)};
}

int ImageSide(double Ratio) {
  return DeviceEdge(ImageLeft + ImageSize, Ratio) - ImageDeviceOrigin(Ratio);
}

namespace {

// How dark a colour 0xRRGGBB looks, as its luma.
int Luma(std::uint32_t Rgb) {
  return 299 * static_cast<int>(Rgb >> 16 & 0xFF) + 587 * static_cast<int>(Rgb >> 8 & 0xFF) +
         114 * static_cast<int>(Rgb & 0xFF);
}

}  // namespace

TRgbImage ExpectedAtRatio(const std::vector<std::uint32_t>& Picture, double Ratio) {
  const int side = ImageSide(Ratio), origin = ImageDeviceOrigin(Ratio);
  // The image pixels each device column and row covers, from the first to the one after the
  // last; the image is square, at the same offset across as down.
  std::vector<std::pair<int, int>> covered;
  for (int d = 0; d < side; ++d) {
    const int first = LogicalShown(origin + d, Ratio) - ImageLeft;
    const int next = LogicalShown(origin + d + 1, Ratio) - ImageLeft;
    covered.emplace_back(std::max(first, 0), std::min(std::max(next, first + 1), ImageSize));
  }
  TRgbImage shot{side, side, {}};
  shot.Pixels.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const auto [top, bottom] = covered[static_cast<std::size_t>(y)];
      const auto [left, right] = covered[static_cast<std::size_t>(x)];
      std::uint32_t darkest = Picture[static_cast<std::size_t>(top * ImageSize + left)];
      for (int ly = top; ly < bottom; ++ly)
        for (int lx = left; lx < right; ++lx) {
          const std::uint32_t pixel = Picture[static_cast<std::size_t>(ly * ImageSize + lx)];
          if (Luma(pixel) < Luma(darkest)) darkest = pixel;
        }
      shot.Pixels.push_back(darkest);
    }
  return shot;
}

std::vector<std::uint32_t> SampleImage(const TRgbImage& Shot, double Ratio) {
  std::vector<std::uint32_t> image;
  image.reserve(static_cast<std::size_t>(ImageSize * ImageSize));
  for (int y = 0; y < ImageSize; ++y)
    for (int x = 0; x < ImageSize; ++x) {
      const TScreenRect block = ImagePixelArea(x, y, Ratio);
      const int dx = block.X + block.Width / 2, dy = block.Y + block.Height / 2;
      image.push_back(dx < Shot.Width && dy < Shot.Height ? Shot.At(dx, dy) : ~0u);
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
