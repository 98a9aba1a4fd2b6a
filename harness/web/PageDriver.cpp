#include "harness/web/PageDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <tuple>

#include "harness/Constants.h"
#include "harness/Picture.h"
#include "harness/browser/BrowserInput.h"
#include "harness/web/Probes.h"

namespace {

unsigned ModifierOf(const std::string& Name) {
  if (Name == "Shift_L" || Name == "Shift_R") return ModifierShift;
  if (Name == "Control_L" || Name == "Control_R") return ModifierControl;
  if (Name == "Alt_L" || Name == "Alt_R") return ModifierAlt;
  if (Name == "Super_L" || Name == "Super_R" || Name == "Meta_L") return ModifierMeta;
  throw std::invalid_argument("the browser drivers press only modifier keys, not " + Name);
}

// A device pixel ratio as the decimal it stands for: Chromium keeps it in a float, which gives
// 0.8 as 0.800000011920929, and the program takes it as the decimal within a float's precision.
// The ratios a page meets are decimals of three places at most (0.8, 1.25, 2.625).
double DecimalRatio(double Ratio) {
  const double decimal = std::round(Ratio * 1000) / 1000;
  return std::abs(decimal - Ratio) <= Ratio * 0x1p-23 ? decimal : Ratio;
}

}  // namespace

TPageDriver::TPageDriver(std::string Site) : FSite(std::move(Site)) {}

TPageDriver::~TPageDriver() = default;

void TPageDriver::Start() {
  const std::string page =
      OpensFile() ? FSite.substr(std::string("file://").size()) : FSite + "/index.html";
  if (!std::filesystem::exists(page))
    throw std::runtime_error(page + " does not exist: scripts/build-web makes it");
  if (!OpensFile()) FServer = std::make_unique<TStaticServer>(FSite);
  Open();
  Load(OpensFile() ? FSite : FServer->Url("/"));
  WaitUntilReady();
}

bool TPageDriver::OpensFile() const { return FSite.starts_with("file://"); }

void TPageDriver::WaitUntilReady() {
  // A busy machine gets longer, as long as a window system gets to show a program's window.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::string readyState(ReadyStateScript);
  nlohmann::json state = Evaluate(readyState);
  while (state != "true" && state != "false" && std::chrono::steady_clock::now() < deadline)
    state = Evaluate(readyState);
  if (state != "true")
    throw std::runtime_error("the page did not show its window (" + state.dump() + "): " +
                             Evaluate("document.body?.textContent ?? ''").dump() + "\n" + Log());
  Measure();
  AwaitInput();
}

void TPageDriver::Measure() {
  const nlohmann::json geometry = Evaluate(std::string(GeometryScript));
  const TRgbImage shot = Screenshot();
  FViewportX = geometry[0];
  FViewportY = geometry[1];
  FCanvasX = geometry[2];
  FCanvasY = geometry[3];
  const double canvasWidth = geometry[4], canvasHeight = geometry[5];
  FScreenRatio = geometry[6];
  // The ratio the program must work at, from the fit's words: the device pixel ratio times the
  // largest scale up to 1 at which the form's designed size fits the viewport.
  const double width = geometry[8], height = geometry[9];
  FRatio = DecimalRatio(geometry[7].get<double>()) *
           std::min({1.0, width / DesignedFrame.Width, height / DesignedFrame.Height});
  const auto device = [&](double Css) { return static_cast<int>(std::lround(Css * FScreenRatio)); };
  const int left = device(FCanvasX - FViewportX), top = device(FCanvasY - FViewportY);
  const int right = device(FCanvasX - FViewportX + canvasWidth);
  const int bottom = device(FCanvasY - FViewportY + canvasHeight);
  FClient = {std::max(left, 0), std::max(top, 0), std::min(right, shot.Width) - std::max(left, 0),
             std::min(bottom, shot.Height) - std::max(top, 0)};
}

std::optional<TScreenPoint> TPageDriver::ImageOrigin() {
  const int left = static_cast<int>(std::lround((FCanvasX - FViewportX) * FScreenRatio));
  const int top = static_cast<int>(std::lround((FCanvasY - FViewportY) * FScreenRatio));
  return TScreenPoint{left + ImageDeviceOrigin(FRatio), top + ImageDeviceOrigin(FRatio)};
}

std::string TPageDriver::Title() { return Evaluate("document.title"); }

std::pair<double, double> TPageDriver::CssPoint(TScreenPoint At) const {
  return {(At.X + 0.5) / FScreenRatio + FViewportX, (At.Y + 0.5) / FScreenRatio + FViewportY};
}

void TPageDriver::MoveTo(TScreenPoint At) {
  std::tie(FCssX, FCssY) = CssPoint(At);
  PointerMove(FCssX, FCssY);
}

void TPageDriver::Button(unsigned Button, bool Down) {
  if (Button < 1 || Button > 3)
    throw std::invalid_argument("no mouse button " + std::to_string(Button));
  PointerButton(Button, Down);
}

void TPageDriver::Key(const std::string& Name, bool Down) {
  const unsigned modifier = ModifierOf(Name);
  FModifiers = Down ? FModifiers | modifier : FModifiers & ~modifier;
  ModifierKey(modifier, Down);
}

TRgbImage TPageDriver::Grab(const TScreenRect& Area) {
  const TRgbImage shot = Screenshot();
  if (Area.X < 0 || Area.Y < 0 || Area.X + Area.Width > shot.Width ||
      Area.Y + Area.Height > shot.Height)
    throw std::out_of_range("the viewport shows " + std::to_string(shot.Width) + " x " +
                            std::to_string(shot.Height) + " device pixels");
  TRgbImage area{Area.Width, Area.Height, {}};
  area.Pixels.reserve(static_cast<std::size_t>(Area.Width) * static_cast<std::size_t>(Area.Height));
  for (int y = Area.Y; y < Area.Y + Area.Height; ++y)
    for (int x = Area.X; x < Area.X + Area.Width; ++x) area.Pixels.push_back(shot.At(x, y));
  return area;
}
