// The pictures of the window in the documentation: the real program, after the typical line,
// read back from the screen by the end-to-end harness and saved as PNG.
//   screenshot linux PROGRAM OUTPUT.png
//   screenshot windows EXE WINE_PREFIX_TEMPLATE CLIENT_AREA_EXE OUTPUT.png
//   screenshot web SITE OUTPUT.png
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "harness/Constants.h"
#include "harness/Session.h"
#include "harness/wine/WineDriver.h"
#include "harness/x11/QtXDriver.h"
#ifdef RASTERLINE_SCREENSHOT_WEB
#include "harness/web/ChromiumDriver.h"
#endif

namespace {

using PressButton::Left, PressButton::Middle, PressButton::Right;

int Save(std::unique_ptr<TDriver> Driver, const std::string& Path) {
  TSession session(std::move(Driver));
  session.Click(25, 495, Left);
  session.Click(75, 475, Left);
  if (!session.WaitForPicture(TypicalLine, std::chrono::seconds(10))) {
    std::fprintf(stderr, "the typical line was not shown:\n%s", session.Log().c_str());
    return 1;
  }
  // A page has no frame: its viewport, the size of the desktop window, is all of it.
  const TScreenRect frame = session.Driver().Frame().value_or(session.Driver().ClientArea());
  const TRgbImage shot = session.Driver().Grab(frame);
  WritePng(Path, shot);
  std::printf("%s: %d x %d\n", Path.c_str(), shot.Width, shot.Height);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool linux = argc == 4 && std::strcmp(argv[1], "linux") == 0;
  const bool windows = argc == 6 && std::strcmp(argv[1], "windows") == 0;
  const bool web = argc == 4 && std::strcmp(argv[1], "web") == 0;
  if (!linux && !windows && !web) {
    std::fprintf(stderr,
                 "usage: %s linux PROGRAM OUTPUT.png\n"
                 "       %s windows EXE WINE_PREFIX_TEMPLATE CLIENT_AREA_EXE OUTPUT.png\n"
                 "       %s web SITE OUTPUT.png\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  try {
    if (linux) return Save(std::make_unique<TQtXDriver>(argv[2], TQtXDriver::TOptions{}), argv[3]);
    if (web) {
#ifdef RASTERLINE_SCREENSHOT_WEB
      return Save(std::make_unique<TChromiumDriver>(
                      argv[2], TChromiumDriver::TOptions{.Width = DesignedFrame.Width,
                                                         .Height = DesignedFrame.Height}),
                  argv[3]);
#else
      std::fprintf(stderr, "%s was built without the browser drivers\n", argv[0]);
      return 1;
#endif
    }
    return Save(std::make_unique<TWineDriver>(argv[2], argv[3], argv[4], TWineDriver::TOptions{}),
                argv[5]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
