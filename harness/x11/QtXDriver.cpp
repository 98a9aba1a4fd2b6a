#include "harness/x11/QtXDriver.h"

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

void TQtXDriver::Start() {
  StartServer(FOptions.Screen);
  if (FOptions.Dpi) FClient->SetResources("Xft.dpi:\t" + std::to_string(FOptions.Dpi) + "\n");
  if (FOptions.Managed) {
    FManager = std::make_unique<TOpenbox>(FServer->Display(), *FClient);
    PaceLikeAPerson();
  }
  TEnvironment environment = QtProgramEnvironment();
  environment.insert(environment.end(),
                     {{"DISPLAY", FServer->Display()}, {"QT_QPA_PLATFORM", "xcb"}});
  if (FOptions.Scale != 1)
    environment.push_back({"QT_SCALE_FACTOR", std::to_string(FOptions.Scale)});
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

// The harness's own connection is closed first: Xlib ends the process whose connection breaks.
bool TQtXDriver::LoseDisplay() {
  FClient.reset();
  if (FOptions.LosesByReset)
    FServer->Reset();
  else
    FServer->Kill();
  return true;
}

std::optional<TScreenPoint> TQtXDriver::ImageOrigin() {
  const TScreenRect client = ClientArea();
  const double ratio = FOptions.Working.value_or(Ratio());
  return TScreenPoint{client.X + ImageDeviceOrigin(ratio), client.Y + ImageDeviceOrigin(ratio)};
}
