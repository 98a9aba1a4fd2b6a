#include "platform/web/WebTranslate.h"

#include <cmath>

#include "platform/DeviceGeometry.h"

namespace {

// A field as a whole number: what is not a number, or lies beyond what an int holds, is missing.
int Whole(double Value) {
  constexpr double Bound = 1 << 30;
  return std::isfinite(Value) && std::abs(Value) < Bound ? static_cast<int>(Value) : -1;
}

// A position, in CSS pixels: one that is not a number is none, and the rest are held far beyond
// any screen, where the library still maps them exactly.
std::optional<double> Position(double Value) {
  constexpr double Bound = 1 << 24;
  if (std::isnan(Value)) return std::nullopt;
  return std::clamp(Value, -Bound, Bound);
}

// A size or a ratio, which is a number and not negative; anything else is none.
double Measure(double Value) { return std::isfinite(Value) && Value > 0 ? Value : 0; }

// A pointer event's button number as the library's button; none for back, forward, an eraser.
std::optional<TMouseButton> ToMouseButton(int Button) {
  constexpr TMouseButton buttons[] = {mbLeft, mbMiddle, mbRight};
  return Button >= 0 && Button < 3 ? std::optional(buttons[Button]) : std::nullopt;
}

// Each button's bit in a pointer event's buttons, by its number: the two orders differ.
constexpr int ButtonBits[] = {1, 4, 2};

// The buttons held, as the event's bits; none where the field is missing.
int ButtonsOf(const TPageRecord& Record) { return std::max(Whole(Record["buttons"]), 0); }

// The modifier keys, and the buttons held of those ToMouseButton knows.
TShiftState ShiftOf(const TPageRecord& Record) {
  TShiftState shift;
  const int buttons = ButtonsOf(Record);
  if (Record["shiftKey"] == 1) shift.Include(ssShift);
  if (Record["ctrlKey"] == 1) shift.Include(ssCtrl);
  if (Record["altKey"] == 1) shift.Include(ssAlt);
  if (buttons & 1) shift.Include(ssLeft);
  if (buttons & 2) shift.Include(ssRight);
  if (buttons & 4) shift.Include(ssMiddle);
  return shift;
}

}  // namespace

TWindowSystemFeatures PageFeatures() {
  TWindowSystemFeatures features;
  features.Units = TWindowUnits::Logical;
  features.Order = TPixelOrder::Rgba;
  features.Places = features.Sizes = false;
  features.FollowsRatio = true;
  features.FinePositions = true;
  features.ReportsCaptureLoss = true;
  features.ReportsColorChanges = true;
  features.ReportsState = false;
  features.Closes = false;
  return features;
}

int TWebTranslate::Hear(const TPageRecord& Record) {
  switch (Whole(Record["type"])) {
    case PageWord("pointerdown"):
    case PageWord("pointerup"):
    case PageWord("pointermove"):
    case PageWord("pointercancel"):
      // An event with no place is none a person made.
      if (!Position(Record["clientX"]) || !Position(Record["clientY"])) return 0;
      return PointerChanged(Record);
    case PageWord("mousedown"):
      // No text selection, no focus moving and no autoscroll on the middle button.
      if (FHeld && Whole((*FHeld)["button"]) == Whole(Record["button"]))
        Deliver(Whole(Record["detail"]));
      return PreventDefault;
    case PageWord("contextmenu"):
      return PreventDefault;
    case PageWord("lostpointercapture"):
      FForm.MouseCaptureLost();
      return 0;
    case PageWord("contextrestored"):
      // The browser dropped the canvas's pixels, say to save memory while the page was hidden.
      return PaintWhole;
    case PageWord("measure"):
      Measured(Record);
      return PaintNow;
    case PageWord("colors"):
      return ColorsChanged | PaintNow;
    default:
      return 0;
  }
}

