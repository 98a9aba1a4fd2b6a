#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "grid/Raster.h"
#include "platform/Types.h"
#include "tests/e2e/ScreenImage.h"
#include "tests/support/Cells.h"
#include "tests/support/PressScript.h"

// Sends the steps through XTest, image positions mapped onto the screen image.
void Perform(TXClient& Client, const TScreenImage& Image, const std::vector<TStep>& Steps);

// Runs the script, then a last click at the bottom-right cell, and checks every pixel of the
// image against the picture the grid paints for the cells the script must leave marked. X
// events reach the program in order, so once that last click shows, so has everything before.
void ExpectScriptShown(TXClient& Client, TScreenImage& Image, const TScript& Script,
                       const std::function<std::string()>& Context);

// Hundreds of presses as fast as the X server takes them, double-clicks among them, followed in
// a model of the two-press rule. Each Run returns the picture the window must then show: every
// press counted once.
class TPressStorm {
 public:
  TPressStorm(TXClient& Client, const TScreenImage& Image) : FClient(Client), FImage(Image) {}
  std::vector<std::uint32_t> Run();

 private:
  void Press(int X, int Y, unsigned Button);

  TXClient& FClient;
  const TScreenImage& FImage;
  std::mt19937 FRandom{20261218};
  TRaster FModel{50, 50};
  std::optional<TPoint> FOpen;
};
