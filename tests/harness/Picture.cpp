/*
 * Models how a square picture looks on a screen at a device ratio and checks screenshots against
 * that model. The rounding in DevicePixel is shared by the other scaling code, so sizes and
 * sampled middles agree. ExpectedAtRatio scales a picture up, SampleImage reads one back, and
 * FindPicture searches a larger shot for it. Pictures are row-major and must hold ImageSize *
 * ImageSize values, since they are indexed without a bounds check.
 */
#include "tests/harness/Picture.h"

#include <algorithm>
#include <cmath>

#include "tests/harness/Constants.h"

int DevicePixel(double Logical, double Ratio) {
  return static_cast<int>(std::floor(Logical * Ratio));
}

TRgbImage ExpectedAtRatio(const std::vector<std::uint32_t>& Picture, double Ratio) {
  const int side = DevicePixel(ImageSize, Ratio);
  TRgbImage shot{side, side, {}};
  shot.Pixels.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  // Rows and columns scale alike, so one table serves both. At 1.5 the middles 0.5, 1.5, 2.5 and
  // 3.5 divide to 0.33, 1, 1.67 and 2.33, giving image pixels 0, 1, 1 and 2.
  std::vector<int> source(static_cast<std::size_t>(side));
  for (int d = 0; d < side; ++d)
    source[static_cast<std::size_t>(d)] =
        std::min(ImageSize - 1, static_cast<int>(std::floor((d + 0.5) / Ratio)));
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
      // At 1.5 image pixels 0, 1 and 2 are read at device pixels 0, 2 and 3. A place outside a
      // shot that is too small yields ~0u, so the result keeps its full length.
      const int dx = DevicePixel(x + 0.5, Ratio), dy = DevicePixel(y + 0.5, Ratio);
      image.push_back(dx < Shot.Width && dy < Shot.Height ? Shot.At(dx, dy) : ~0u);
    }
  return image;
}

int WrongPixels(const TRgbImage& Shot, const TRgbImage& Expected) {
  // The larger area keeps the count above zero even when one of the two is empty.
  if (Shot.Width != Expected.Width || Shot.Height != Expected.Height)
    return std::max(Shot.Width * Shot.Height, Expected.Width * Expected.Height);
  int wrong = 0;
  for (std::size_t i = 0; i < Shot.Pixels.size(); ++i)
    if (Shot.Pixels[i] != Expected.Pixels[i]) ++wrong;
  return wrong;
}

std::optional<TScreenPoint> FindPicture(const TRgbImage& Shot,
                                        const std::vector<std::uint32_t>& Picture, double Ratio) {
  const int side = DevicePixel(ImageSize, Ratio);
  if (Shot.Width < side || Shot.Height < side) return std::nullopt;
  // At a whole ratio every device pixel is known, and only that tells the image's place from
  // one a device pixel beside it, which shows the same middles.
  if (Ratio == std::floor(Ratio)) {
    const TRgbImage expected = ExpectedAtRatio(Picture, Ratio);
    for (int top = 0; top + side <= Shot.Height; ++top)
      for (int left = 0; left + side <= Shot.Width; ++left) {
        bool same = true;
        for (int y = 0; y < side && same; ++y)
          for (int x = 0; x < side && same; ++x)
            same = Shot.At(left + x, top + y) == expected.At(x, y);
        if (same) return TScreenPoint{left, top};
      }
    return std::nullopt;
  }
  // Offsets from a candidate's corner, worked out once because the search below reuses them at
  // each place.
  std::vector<int> middle(static_cast<std::size_t>(ImageSize));
  for (int i = 0; i < ImageSize; ++i)
    middle[static_cast<std::size_t>(i)] = DevicePixel(i + 0.5, Ratio);
  const auto matches = [&](int FromX, int FromY, int Rows) {
    for (int y = 0; y < Rows; ++y)
      for (int x = 0; x < ImageSize; ++x)
        if (Shot.At(FromX + middle[static_cast<std::size_t>(x)],
                    FromY + middle[static_cast<std::size_t>(y)]) !=
            Picture[static_cast<std::size_t>(y * ImageSize + x)])
          return false;
    return true;
  };
  for (int top = 0; top + side <= Shot.Height; ++top)
    for (int left = 0; left + side <= Shot.Width; ++left)
      // The first row rules out almost every place cheaply before the whole picture is compared.
      if (matches(left, top, 1) && matches(left, top, ImageSize)) return TScreenPoint{left, top};
  return std::nullopt;
}