int TWebTranslate::PointerChanged(const TPageRecord& Record) {
  const int type = Whole(Record["type"]), button = Whole(Record["button"]);
  const int pointerType = Whole(Record["pointerType"]);
  if (pointerType == PageWord("touch") || pointerType == PageWord("pen")) {
    Deliver(1);
    return Tapped(Record);
  }
  if (type == PageWord("pointermove") && button < 0) return 0;
  Deliver(1);
  const std::optional<TMouseButton> mouseButton = ToMouseButton(button);
  if (!mouseButton || type == PageWord("pointercancel")) return 0;
  if (type == PageWord("pointerdown") ||
      (type == PageWord("pointermove") && (ButtonsOf(Record) & ButtonBits[button]))) {
    FPointer = Whole(Record["pointerId"]);
    FHeld = Record;
    return AwaitClickCount;
  }
  FForm.MouseReleased(*mouseButton, ShiftOf(Record), *Position(Record["clientX"]),
                      *Position(Record["clientY"]));
  return 0;
}

int TWebTranslate::Tapped(const TPageRecord& Record) {
  const int type = Whole(Record["type"]);
  const bool primary = Record["isPrimary"] == 1;
  const bool same = FTouch && Whole((*FTouch)["pointerId"]) == Whole(Record["pointerId"]);
  if (type == PageWord("pointerdown")) {
    // A second finger makes a gesture of the first: neither presses.
    if (!primary) {
      FTouch.reset();
      return 0;
    }
    FTouch = Record;
    FPointer = Whole(Record["pointerId"]);
    // No mouse events are made up after it, which would press a second time.
    return PreventDefault;
  }
  if (!same) return 0;
  const TPageRecord down = *FTouch;
  const double x = *Position(Record["clientX"]), y = *Position(Record["clientY"]);
  const double dx = x - *Position(down["clientX"]), dy = y - *Position(down["clientY"]);
  const bool moved = dx * dx + dy * dy > TapSlop * TapSlop;
  if (type == PageWord("pointermove")) {
    if (moved) FTouch.reset();
    return 0;
  }
  FTouch.reset();
  if (type == PageWord("pointerup") && !moved) {
    FForm.MousePressed(mbLeft, ShiftOf(down), *Position(down["clientX"]),
                       *Position(down["clientY"]));
    FForm.MouseReleased(mbLeft, ShiftOf(Record), x, y);
  }
  return 0;
}

void TWebTranslate::Measured(const TPageRecord& Record) {
  const double ratio = Measure(Record["devicePixelRatio"]);
  FRatio = ReportedRatio(ratio);
  const double width = Measure(Record["cssWidth"]), height = Measure(Record["cssHeight"]);
  // The browser's count of the client area's device pixels where it fits the ratio, as one told
  // before the ratio changed, or under Chromium's device emulation, does not; else the form's
  // own.
  const auto device = [&](double Css, double Device) {
    const int told = Whole(Device);
    return told > 0 && std::abs(Css * ratio - told) < 1 ? told : 0;
  };
  // The viewport, in the whole CSS pixels the browser counts it in, is the work area; no frame.
  const auto viewport = [](double Length) { return std::max(Whole(Length), 0); };
  FForm.ScreenChanged(
      {ratio,
       TRect{0, 0, viewport(Record["viewportWidth"]), viewport(Record["viewportHeight"])},
       {}});
  FForm.WindowChanged({std::nullopt, width, height, device(width, Record["deviceWidth"]),
                       device(height, Record["deviceHeight"]), TWindowState::Normal});
}

void TWebTranslate::Deliver(int Clicks) {
  if (!FHeld) return;
  const TPageRecord press = *FHeld;
  FHeld.reset();
  TShiftState shift = ShiftOf(press);
  // A third quick press starts a new pair, as the desktop's window systems count them, so the
  // fourth is a double-click again.
  if (Clicks > 0 && Clicks % 2 == 0) shift.Include(ssDouble);
  FForm.MousePressed(*ToMouseButton(Whole(press["button"])), shift, *Position(press["clientX"]),
                     *Position(press["clientY"]));
}
