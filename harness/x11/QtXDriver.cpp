#include "harness/x11/QtXDriver.h"

#include <algorithm>
#include <stdexcept>

#include "harness/Constants.h"
#include "harness/Picture.h"
#include "harness/QtEnvironment.h"
#include "harness/WaitUntil.h"

TQtXDriver::TQtXDriver(std::string Program, TOptions Options)
    : FPath(std::move(Program)), FOptions(Options) {}

// The program goes before the manager and the server it talks to.
TQtXDriver::~TQtXDriver() {
  FProgram.reset();
  FManager.reset();
}

TScreenRect TQtXDriver::MonitorArea(std::size_t Index) const {
  int left = 0;
  for (std::size_t i = 0; i < Index; ++i) left += DeviceEdge(1280, FOptions.Monitors[i]);
  const double ratio = FOptions.Monitors[Index];
  return {left, 0, DeviceEdge(1280, ratio), DeviceEdge(1024, ratio)};
}

void TQtXDriver::Start() {
  TScreenSize screen = FOptions.Screen;
  if (!FOptions.Monitors.empty()) {
    const TScreenRect last = MonitorArea(FOptions.Monitors.size() - 1);
    screen.Width = last.X + last.Width;
    screen.Height = 0;
    for (std::size_t i = 0; i < FOptions.Monitors.size(); ++i)
      screen.Height = std::max(screen.Height, MonitorArea(i).Height);
  }
  StartServer(screen);
  std::string factors;
  if (!FOptions.Monitors.empty()) {
    std::vector<TMonitor> monitors;
    for (std::size_t i = 0; i < FOptions.Monitors.size(); ++i) {
      monitors.push_back({"Monitor" + std::to_string(i + 1), MonitorArea(i)});
      factors += (factors.empty() ? "" : ";") + monitors.back().Name + "=" +
                 std::to_string(FOptions.Monitors[i]);
    }
    FClient->SetMonitors(monitors);
  }
  if (FOptions.Dpi) FClient->SetResources("Xft.dpi:\t" + std::to_string(FOptions.Dpi) + "\n");
  if (FOptions.Managed) {
    FManager = std::make_unique<TOpenbox>(FServer->Display(), *FClient);
    FManaged = true;
    PaceLikeAPerson();
  }
  TEnvironment environment = QtProgramEnvironment();
  environment.insert(environment.end(),
                     {{"DISPLAY", FServer->Display()}, {"QT_QPA_PLATFORM", "xcb"}});
  if (FOptions.Scale != 1)
    environment.push_back({"QT_SCALE_FACTOR", std::to_string(FOptions.Scale)});
  if (!factors.empty()) environment.push_back({"QT_SCREEN_SCALE_FACTORS", factors});
  FProgram = std::make_unique<TProcess>(std::vector<std::string>{FPath}, environment);
  const auto timeout = std::chrono::seconds(20);
  const std::optional<Window> window = FOptions.Managed
                                           ? FClient->WaitForManagedWindow(Caption, timeout)
                                           : FClient->WaitForWindow(Caption, timeout);
  if (!window) throw std::runtime_error("the window did not appear: " + FProgram->ErrorOutput());
  FWindow = *window;
  if (FOptions.Managed) WaitForFrame();
}

// A manager frames the window after it maps it, and the form then places it again with its
// frame: the window is where it stays once its frame is known and it has stopped moving.
void TQtXDriver::WaitForFrame() {
  using Clock = std::chrono::steady_clock;
  TScreenRect last;
  Clock::time_point still = Clock::now();
  WaitUntil(
      [&] {
        const TScreenRect now = FClient->FramedGeometry(FWindow);
        if (now != last) {
          last = now;
          still = Clock::now();
          return false;
        }
        return FClient->FrameExtents(FWindow) &&
               Clock::now() - still > std::chrono::milliseconds(200);
      },
      std::chrono::seconds(10));
}

std::optional<TScreenPoint> TQtXDriver::ImageOrigin() {
  const TScreenRect client = ClientArea();
  const double ratio = FOptions.Working.value_or(Ratio());
  return TScreenPoint{client.X + ImageDeviceOrigin(ratio), client.Y + ImageDeviceOrigin(ratio)};
}

bool TQtXDriver::MoveToRatio(double Ratio) {
  const auto found = std::find(FOptions.Monitors.begin(), FOptions.Monitors.end(), Ratio);
  if (found == FOptions.Monitors.end()) return false;
  const auto target = static_cast<std::size_t>(found - FOptions.Monitors.begin());
  if (target == FMonitor) return true;
  const TScreenRect from = MonitorArea(FMonitor), to = MonitorArea(target);
  const TScreenRect frame = FClient->FramedGeometry(FWindow);
  const double scale = Ratio / FOptions.Monitors[FMonitor];
  const int x = to.X + static_cast<int>((frame.X - from.X) * scale);
  const int y = to.Y + static_cast<int>((frame.Y - from.Y) * scale);
  if (FManaged) {
    FClient->RequestPlace(FWindow, x, y);
  } else {
    FClient->Move(FWindow, x, y);
  }
  const auto onTarget = [&] {
    const TScreenRect now = FClient->FramedGeometry(FWindow);
    return now.X >= to.X && now.X < to.X + to.Width && now.Y >= to.Y && now.Y < to.Y + to.Height;
  };
  if (!WaitUntil(onTarget, std::chrono::seconds(10))) return false;
  // The program may ask for another size for the new ratio, which the manager then gives it.
  WaitUntilStill();
  if (!onTarget()) return false;
  FMonitor = target;
  return true;
}
