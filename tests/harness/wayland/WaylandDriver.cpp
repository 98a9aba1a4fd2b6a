#include "tests/harness/wayland/WaylandDriver.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/harness/Constants.h"

namespace {

using namespace std::chrono_literals;

// Where the pointer waits while the screen is read: it is drawn into screenshots.
constexpr TScreenPoint Park{4, 4};

}  // namespace

TWaylandDriver::TWaylandDriver(std::string Program, TOptions Options)
    : FPath(std::move(Program)), FOptions(std::move(Options)) {}

TWaylandDriver::~TWaylandDriver() { FProgram.reset(); }

void TWaylandDriver::Start() {
  FSway = std::make_unique<TSway>(FOptions.ExtraConfig);
  // The pointer starts wherever the compositor puts it; move it somewhere known, away from
  // where windows open.
  MoveTo(Park);
  TEnvironment environment = ProgramEnvironment(*FSway);
  if (FOptions.FullLeakStacks) {
    const char* given = std::getenv("LSAN_OPTIONS");
    const std::string options = given && *given ? std::string(given) + ":" : std::string();
    environment.push_back({"LSAN_OPTIONS", options + "fast_unwind_on_malloc=0"});
  }
  FProgram = std::make_unique<TProcess>(std::vector<std::string>{FPath}, environment);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::optional<TBox> window;
  while (!(window = FSway->FindWindow(Caption))) {
    if (!FProgram->Running() || std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("the window did not appear:\n" + Log());
    std::this_thread::sleep_for(10ms);
  }
  FWindow = *window;
}

TScreenRect TWaylandDriver::Device(const TBox& Logical) const {
  const int scale = FSway->Scale();
  return {Logical.X * scale, Logical.Y * scale, Logical.Width * scale, Logical.Height * scale};
}

std::optional<TScreenPoint> TWaylandDriver::ImageOrigin() {
  const int scale = FSway->Scale();
  return TScreenPoint{(FWindow.X + ImageLeft) * scale, (FWindow.Y + ImageTop) * scale};
}

std::string TWaylandDriver::Title() { return FSway->FindWindow(Caption) ? Caption : ""; }

void TWaylandDriver::MoveTo(TScreenPoint At) {
  FPointer = At;
  FSway->Input().Send(FButtons, At.X, At.Y);
}

void TWaylandDriver::Button(unsigned Button, bool Down) {
  const auto bit = static_cast<std::uint8_t>(1u << (Button - 1));
  FButtons = static_cast<std::uint8_t>(Down ? FButtons | bit : FButtons & ~bit);
  FSway->Input().Send(FButtons, FPointer.X, FPointer.Y);
}

void TWaylandDriver::Key(const std::string& Name, bool Down) {
  const KeySym sym = XStringToKeysym(Name.c_str());
  if (sym == NoSymbol) throw std::invalid_argument("no keysym is called " + Name);
  FSway->Input().Key(static_cast<std::uint32_t>(sym), Down);
}

TRgbImage TWaylandDriver::Grab(const TScreenRect& Area) {
  const TScreenPoint pointer = FPointer;
  MoveTo(Park);
  const int scale = FSway->Scale();
  TRgbImage shot =
      FSway->Shot({Area.X / scale, Area.Y / scale, Area.Width / scale, Area.Height / scale});
  MoveTo(pointer);
  return shot;
}

bool TWaylandDriver::Close() {
  const TCommandResult closed =
      FSway->Message({"[title=\"" + std::string(Caption) + "\"]", "kill"});
  if (!closed.Succeeded()) throw std::runtime_error("swaymsg kill " + closed.Describe());
  return true;
}

std::string TWaylandDriver::Log() {
  std::string log = FProgram ? FProgram->ErrorOutput() : "";
  if (FSway) log += FSway->Log();
  return log;
}
