#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/Cells.h"
#include "harness/Driver.h"
#include "harness/PressScript.h"

// Saves a shot beside the test, named after the test that runs (or "start" outside one) and
// Kind, and returns its path.
std::string SaveTestShot(const TRgbImage& Shot, const std::string& Kind = "");

// The program on one window system, driven through its driver: started, its image found on
// the screen and its empty grid shown. Positions are image pixels, mapped onto the screen at
// the ratio the program works at: the driver's device ratio, or, where the window cannot fit
// the screen at it, the smaller one the suite says it must fit at.
class TSession {
 public:
  explicit TSession(std::unique_ptr<TDriver> Driver,
                    std::optional<double> WorkingRatio = std::nullopt);
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  TDriver& Driver() { return *FDriver; }
  // Finds the image again after the window changed while the program ran, at the ratio it now
  // works at (the driver's, or the one given), waiting until the screen shows Picture there.
  // False, with the reason in Mismatch, where it does not show.
  bool Follow(const std::vector<std::uint32_t>& Picture,
              std::optional<double> WorkingRatio = std::nullopt);
  double Ratio() const { return FRatio; }
  // The screen position of an image pixel, in the middle of its device pixels.
  TScreenPoint ScreenPoint(int X, int Y) const;
  // The device pixels of an image pixel on the screen.
  TScreenRect ImagePixel(int X, int Y) const;
  TScreenRect ImageArea() const;

  // Sends the steps, image positions mapped onto the screen.
  void Play(const std::vector<TStep>& Steps);
  void Click(int X, int Y, unsigned Button);

  // The image as the screen shows it, one value per image pixel.
  std::vector<std::uint32_t> Shown();
  // Whether the screen shows Picture now: every device pixel where the program's pixels reach
  // the screen as they are, the middle of each image pixel where a compositor scales them.
  bool ShowsNow(const std::vector<std::uint32_t>& Picture);
  bool WaitForPicture(const std::vector<std::uint32_t>& Picture, std::chrono::milliseconds Timeout);
  bool WaitForPicture(const TCellSet& Cells, std::chrono::milliseconds Timeout);
  // Waits for Picture for as long as the program keeps working, seen as a change of the image
  // or of the processor time it has used: one working through a backlog of presses gets all
  // the time it needs, one that stops short for Quiet fails.
  bool WaitWhileWorking(const std::vector<std::uint32_t>& Picture, std::chrono::milliseconds Quiet);
  // Device pixels of the image that differ from Picture at the session's ratio, every one of
  // them compared.
  int WrongDevicePixels(const std::vector<std::uint32_t>& Picture);
  // The face check: pixels of the client area that are not what they should be, the image
  // where it shows (cut off where the client area ends) and one face colour, neither black
  // nor white, everywhere else.
  int WrongClientPixels(const std::vector<std::uint32_t>& Picture);

  // Where the last look at the image differed from Picture, with the shot saved beside the
  // test, and what the program and the window system said.
  std::string Mismatch(const std::vector<std::uint32_t>& Picture) const;
  std::string Log() { return FDriver->Log(); }

 private:
  TRgbImage GrabImage();
  bool Find(const std::vector<std::uint32_t>& Picture, std::chrono::milliseconds Timeout);

  std::unique_ptr<TDriver> FDriver;
  double FRatio = 1;
  TScreenPoint FOrigin;
  TRgbImage FLastShot;
};
