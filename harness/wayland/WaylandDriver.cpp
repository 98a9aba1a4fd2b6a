#include "harness/wayland/WaylandDriver.h"

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "harness/Constants.h"
#include "harness/Picture.h"

namespace {

using namespace std::chrono_literals;

// Where the pointer waits while the screen is read, as it is drawn into screenshots: near the
// output's top-left corner, away from where windows open; and, for a shot that reaches there
// (a window made full screen), the output's last pixel, past which the pointer's picture falls
// off the output, for the pixels around the first place.
constexpr TScreenPoint Park{4, 4};
constexpr int PointerReach = 64;
TScreenPoint OtherPark(TSway& Sway) {
  return {Sway.Input().Width() - 1, Sway.Input().Height() - 1};
}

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

// The device pixels that a logical box covers, by the harness's own rule; at a fractional scale
// the last column and row may be only partly the box's.
TScreenRect TWaylandDriver::Device(const TBox& Logical) const {
  const double scale = FSway->Scale();
  const int left = DeviceEdge(Logical.X, scale), top = DeviceEdge(Logical.Y, scale);
  return {left, top, DeviceEdge(Logical.X + Logical.Width, scale) - left,
          DeviceEdge(Logical.Y + Logical.Height, scale) - top};
}

std::optional<TScreenPoint> TWaylandDriver::ImageOrigin() {
  const double scale = FSway->Scale();
  return TScreenPoint{DeviceEdge(FWindow.X + ImageLeft, scale),
                      DeviceEdge(FWindow.Y + ImageTop, scale)};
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
  // grim copies the output's device pixels as they are only from a logical box whose corner lies
  // on a device pixel's corner, as every logical corner does at a whole scale; at 1.5 every other
  // one. The box is widened to such a corner and the shot cut back to the area.
  const double scale = FSway->Scale();
  const auto corner = [&](int Device) {
    int logical = static_cast<int>(std::floor(Device / scale));
    while (logical > 0 && DeviceEdge(logical, scale) != logical * scale) --logical;
    return logical;
  };
  const int left = corner(Area.X), top = corner(Area.Y);
  const int right = static_cast<int>(std::ceil((Area.X + Area.Width) / scale));
  const int bottom = static_cast<int>(std::ceil((Area.Y + Area.Height) / scale));
  const TBox box{left, top, right - left, bottom - top};
  const TRgbImage shot = FSway->Shot(box);
  const bool nearPark = Area.X < Park.X + PointerReach && Area.Y < Park.Y + PointerReach;
  TRgbImage other;
  if (nearPark) {
    MoveTo(OtherPark(*FSway));
    other = FSway->Shot(box);
  }
  MoveTo(pointer);
  const int dx = Area.X - DeviceEdge(left, scale), dy = Area.Y - DeviceEdge(top, scale);
  if (dx + Area.Width > shot.Width || dy + Area.Height > shot.Height ||
      (nearPark && (other.Width != shot.Width || other.Height != shot.Height)))
    throw std::runtime_error("grim's shot is smaller than the area asked for");
  TRgbImage cut{Area.Width, Area.Height, {}};
  cut.Pixels.reserve(static_cast<std::size_t>(Area.Width) * static_cast<std::size_t>(Area.Height));
  for (int y = 0; y < Area.Height; ++y)
    for (int x = 0; x < Area.Width; ++x) {
      const bool underPointer =
          Area.X + x < Park.X + PointerReach && Area.Y + y < Park.Y + PointerReach;
      cut.Pixels.push_back((nearPark && underPointer ? other : shot).At(dx + x, dy + y));
    }
  return cut;
}

bool TWaylandDriver::Close() {
  const TCommandResult closed =
      FSway->Message({"[title=\"" + std::string(Caption) + "\"]", "kill"});
  if (!closed.Succeeded()) throw std::runtime_error("swaymsg kill " + closed.Describe());
  return true;
}

bool TWaylandDriver::Change(const std::string& Command,
                            bool (*Done)(const TBox& Now, const TBox& Asked), const TBox& Asked) {
  const TCommandResult changed =
      FSway->Message({"[title=\"" + std::string(Caption) + "\"]", Command});
  if (!changed.Succeeded()) return false;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + 10s;
  std::optional<TBox> last;
  Clock::time_point since = Clock::now();
  while (Clock::now() < deadline) {
    const std::optional<TBox> now = FSway->FindWindow(Caption);
    if (now != last) {
      last = now;
      since = Clock::now();
    } else if (now && Done(*now, Asked) && Clock::now() - since > 300ms) {
      FWindow = *now;
      return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  if (last) FWindow = *last;
  return false;
}

bool TWaylandDriver::Maximize() {
  FRestored = FWindow;
  return Change("fullscreen enable",
                [](const TBox& Now, const TBox& Output) { return Now == Output; },
                {0, 0, static_cast<int>(FSway->Input().Width() / FSway->Scale()),
                 static_cast<int>(FSway->Input().Height() / FSway->Scale())});
}

bool TWaylandDriver::Restore() {
  return Change(
      "fullscreen disable", [](const TBox& Now, const TBox& Before) { return Now == Before; },
      FRestored);
}

bool TWaylandDriver::ResizeClient(int Width, int Height) {
  const double scale = FSway->Scale();
  const int width = static_cast<int>(std::ceil(Width / scale - 1e-9));
  const int height = static_cast<int>(std::ceil(Height / scale - 1e-9));
  // Sway keeps a resized floating window's centre; a drag of its bottom-right corner keeps its
  // top-left one, which is moved back.
  return Change("resize set width " + std::to_string(width) + " px height " +
                    std::to_string(height) + " px, move position " + std::to_string(FWindow.X) +
                    " " + std::to_string(FWindow.Y),
                [](const TBox& Now, const TBox& Asked) { return Now == Asked; },
                {FWindow.X, FWindow.Y, width, height});
}

bool TWaylandDriver::MoveToRatio(double Ratio) {
  FSway->SetScale(Ratio);
  // The window keeps its logical size; wait until the program has drawn at the new scale, as
  // sway tells it, and sway shows it settled.
  return Change("nop", [](const TBox&, const TBox&) { return true; }, {});
}

std::string TWaylandDriver::Log() {
  std::string log = FProgram ? FProgram->ErrorOutput() : "";
  if (FSway) log += FSway->Log();
  return log;
}
