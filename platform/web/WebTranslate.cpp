#include "platform/web/WebTranslate.h"

#include <cmath>

namespace {

int Whole(double Value) { return static_cast<int>(Value); }

// A pointer event's button number as the library's button; none for back, forward, an eraser.
std::optional<TMouseButton> ToMouseButton(int Button) {
  constexpr TMouseButton buttons[] = {mbLeft, mbMiddle, mbRight};
  return Button >= 0 && Button < 3 ? std::optional(buttons[Button]) : std::nullopt;
}

// Each button's bit in a pointer event's buttons, by its number: the two orders differ.
constexpr int ButtonBits[] = {1, 4, 2};

// The modifier keys, and the buttons held of those ToMouseButton knows.
TShiftState ShiftOf(const TPageRecord& Record) {
  TShiftState shift;
  const int buttons = Whole(Record["buttons"]);
  if (Record["shiftKey"] == 1) shift.Include(ssShift);
  if (Record["ctrlKey"] == 1) shift.Include(ssCtrl);
  if (Record["altKey"] == 1) shift.Include(ssAlt);
  if (buttons & 1) shift.Include(ssLeft);
  if (buttons & 2) shift.Include(ssRight);
  if (buttons & 4) shift.Include(ssMiddle);
  return shift;
}

}  // namespace

int TWebTranslate::Hear(const TPageRecord& Record) {
  switch (Whole(Record["type"])) {
    case PageWord("pointerdown"):
    case PageWord("pointerup"):
    case PageWord("pointermove"):
    case PageWord("pointercancel"):
      return PointerChanged(Record);
    case PageWord("mousedown"):
      // No text selection, no focus moving and no autoscroll on the middle button.
      if (FHeld && (*FHeld)["button"] == Record["button"]) Deliver(Whole(Record["detail"]));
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
    default:
      return 0;
  }
}

int TWebTranslate::PointerChanged(const TPageRecord& Record) {
  const int type = Whole(Record["type"]), button = Whole(Record["button"]);
  if (type == PageWord("pointermove") && button < 0) return 0;
  Deliver(1);
  if (Record["pointerType"] != PageWord("mouse")) return Tapped(Record);
  const std::optional<TMouseButton> mouseButton = ToMouseButton(button);
  if (!mouseButton || type == PageWord("pointercancel")) return 0;
  if (type == PageWord("pointerdown") ||
      (type == PageWord("pointermove") && (Whole(Record["buttons"]) & ButtonBits[button]))) {
    FPointer = Whole(Record["pointerId"]);
    FHeld = Record;
    return AwaitClickCount;
  }
  FForm.MouseReleased(*mouseButton, ShiftOf(Record), Record["clientX"], Record["clientY"]);
  return 0;
}

int TWebTranslate::Tapped(const TPageRecord& Record) {
  const int type = Whole(Record["type"]);
  if (Record["isPrimary"] != 1) return 0;
  if (type == PageWord("pointerdown")) {
    FTouch = Record;
    FPointer = Whole(Record["pointerId"]);
    // No mouse events are made up after it, which would press a second time.
    return PreventDefault;
  }
  if (type == PageWord("pointerup") && FTouch && (*FTouch)["pointerId"] == Record["pointerId"]) {
    FForm.MousePressed(mbLeft, ShiftOf(*FTouch), (*FTouch)["clientX"], (*FTouch)["clientY"]);
    FForm.MouseReleased(mbLeft, ShiftOf(Record), Record["clientX"], Record["clientY"]);
  }
  if (type != PageWord("pointermove")) FTouch.reset();
  return 0;
}

void TWebTranslate::Measured(const TPageRecord& Record) {
  const double ratio = Record["devicePixelRatio"];
  const double width = Record["cssWidth"], height = Record["cssHeight"];
  // The browser's count of the canvas's device pixels where it fits the ratio, as one told before
  // the ratio changed, or under Chromium's device emulation, does not; else the form's own.
  const auto device = [&](double Css, double Device) {
    return Device > 0 && std::abs(Css * ratio - Device) < 1 ? Whole(Device) : 0;
  };
  // The viewport, in the whole CSS pixels the browser counts it in, is the work area; no frame.
  FForm.ScreenChanged(
      {ratio, TRect{0, 0, Whole(Record["viewportWidth"]), Whole(Record["viewportHeight"])}, {}});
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
  FForm.MousePressed(*ToMouseButton(Whole(press["button"])), shift, press["clientX"],
                     press["clientY"]);
}
