#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/Cells.h"
#include "tests/support/GridPicture.h"

class TXClient;
struct TScreenRect;

inline constexpr int ImageSize = 500;
inline constexpr std::uint32_t Black = 0x000000, White = 0xFFFFFF;
// X buttons.
inline constexpr unsigned Left = 1, Middle = 2, Right = 3;

// The top-left screen pixel of the first place inside Area, scanning row by row, where the
// screen shows Picture (ImageSize x ImageSize) with each of its pixels a Scale x Scale block.
std::optional<std::pair<int, int>> FindPicture(TXClient& Client, const TScreenRect& Area,
                                               const std::vector<std::uint32_t>& Picture,
                                               int Scale = 1);

// The same at any scale, whole or not, comparing only the middle device pixel of each picture
// pixel, as TScreenImage reads them.
std::optional<std::pair<int, int>> FindSampledPicture(TXClient& Client, const TScreenRect& Area,
                                                      const std::vector<std::uint32_t>& Picture,
                                                      double Scale);

// The 500 x 500 image as a window shows it: its top-left device pixel on the screen and the
// device pixels per image pixel.
class TScreenImage {
 public:
  TScreenImage(TXClient& Client, int X, int Y, double Scale)
      : FClient(&Client), FX(X), FY(Y), FScale(Scale) {}

  int Device(double Logical) const { return static_cast<int>(Logical * FScale); }
  // The screen position of an image pixel, in the middle of its device pixels.
  std::pair<int, int> ScreenPoint(int X, int Y) const {
    return {FX + Device(X + 0.5), FY + Device(Y + 0.5)};
  }
  TScreenRect Area() const;

  // The image as the screen shows it, scaled back to one value per image pixel by sampling
  // the middle of each block.
  std::vector<std::uint32_t> Shown();
  // How many device pixels differ from Expected's block for their image pixel, every one of
  // them compared, not just the middle of each block. Only for a whole-number scale.
  int WrongDevicePixels(const std::vector<std::uint32_t>& Expected);
  bool WaitFor(const std::vector<std::uint32_t>& Expected, std::chrono::milliseconds Timeout);
  // Waits for Expected for as long as the program keeps working, seen as a change of the image
  // or of the figure Work gives (such as the CPU time the program has used): one working
  // through a backlog of presses gets all the time it needs, one that stops short for Quiet
  // fails.
  bool WaitWhileWorking(const std::vector<std::uint32_t>& Expected, std::chrono::milliseconds Quiet,
                        const std::function<long()>& Work);
  void Click(int X, int Y, unsigned Button);

 private:
  TXClient* FClient;
  int FX, FY;
  double FScale;
};
