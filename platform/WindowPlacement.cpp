#include "platform/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/DeviceGeometry.h"

namespace {

// The designed client length in logical pixels: the outer length less the frame, the frame
// taken at the size it has at the screen's own ratio.
double DesignedClient(std::int32_t Outer, std::int32_t Frame, const TScreenFacts& Screen,
                      double UnitRatio) {
  return Outer - Frame * UnitRatio / Screen.Ratio;
}

// How far back one axis moves: as far as the far edge lies past the area's far edge, but no
// further than the near edge's room to the area's near edge, and never forward.
std::int32_t Back(std::int32_t Near, std::int32_t Far, std::int32_t AreaNear,
                  std::int32_t AreaFar) {
  const std::int64_t over = std::int64_t{Far} - AreaFar, room = std::int64_t{Near} - AreaNear;
  return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min(over, room)));
}

}  // namespace

double WorkingRatio(const TRect& Bounds, const TScreenFacts& Screen, double UnitRatio) {
  const double ratio = TDeviceGeometry(Screen.Ratio).Ratio();
  if (!Screen.WorkArea) return ratio;
  double fit = ratio;
  const auto limit = [&](std::int64_t Room, std::int32_t Outer, std::int32_t Frame) {
    const double client = DesignedClient(Outer, Frame, Screen, UnitRatio);
    if (client > 0 && Room > Frame)
      fit = std::min(fit, static_cast<double>(Room - Frame) * UnitRatio / client);
  };
  limit(Screen.WorkArea->Width(), static_cast<std::int32_t>(Bounds.Width()),
        Screen.Frame.Left + Screen.Frame.Right);
  limit(Screen.WorkArea->Height(), static_cast<std::int32_t>(Bounds.Height()),
        Screen.Frame.Top + Screen.Frame.Bottom);
  return TDeviceGeometry(fit).Ratio();
}

TWindowPlacement PlaceWindow(const TRect& Bounds, const TScreenFacts& Screen, double UnitRatio,
                             double Ratio) {
  // Window units per logical pixel.
  const TDeviceGeometry units(Ratio / UnitRatio);
  const std::int32_t frameWidth = Screen.Frame.Left + Screen.Frame.Right,
                     frameHeight = Screen.Frame.Top + Screen.Frame.Bottom;
  // The client length in window units: at the screen's ratio the outer length scaled, less the
  // frame; below it the designed client length scaled.
  const auto client = [&](std::int32_t Outer, std::int32_t Frame) {
    const double scaled = DesignedClient(Outer, Frame, Screen, UnitRatio) * units.Ratio();
    return std::max<std::int32_t>(0, -Floor(-(scaled - 1e-6)));
  };
  TWindowPlacement placement;
  placement.ClientWidth = client(static_cast<std::int32_t>(Bounds.Width()), frameWidth);
  placement.ClientHeight = client(static_cast<std::int32_t>(Bounds.Height()), frameHeight);
  placement.Outer =
      TRect::FromBounds(units.Edge(Bounds.Left), units.Edge(Bounds.Top),
                        placement.ClientWidth + frameWidth, placement.ClientHeight + frameHeight);
  if (Screen.WorkArea) placement.Outer = MoveIntoArea(placement.Outer, *Screen.WorkArea);
  return placement;
}

TRect MoveIntoArea(const TRect& Outer, const TRect& Area) {
  const std::int32_t left = Back(Outer.Left, Outer.Right, Area.Left, Area.Right);
  const std::int32_t up = Back(Outer.Top, Outer.Bottom, Area.Top, Area.Bottom);
  return {Outer.Left - left, Outer.Top - up, Outer.Right - left, Outer.Bottom - up};
}
