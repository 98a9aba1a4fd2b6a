/*
 * Compares what the X screen shows with an expected picture of ImageSize x ImageSize values. The
 * two search functions find where a picture lies inside an area, while TScreenImage works at a
 * known position and scale. Its waiting methods grab the screen again and again through Shown,
 * which samples one device pixel per image pixel, and Click uses the same mapping to place the
 * pointer.
 */
#include "tests/e2e/ScreenImage.h"

#include <thread>

#include "tests/e2e/XSession.h"

std::optional<std::pair<int, int>> FindPicture(TXClient& Client, const TScreenRect& Area,
                                               const std::vector<std::uint32_t>& Picture,
                                               int Scale) {
  const int side = ImageSize * Scale;
  if (Area.Width < side || Area.Height < side) return std::nullopt;
  // One grab serves the whole search, so every candidate place is judged against the same moment
  // of the screen.
  const std::vector<std::uint32_t> screen = Client.Grab(Area);
  const auto at = [&](int X, int Y) {
    return screen[static_cast<std::size_t>(Y * Area.Width + X)];
  };
  const auto matches = [&](int FromX, int FromY, int Rows) {
    for (int y = 0; y < Rows * Scale; ++y)
      for (int x = 0; x < side; ++x)
        if (at(FromX + x, FromY + y) !=
            Picture[static_cast<std::size_t>((y / Scale) * ImageSize + x / Scale)])
          return false;
    return true;
  };
  // The bounds are inclusive of the last place that fits: with a side of 500 in an area 502 wide,
  // left takes 0, 1 and 2.
  for (int top = 0; top + side <= Area.Height; ++top)
    for (int left = 0; left + side <= Area.Width; ++left)
      // The first row rules out almost every place cheaply before the whole picture is compared.
      if (at(left, top) == Picture[0] && matches(left, top, 1) && matches(left, top, ImageSize))
        return std::pair{Area.X + left, Area.Y + top};
  return std::nullopt;
}

std::optional<std::pair<int, int>> FindSampledPicture(TXClient& Client, const TScreenRect& Area,
                                                      const std::vector<std::uint32_t>& Picture,
                                                      double Scale) {
  // Placed at 0, 0, the sampler yields offsets from the picture's corner, which matches adds to
  // each candidate place. Nothing is grabbed through it.
  const TScreenImage sampler(Client, 0, 0, Scale);
  const int side = sampler.Device(ImageSize);
  if (Area.Width < side || Area.Height < side) return std::nullopt;
  const std::vector<std::uint32_t> screen = Client.Grab(Area);
  const auto matches = [&](int FromX, int FromY, int Rows) {
    for (int y = 0; y < Rows; ++y)
      for (int x = 0; x < ImageSize; ++x) {
        const auto [sx, sy] = sampler.ScreenPoint(x, y);
        if (screen[static_cast<std::size_t>((FromY + sy) * Area.Width + FromX + sx)] !=
            Picture[static_cast<std::size_t>(y * ImageSize + x)])
          return false;
      }
    return true;
  };
  for (int top = 0; top + side <= Area.Height; ++top)
    for (int left = 0; left + side <= Area.Width; ++left)
      if (matches(left, top, 1) && matches(left, top, ImageSize))
        return std::pair{Area.X + left, Area.Y + top};
  return std::nullopt;
}

TScreenRect TScreenImage::Area() const { return {FX, FY, Device(ImageSize), Device(ImageSize)}; }

std::vector<std::uint32_t> TScreenImage::Shown() {
  const TScreenRect area = Area();
  const std::vector<std::uint32_t> screen = FClient->Grab(area);
  std::vector<std::uint32_t> image;
  image.reserve(static_cast<std::size_t>(ImageSize * ImageSize));
  // Adding a half before scaling picks the middle of the block: at scale 2, image pixel 3 covers
  // device pixels 6 and 7, and 3.5 * 2 gives 7. At 1.25, pixel 1 gives 1.875, cut down to 1.
  for (int y = 0; y < ImageSize; ++y)
    for (int x = 0; x < ImageSize; ++x)
      image.push_back(
          screen[static_cast<std::size_t>(Device(y + 0.5) * area.Width + Device(x + 0.5))]);
  return image;
}

int TScreenImage::WrongDevicePixels(const std::vector<std::uint32_t>& Expected) {
  const TScreenRect area = Area();
  const std::vector<std::uint32_t> screen = FClient->Grab(area);
  // Whole-number division takes each device pixel back to its image pixel: at scale 2, columns 6
  // and 7 both give 3. A fractional scale would be cut here and no longer agree with the size of
  // the area.
  const int scale = static_cast<int>(FScale);
  int wrong = 0;
  for (int y = 0; y < area.Height; ++y)
    for (int x = 0; x < area.Width; ++x)
      if (screen[static_cast<std::size_t>(y * area.Width + x)] !=
          Expected[static_cast<std::size_t>((y / scale) * ImageSize + x / scale)])
        ++wrong;
  return wrong;
}

bool TScreenImage::WaitFor(const std::vector<std::uint32_t>& Expected,
                           std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  // The picture is compared before the clock is looked at, so even a zero Timeout gets one check.
  do {
    if (Shown() == Expected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool TScreenImage::WaitWhileWorking(const std::vector<std::uint32_t>& Expected,
                                    std::chrono::milliseconds Quiet,
                                    const std::function<long()>& Work) {
  // The first picture and work figure are the baseline against which progress is measured.
  std::vector<std::uint32_t> last = Shown();
  long work = Work();
  auto progressed = std::chrono::steady_clock::now();
  while (last != Expected) {
    // Quiet limits the time since the last change, not the whole wait, so there is no overall
    // deadline: a program whose picture or work figure keeps changing without reaching Expected
    // keeps this loop running.
    if (std::chrono::steady_clock::now() - progressed > Quiet) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::uint32_t> now = Shown();
    const long nowWork = Work();
    if (now != last || nowWork != work) {
      last = std::move(now);
      work = nowWork;
      progressed = std::chrono::steady_clock::now();
    }
  }
  return true;
}

// The pointer must be moved before the button goes down, since the press carries no position of
// its own. X and Y are image pixels and are not checked against the image's bounds.
void TScreenImage::Click(int X, int Y, unsigned Button) {
  const auto [sx, sy] = ScreenPoint(X, Y);
  FClient->MoveTo(sx, sy);
  FClient->Button(Button, true);
  FClient->Button(Button, false);
  FClient->Sync();
}
