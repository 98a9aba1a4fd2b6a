#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/WindowSystem.h"

// One event as the page forwards it: a number for each field, in the order PageFields names
// them, each read from the event's property of that name. A string is its index among
// PageWords, a boolean 0 or 1, a property the event lacks -1. The page is given these lists when
// the window is shown, so they are written only here. Besides the events, the page records a
// measure of its canvas, in CSS and device pixels, and of its viewport.
inline constexpr char PageFields[] =
    "type pointerType isPrimary pointerId button buttons shiftKey ctrlKey altKey detail clientX "
    "clientY cssWidth cssHeight deviceWidth deviceHeight devicePixelRatio viewportWidth "
    "viewportHeight";
// The events the page listens for, up to the measure, and the other strings a field holds. The
// page records a change of its colours, the colour scheme, forced colours or the contrast it is
// shown with, as "colors".
inline constexpr char PageWords[] =
    "pointerdown pointerup pointermove pointercancel mousedown contextmenu lostpointercapture "
    "contextrestored measure colors mouse pen touch";

// What the page's window system can do: its client area counts CSS pixels, fine ones, and takes
// pictures in a canvas's byte order; it tells a capture's loss and a change of its colours; the
// browser, not the program, places and sizes the page, which keeps its CSS size at a new ratio
// (the viewport's CSS size is what a zoom changes, and the page measures it again), has no state
// of a desktop window's and no close button.
TWindowSystemFeatures PageFeatures();

// Where a name lies among the names of List; a name not among them does not compile.
consteval int NameIndex(std::string_view List, std::string_view Name) {
  int index = 0;
  for (std::size_t at = 0; at <= List.size(); ++index) {
    const std::size_t end = std::min(List.find(' ', at), List.size());
    if (List.substr(at, end - at) == Name) return index;
    at = end + 1;
  }
  throw "no such name";
}

// A string of the page's, as the record holds it.
consteval int PageWord(std::string_view Name) { return NameIndex(PageWords, Name); }
inline constexpr int PageEventCount = PageWord("measure");

struct TPageRecord {
  // A field, by its name.
  struct TField {
    consteval TField(const char* Name) : Index(NameIndex(PageFields, Name)) {}
    int Index;
  };

  // One for each name of PageFields.
  double Values[std::count(PageFields, PageFields + sizeof PageFields, ' ') + 1] = {};
  double operator[](TField Field) const { return Values[Field.Index]; }
  double& operator[](TField Field) { return Values[Field.Index]; }
};

// The rules by which the page's events reach the form, here rather than in the page's module and
// free of Emscripten, so that they are checked with no page. A mouse press waits for the click
// count of the mousedown that follows it, or, should none come, for the next event or a moment. A
// button pressed or let go while another is held comes as a pointermove, whose buttons bits
// tell which of the two it was. A touch or a pen's tap is a press of the left button where it
// touched, made when it lifts. Anything else a finger does is a gesture and presses nothing: a
// finger that moves further than TapSlop before it lifts, a second finger while the first is down
// (a pinch, a two-finger tap), and whatever the browser takes over, a pinch or a pan, which it
// cancels. The client area lies at the viewport's top-left corner, so the events' client
// positions are the client area's.
//
// A record comes from outside the program: each field is checked where it is read, a number that
// is not one or lies outside what the field can hold counts as missing or is held to its range.
class TWebTranslate {
 public:
  // What the page does after an event, as bits: prevents its default, calls ClickCountMissing
  // after a moment, paints what is due at once, or every device pixel, or reads the system's
  // colours again and tells the form.
  enum TReply : int {
    PreventDefault = 1,
    AwaitClickCount = 2,
    PaintNow = 4,
    PaintWhole = 8,
    ColorsChanged = 16
  };

  // How far, in CSS pixels, a finger may move between touching and lifting for a tap.
  static constexpr double TapSlop = 10;

  explicit TWebTranslate(TWindowForm& AForm) : FForm(AForm) {}

  int Hear(const TPageRecord& Record);
  // No mousedown came for the press that waits for one.
  void ClickCountMissing() { Deliver(1); }
  // The pointer of the last press, which a capture is taken for.
  int Pointer() const { return FPointer; }
  // Device pixels per CSS pixel, as the last measure gave them.
  double Ratio() const { return FRatio; }

 private:
  int PointerChanged(const TPageRecord& Record);
  int Tapped(const TPageRecord& Record);
  void Measured(const TPageRecord& Record);
  void Deliver(int Clicks);

  TWindowForm& FForm;
  std::optional<TPageRecord> FHeld, FTouch;
  int FPointer = -1;
  double FRatio = 1;
};
