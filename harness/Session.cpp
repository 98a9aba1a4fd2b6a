#include "harness/Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness/Constants.h"
#include "harness/GridPicture.h"
#include "harness/Picture.h"
#include "harness/Process.h"
#include "harness/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// Window systems and programs under test are quick to start; this only bounds one that hangs.
constexpr auto StartTimeout = 30s;

}  // namespace

TSession::TSession(std::unique_ptr<TDriver> Driver, std::optional<double> WorkingRatio)
    : FDriver(std::move(Driver)) {
  FDriver->Start();
  FRatio = WorkingRatio ? *WorkingRatio : FDriver->Ratio();
  const std::vector<std::uint32_t> empty = GridPicture({});
  if (!Find(empty, StartTimeout)) {
    if (FDriver->ImageOrigin())
      throw std::runtime_error("the empty grid was not shown:\n" + Mismatch(empty) + Log());
    throw std::runtime_error("the empty grid was not painted; the window is in " +
                             SaveTestShot(FLastShot) + "\n" + Log());
  }
}

bool TSession::Follow(const std::vector<std::uint32_t>& Picture,
                      std::optional<double> WorkingRatio) {
  FRatio = WorkingRatio ? *WorkingRatio : FDriver->Ratio();
  return Find(Picture, StartTimeout);
}

// Where the window system tells where the image is, the picture is awaited there; elsewhere the
// harness looks for it in the window.
bool TSession::Find(const std::vector<std::uint32_t>& Picture, std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    if (const std::optional<TScreenPoint> origin = FDriver->ImageOrigin()) {
      FOrigin = *origin;
      if (ShowsNow(Picture)) return true;
    } else {
      const std::optional<TScreenRect> frame = FDriver->Frame();
      FLastShot = FDriver->Grab(frame ? *frame : FDriver->ClientArea());
      if (const std::optional<TScreenPoint> found = FindPicture(FLastShot, Picture, FRatio)) {
        const TScreenRect area = frame ? *frame : FDriver->ClientArea();
        FOrigin = {area.X + found->X, area.Y + found->Y};
        return true;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

TScreenRect TSession::ImagePixel(int X, int Y) const {
  const TScreenRect block = ImagePixelArea(X, Y, FRatio);
  return {FOrigin.X + block.X, FOrigin.Y + block.Y, block.Width, block.Height};
}

TScreenPoint TSession::ScreenPoint(int X, int Y) const {
  const TScreenRect block = ImagePixel(X, Y);
  return {block.X + std::max(block.Width - 1, 0) / 2, block.Y + std::max(block.Height - 1, 0) / 2};
}

TScreenRect TSession::ImageArea() const {
  return {FOrigin.X, FOrigin.Y, ImageSide(FRatio), ImageSide(FRatio)};
}

void TSession::Play(const std::vector<TStep>& Steps) {
  for (const TStep& step : Steps) {
    switch (step.Kind) {
      case TStep::Move:
        FDriver->MoveTo(ScreenPoint(step.X, step.Y));
        break;
      case TStep::Down:
      case TStep::Up:
        FDriver->Button(step.Button, step.Kind == TStep::Down);
        break;
      case TStep::KeyDown:
      case TStep::KeyUp:
        FDriver->Key(step.Key, step.Kind == TStep::KeyDown);
        break;
    }
  }
  FDriver->Flush();
}

void TSession::Click(int X, int Y, unsigned Button) { Play(::Click(Button, X, Y)); }

TRgbImage TSession::GrabImage() {
  FLastShot = FDriver->Grab(ImageArea());
  return FLastShot;
}

std::vector<std::uint32_t> TSession::Shown() { return SampleImage(GrabImage(), FRatio); }

bool TSession::ShowsNow(const std::vector<std::uint32_t>& Picture) {
  if (!FDriver->ExactPixels()) return Shown() == Picture;
  return WrongPixels(GrabImage(), ExpectedAtRatio(Picture, FRatio)) == 0;
}

bool TSession::WaitForPicture(const std::vector<std::uint32_t>& Picture,
                              std::chrono::milliseconds Timeout) {
  return WaitUntil([&] { return ShowsNow(Picture); }, Timeout);
}

bool TSession::WaitForPicture(const TCellSet& Cells, std::chrono::milliseconds Timeout) {
  return WaitForPicture(GridPicture(Cells), Timeout);
}

bool TSession::WaitWhileWorking(const std::vector<std::uint32_t>& Picture,
                                std::chrono::milliseconds Quiet) {
  TProcess* program = FDriver->Program();
  const auto work = [&] { return program ? ProcessorTicks(program->Pid()) : 0L; };
  std::vector<std::uint32_t> last = Shown();
  long worked = work();
  auto progressed = std::chrono::steady_clock::now();
  while (!ShowsNow(Picture)) {
    if (std::chrono::steady_clock::now() - progressed > Quiet) return false;
    std::this_thread::sleep_for(10ms);
    std::vector<std::uint32_t> now = Shown();
    const long nowWorked = work();
    if (now != last || nowWorked != worked) {
      last = std::move(now);
      worked = nowWorked;
      progressed = std::chrono::steady_clock::now();
    }
  }
  return true;
}

int TSession::WrongDevicePixels(const std::vector<std::uint32_t>& Picture) {
  return WrongPixels(GrabImage(), ExpectedAtRatio(Picture, FRatio));
}

int TSession::WrongClientPixels(const std::vector<std::uint32_t>& Picture) {
  const TScreenRect client = FDriver->ClientArea();
  const TRgbImage shown = FDriver->Grab(client);
  const TRgbImage image = ExpectedAtRatio(Picture, FRatio);
  const std::uint32_t face = shown.At(0, 0);
  if (face == Black || face == White) return client.Width * client.Height;
  const int left = FOrigin.X - client.X, top = FOrigin.Y - client.Y;
  int wrong = 0;
  for (int y = 0; y < shown.Height; ++y)
    for (int x = 0; x < shown.Width; ++x) {
      const int ix = x - left, iy = y - top;
      const bool inImage = ix >= 0 && ix < image.Width && iy >= 0 && iy < image.Height;
      if (shown.At(x, y) != (inImage ? image.At(ix, iy) : face)) ++wrong;
    }
  return wrong;
}

std::string TSession::Mismatch(const std::vector<std::uint32_t>& Picture) const {
  const TRgbImage expected = ExpectedAtRatio(Picture, FRatio);
  std::ostringstream text;
  if (FLastShot.Width != expected.Width || FLastShot.Height != expected.Height) {
    text << "the shot of the image is " << FLastShot.Width << " x " << FLastShot.Height << ", not "
         << expected.Width << " x " << expected.Height << "\n";
    return text.str();
  }
  int wrong = 0;
  for (int y = 0; y < FLastShot.Height; ++y)
    for (int x = 0; x < FLastShot.Width; ++x)
      if (FLastShot.At(x, y) != expected.At(x, y) && wrong++ < 5)
        text << "device pixel (" << x << ", " << y << ") is " << std::hex << FLastShot.At(x, y)
             << ", not " << expected.At(x, y) << std::dec << "\n";
  text << wrong << " device pixels differ; the shot is in " << SaveTestShot(FLastShot) << "\n";
  return text.str();
}

std::string SaveTestShot(const TRgbImage& Shot, const std::string& Kind) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "start";
  for (char& c : name)
    if (c == '/') c = '.';
  const std::string path = "e2e-" + name + Kind + ".png";
  WritePng(path, Shot);
  return path;
}
