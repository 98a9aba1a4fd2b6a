// The rules by which the page's events reach the form, with no page: records written as the
// page writes them, from the lists the module gives it, and what the form hears of them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/WebTranslate.h"

namespace {

// What the form heard, one line per call.
class TRecordingForm final : public TWindowForm {
 public:
  const std::string& Caption() const override { return FCaption; }
  TWindowPlacement Placement() const override { return {}; }
  TRect DeviceClient() const override { return {}; }
  void PaintClient(TWindowPainter&, const TRect&) override {}
  void MousePressed(TMouseButton Button, TShiftState Shift, double X, double Y) override {
    Note("down", Button, Shift, X, Y);
  }
  void MouseReleased(TMouseButton Button, TShiftState Shift, double X, double Y) override {
    Note("up", Button, Shift, X, Y);
  }
  void MouseCaptureLost() override { Heard.push_back("capture lost"); }
  void ScreenChanged(const TScreenFacts& Screen) override {
    Heard.push_back("ratio " + std::to_string(Screen.Ratio));
    Heard.push_back(Screen.WorkArea ? "work area " + Text(*Screen.WorkArea) : "no work area");
    Heard.push_back("frame " + Text(Screen.Frame));
  }
  void WindowChanged(const TWindowBounds& Bounds) override {
    std::ostringstream line;
    line << "client " << Bounds.ClientWidth << " x " << Bounds.ClientHeight << ", device "
         << Bounds.DeviceWidth << " x " << Bounds.DeviceHeight;
    if (Bounds.Position) line << " at " << Bounds.Position->X << ", " << Bounds.Position->Y;
    Heard.push_back(line.str());
  }
  void WindowClosed() override { Heard.push_back("closed"); }
  void SystemColorsChanged() override {}

  std::vector<std::string> Heard;

 private:
  static std::string Text(const TRect& R) {
    std::ostringstream text;
    text << R.Left << " " << R.Top << " " << R.Right << " " << R.Bottom;
    return text.str();
  }
  // Builds one line for a press or release: what happened, the button, the modifiers and buttons
  // held, then the position. The words are exact, since the cases compare them as text.
  void Note(const char* What, TMouseButton Button, TShiftState Shift, double X, double Y) {
    std::ostringstream line;
    line << What << " " << (Button == mbLeft ? "left" : Button == mbRight ? "right" : "middle");
    // The order of this table fixes the order of the words, whatever order the flags were set in.
    // A plus marks a button that is held, apart from the one that changed: "down right +left
    // +right" is the right button going down while the left is held too.
    const std::pair<TShiftStateItem, const char*> items[] = {
        {ssShift, "shift"},  {ssCtrl, "ctrl"},      {ssAlt, "alt"},      {ssLeft, "+left"},
        {ssRight, "+right"}, {ssMiddle, "+middle"}, {ssDouble, "double"}};
    for (const auto& [item, name] : items)
      if (Shift.Contains(item)) line << " " << name;
    line << " at " << X << ", " << Y;
    Heard.push_back(line.str());
  }

  // Caption returns a reference, so it needs a string that lives as long as the form. It stays
  // empty.
  std::string FCaption;
};

// A field's number in a record, found in the list as the page finds it.
std::size_t FieldIndex(std::string_view Name) {
  std::istringstream fields(PageFields);
  std::size_t index = 0;
  for (std::string field; fields >> field; ++index)
    if (field == Name) return index;
  ADD_FAILURE() << Name << " is no field of the page's";
  return 0;
}

// A string's number in a record, found in the list as the page finds it.
double Word(std::string_view Name) {
  // The list is split at white space and a word's number is its position, counted from 0. Moving a
  // word in the list therefore changes the numbers in the records, here and in whatever reads
  // them, with no change to the cases.
  std::istringstream words(PageWords);
  int index = 0;
  for (std::string word; words >> word; ++index)
    if (word == Name) return index;
  // ADD_FAILURE marks the test as failed but does not leave it, so a number must still be
  // returned. It is -1, which is no position in the list.
  ADD_FAILURE() << Name << " is no word of the page's";
  return -1;
}

// One event as the page forwards it; what an event lacks is left at -1.
struct TEvent {
  const char* Type;
  // Button is the one that changed, numbered 0 left, 1 middle, 2 right, and -1 where none did.
  // Buttons is the set held after the event, with other values: 1 left, 2 right, 4 middle. So a
  // middle press alone is Button 1 with Buttons 4.
  int Button = -1, Buttons = 0;
  double X = 0, Y = 0;
  const char* PointerType = "mouse";
  // The click count, which the cases give to mousedown only. A pointerdown keeps -1 here, which is
  // why a mouse press has to wait for the event after it.
  int Detail = -1;
  bool Primary = true, Shift = false, Ctrl = false, Alt = false;
  // Tells one finger from another. The events of one tap must carry the same number, as both of
  // the first tap's carry 7.
  int Pointer = 1;
};

// Turns an event into the record that TWebTranslate::Hear takes. Which fields are filled depends
// on the type alone, so a value set in a TEvent whose type does not carry it is dropped without
// notice.
TPageRecord Record(const TEvent& E) {
  TPageRecord record;
  // Zero would not do for a missing field: it is the left button's number and also the number of
  // the first word in the list.
  for (double& value : record.Values) value = -1;
  record["type"] = Word(E.Type);
  // The types are compared as string views because comparing two const char pointers would compare
  // addresses. A "lostpointercapture" only contains "pointer" and does not start with it, so its
  // record holds the type and nothing else.
  if (std::string_view(E.Type).starts_with("pointer") || E.Type == std::string_view("mousedown")) {
    record["button"] = E.Button;
    record["buttons"] = E.Buttons;
    record["clientX"] = E.X;
    record["clientY"] = E.Y;
    record["shiftKey"] = E.Shift;
    record["ctrlKey"] = E.Ctrl;
    record["altKey"] = E.Alt;
    record["detail"] = E.Detail;
  }
  // A mousedown gets none of these three fields, so they stay at -1 and nothing in its record says
  // which kind of pointer caused it.
  if (std::string_view(E.Type).starts_with("pointer")) {
    record["pointerType"] = Word(E.PointerType);
    record["isPrimary"] = E.Primary;
    record["pointerId"] = E.Pointer;
  }
  return record;
}

// A mouse press as the browser sends it: the pointerdown, then the mousedown with its count.
std::vector<TEvent> Press(int Button, int Buttons, double X, double Y, int Clicks = 1) {
  // Both events carry the same button, held set and position, and only the second has the count.
  // Modifiers and pointer keep their defaults, so a case that needs shift or a touch writes its
  // events out.
  return {{.Type = "pointerdown", .Button = Button, .Buttons = Buttons, .X = X, .Y = Y},
          {.Type = "mousedown",
           .Button = Button,
           .Buttons = Buttons,
           .X = X,
           .Y = Y,
           .Detail = Clicks}};
}

struct TCase {
  const char* What;
  std::vector<TEvent> Events;
  std::vector<std::string> Heard;
};

// GoogleTest finds this overload through the namespace of TCase and calls it to describe a
// parameter. It has to stay in that namespace, or a failing case is no longer shown by its
// sentence.
void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.What; }

class WebTranslateRules : public testing::TestWithParam<TCase> {};

TEST_P(WebTranslateRules, TheFormHearsWhatTheEventsMean) {
  TRecordingForm form;
  TWebTranslate translate(form);
  // The form and the translator are new for each case, so no waiting press, held button or touch
  // passes from one case to the next. The replies are ignored here; a test of their own checks
  // them.
  for (const TEvent& event : GetParam().Events) translate.Hear(Record(event));
  EXPECT_EQ(form.Heard, GetParam().Heard);
}

// Puts the lists end to end in the order given, so that the pairs made by Press can be mixed with
// single events written in braces.
std::vector<TEvent> Join(std::vector<std::vector<TEvent>> Parts) {
  std::vector<TEvent> events;
  for (const auto& part : Parts) events.insert(events.end(), part.begin(), part.end());
  return events;
}

// In the case of the modifiers the mousedown has no position and no modifiers of its own, yet the
// form hears 5, 6 with shift, ctrl and alt: these come from the pointerdown. In the case of
// another button's mousedown, button 2 neither completes the waiting press of button 0 nor sends
// it on, so nothing is heard.
INSTANTIATE_TEST_SUITE_P(
    Mouse, WebTranslateRules,
    testing::Values(
        TCase{"each button number names its button",
              Join({Press(0, 1, 10, 20), Press(1, 4, 11, 21), Press(2, 2, 12.5, 22.25)}),
              {"down left +left at 10, 20", "down middle +middle at 11, 21",
               "down right +right at 12.5, 22.25"}},
        // Back, forward and a pen's eraser have no place in the library, nor do their bits.
        TCase{"back and forward are no buttons",
              Join({Press(3, 8, 1, 1), Press(4, 16, 1, 1), Press(0, 1 | 8 | 16, 2, 2)}),
              {"down left +left at 2, 2"}},
        TCase{"modifiers and the buttons held",
              {{.Type = "pointerdown",
                .Button = 0,
                .Buttons = 3,
                .X = 5,
                .Y = 6,
                .Shift = true,
                .Ctrl = true,
                .Alt = true},
               {.Type = "mousedown", .Button = 0, .Detail = 1}},
              {"down left shift ctrl alt +left +right at 5, 6"}},
        TCase{"a release",
              Join({Press(2, 2, 1, 1),
                    {{.Type = "pointerup", .Button = 2, .Buttons = 0, .X = -30.5, .Y = 900}}}),
              {"down right +right at 1, 1", "up right at -30.5, 900"}},
        // Chromium gives 0 for a press whose count it does not keep.
        TCase{"every second quick press is a double-click",
              Join({Press(0, 1, 1, 1, 0), Press(0, 1, 1, 1, 1), Press(0, 1, 1, 1, 2),
                    Press(0, 1, 1, 1, 3), Press(0, 1, 1, 1, 4), Press(0, 1, 1, 1, 5)}),
              {"down left +left at 1, 1", "down left +left at 1, 1",
               "down left +left double at 1, 1", "down left +left at 1, 1",
               "down left +left double at 1, 1", "down left +left at 1, 1"}},
        // A press waits for its count, and goes on without one at the next event.
        TCase{"a press with no mousedown after it",
              {{.Type = "pointerdown", .Button = 0, .Buttons = 1, .X = 3, .Y = 4},
               {.Type = "pointerup", .Button = 0, .Buttons = 0, .X = 3, .Y = 4}},
              {"down left +left at 3, 4", "up left at 3, 4"}},
        TCase{"the mousedown of another button is not the press's",
              {{.Type = "pointerdown", .Button = 0, .Buttons = 1, .X = 3, .Y = 4},
               {.Type = "mousedown", .Button = 2, .Detail = 2}},
              {}},
        TCase{"a move with no button changed is nothing",
              {{.Type = "pointermove", .Button = -1, .Buttons = 1, .X = 3, .Y = 4}},
              {}}));

// A button pressed or let go while another is held comes as a pointermove with that button; its
// bit in buttons tells which. The middle button's bit is 4, the right one's 2.
INSTANTIATE_TEST_SUITE_P(
    Chords, WebTranslateRules,
    testing::Values(
        TCase{"right pressed and let go while left is held",
              Join({Press(0, 1, 1, 1),
                    {{.Type = "pointermove", .Button = 2, .Buttons = 3, .X = 7, .Y = 8},
                     {.Type = "mousedown", .Button = 2, .Detail = 1},
                     {.Type = "pointermove", .Button = 2, .Buttons = 1, .X = 7, .Y = 8},
                     {.Type = "pointerup", .Button = 0, .Buttons = 0, .X = 7, .Y = 8}}}),
              {"down left +left at 1, 1", "down right +left +right at 7, 8",
               "up right +left at 7, 8", "up left at 7, 8"}},
        TCase{"middle pressed while right is held, no mousedown for it",
              Join({Press(2, 2, 1, 1),
                    {{.Type = "pointermove", .Button = 1, .Buttons = 6, .X = 2, .Y = 2},
                     {.Type = "pointermove", .Button = 1, .Buttons = 2, .X = 2, .Y = 2}}}),
              {"down right +right at 1, 1", "down middle +right +middle at 2, 2",
               "up middle +right at 2, 2"}}));

// A touch or a pen's tap is a left press where it touched, made when it lifts; anything else a
// finger does is a gesture and presses nothing: a move past the slop, a second finger, a pinch or
// a pan the browser takes over and cancels.
TEvent Touch(const char* Type, double X, double Y, int Pointer = 1, bool Primary = true) {
  const bool down = std::string_view(Type) == "pointerdown";
  const bool held = down || std::string_view(Type) == "pointermove";
  return {.Type = Type,
          .Button = held && !down ? -1 : 0,
          .Buttons = held ? 1 : 0,
          .X = X,
          .Y = Y,
          .PointerType = "touch",
          .Primary = Primary,
          .Pointer = Pointer};
}

INSTANTIATE_TEST_SUITE_P(
    Taps, WebTranslateRules,
    testing::Values(TCase{"a tap",
                          {Touch("pointerdown", 40.25, 50, 7), Touch("pointerup", 41, 52, 7)},
                          {"down left +left at 40.25, 50", "up left at 41, 52"}},
                    TCase{"a pen's tap, with shift held",
                          {{.Type = "pointerdown",
                            .Button = 0,
                            .Buttons = 1,
                            .X = 4,
                            .Y = 5,
                            .PointerType = "pen",
                            .Shift = true},
                           {.Type = "pointerup",
                            .Button = 0,
                            .Buttons = 0,
                            .X = 4,
                            .Y = 5,
                            .PointerType = "pen",
                            .Shift = true}},
                          {"down left shift +left at 4, 5", "up left shift at 4, 5"}},
                    // The slop is a distance: 6 and 8 make 10.
                    TCase{"a finger that moves within the slop still taps",
                          {Touch("pointerdown", 100, 100), Touch("pointermove", 104, 97),
                           Touch("pointermove", 106, 108), Touch("pointerup", 106, 108)},
                          {"down left +left at 100, 100", "up left at 106, 108"}},
                    TCase{"a finger that moves past the slop and back presses nothing",
                          {Touch("pointerdown", 100, 100), Touch("pointermove", 106, 108.5),
                           Touch("pointermove", 100, 100), Touch("pointerup", 100, 100)},
                          {}},
                    TCase{"a finger that lifts past the slop presses nothing",
                          {Touch("pointerdown", 100, 100), Touch("pointerup", 80, 100)},
                          {}},
                    TCase{"a second finger while the first is down: neither presses",
                          {Touch("pointerdown", 1, 1, 1), Touch("pointerdown", 9, 9, 2, false),
                           Touch("pointerup", 9, 9, 2, false), Touch("pointerup", 1, 1, 1)},
                          {}},
                    TCase{"a two-finger tap, the first finger lifting first",
                          {Touch("pointerdown", 1, 1, 1), Touch("pointerdown", 30, 30, 2, false),
                           Touch("pointerup", 1, 1, 1), Touch("pointerup", 30, 30, 2, false)},
                          {}},
                    TCase{"a tap after a gesture presses again",
                          {Touch("pointerdown", 1, 1, 1), Touch("pointerdown", 9, 9, 2, false),
                           Touch("pointerup", 1, 1, 1), Touch("pointerup", 9, 9, 2, false),
                           Touch("pointerdown", 5, 6, 3), Touch("pointerup", 5, 6, 3)},
                          {"down left +left at 5, 6", "up left at 5, 6"}},
                    TCase{"a touch a pinch or a pan takes over",
                          {Touch("pointerdown", 1, 1),
                           {.Type = "pointercancel", .X = 1, .Y = 1, .PointerType = "touch"},
                           Touch("pointerup", 1, 1)},
                          {}},
                    TCase{"a touch with no mouse events after it",
                          {Touch("pointerdown", 1, 1),
                           Touch("pointerup", 1, 1),
                           {.Type = "mousedown", .Button = 0, .Detail = 1}},
                          {"down left +left at 1, 1", "up left at 1, 1"}}));

// These records hold a type and no other value. The lost capture reaches the form though no press
// came before it. A restored canvas is silent for the form only: the page still gets a reply to
// it, checked in the next test.
INSTANTIATE_TEST_SUITE_P(
    Page, WebTranslateRules,
    testing::Values(TCase{"a lost capture", {{.Type = "lostpointercapture"}}, {"capture lost"}},
                    TCase{"a menu or a restored canvas is no input",
                          {{.Type = "contextmenu"}, {.Type = "contextrestored"}},
                          {}}));

TEST(WebTranslate, ThePageTakesTheDefaultOfMouseDownsAndMenusAndTouchesOnly) {
  struct Case {
    TEvent Event;
    int Reply;
  };
  for (const Case& c : {
           // The mousedown that follows a press must come, with its count.
           Case{{.Type = "pointerdown", .Button = 0, .Buttons = 1}, TWebTranslate::AwaitClickCount},
           Case{{.Type = "mousedown", .Button = 1, .Detail = 1}, TWebTranslate::PreventDefault},
           Case{{.Type = "contextmenu"}, TWebTranslate::PreventDefault},
           Case{{.Type = "pointerdown", .Button = 0, .Buttons = 1, .PointerType = "touch"},
                TWebTranslate::PreventDefault},
           Case{{.Type = "pointerdown",
           .Button = 0,
           .Buttons = 1,
           .PointerType = "touch",
           .Primary = false},
                0},
           Case{{.Type = "pointerup", .Button = 0}, 0},
           Case{{.Type = "lostpointercapture"}, 0},
           Case{{.Type = "contextrestored"}, TWebTranslate::PaintWhole},
           // The page's colours changed: read again, and shown at once.
           Case{{.Type = "colors"}, TWebTranslate::ColorsChanged | TWebTranslate::PaintNow},
       }) {
    TRecordingForm form;
    TWebTranslate translate(form);
    EXPECT_EQ(translate.Hear(Record(c.Event)), c.Reply) << c.Event.Type;
  }
}

// A record comes from outside the program: a field that is not a number, or one no event could
// hold, is missing or held to its range, never taken as it stands.
TEST(WebTranslate, AFieldOutsideItsRangeIsMissingOrHeld) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* What;
    std::vector<std::pair<const char*, double>> Fields;
    std::vector<std::string> Heard;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"no type", {{"type", nan}}, {}},
           {"a type beyond an int", {{"type", 1e300}}, {}},
           {"a press with no place", {{"clientX", nan}}, {}},
           {"a press far beyond the screen",
            {{"clientX", -inf}, {"clientY", 1e300}},
            {"down left +left at -1.67772e+07, 1.67772e+07"}},
           {"a button beyond an int", {{"button", 4e9}}, {}},
           {"no buttons held", {{"buttons", nan}}, {"down left at 3, 4"}},
           {"buttons beyond an int", {{"buttons", -inf}}, {"down left at 3, 4"}},
       }) {
    TRecordingForm form;
    TWebTranslate translate(form);
    TPageRecord record = Record({.Type = "pointerdown", .Button = 0, .Buttons = 1, .X = 3, .Y = 4});
    for (const auto& [name, value] : c.Fields) record.Values[FieldIndex(name)] = value;
    translate.Hear(record);
    translate.ClickCountMissing();
    EXPECT_EQ(form.Heard, c.Heard) << c.What;
  }
}

TEST(WebTranslate, AMeasureOutsideItsRangeIsHeld) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  TRecordingForm form;
  TWebTranslate translate(form);
  TPageRecord record = Record({.Type = "measure"});
  record["devicePixelRatio"] = nan;
  record["cssWidth"] = -5;
  record["cssHeight"] = nan;
  record["deviceWidth"] = inf;
  record["deviceHeight"] = 1e300;
  record["viewportWidth"] = -inf;
  record["viewportHeight"] = 3e9;
  EXPECT_EQ(translate.Hear(record), TWebTranslate::PaintNow);
  EXPECT_EQ(form.Heard, (std::vector<std::string>{"ratio 0.000000", "work area 0 0 0 0",
                                                  "frame 0 0 0 0", "client 0 x 0, device 0 x 0"}));
}

TEST(WebTranslate, APressWithNoMousedownGoesOnWhenTheMomentIsOver) {
  TRecordingForm form;
  TWebTranslate translate(form);
  translate.Hear(Record({.Type = "pointerdown", .Button = 1, .Buttons = 4, .X = 2, .Y = 3}));
  EXPECT_TRUE(form.Heard.empty());
  translate.ClickCountMissing();
  // The second call must add nothing: the first has already sent the waiting press on, and one
  // press may be heard only once.
  translate.ClickCountMissing();
  EXPECT_EQ(form.Heard, std::vector<std::string>{"down middle +middle at 2, 3"});
}

TEST(WebTranslate, TheCaptureIsForThePointerOfTheLastPress) {
  TRecordingForm form;
  TWebTranslate translate(form);
  // Before the first press there is no pointer to capture, which reads as -1.
  EXPECT_EQ(translate.Pointer(), -1);
  translate.Hear(Record({.Type = "pointerdown", .Button = 0, .Buttons = 1, .Pointer = 1}));
  // The pointer is known as soon as the pointerdown is heard, while the form has yet to hear of
  // the press, which still waits for its count.
  EXPECT_EQ(translate.Pointer(), 1);
  translate.Hear(Record(
      {.Type = "pointerdown", .Button = 0, .Buttons = 1, .PointerType = "touch", .Pointer = 12}));
  // A touch replaces the mouse's pointer at its pointerdown too, although the form hears of a tap
  // only when it lifts.
  EXPECT_EQ(translate.Pointer(), 12);
  // A second finger takes nothing.
  translate.Hear(Record({.Type = "pointerdown",
                         .Button = 0,
                         .Buttons = 1,
                         .PointerType = "touch",
                         .Primary = false,
                         .Pointer = 13}));
  EXPECT_EQ(translate.Pointer(), 12);
}

// The canvas's size in CSS pixels and in device pixels, where the browser tells them and they
// fit the ratio, the ratio, and the viewport as the work area of a window with no frame.
TEST(WebTranslate, AMeasureTellsTheRatioTheViewportAndTheClientSize) {
  struct Case {
    // The sizes are in CSS pixels first, then in device pixels, where -1 stands for a size the
    // browser did not tell.
    double Ratio, Width, Height, DeviceWidth, DeviceHeight;
    int ViewportWidth, ViewportHeight;
    const char* Client;
  };
  for (const Case& c : {
           // The device size fits when it is the CSS size times the ratio, give or take rounding:
           // 390 x 3 is 1170, and 457.140625 x 1.75 is 799.996, which fits 800. In the last case
           // 800 x 2 is 1600 and not the 800 told, so the form gets 0 x 0, the same as when
           // nothing was told.
           Case{3, 390, 844, 1170, 2532, 390, 844, "client 390 x 844, device 1170 x 2532"},
           // A zoom leaves a fraction of a CSS pixel; the device pixels are whole.
           Case{1.75, 457.140625, 342.859375, 800, 600, 457, 343,
                "client 457.141 x 342.859, device 800 x 600"},
           // Not told: the form works them out.
           Case{1.5, 800, 600, -1, -1, 800, 600, "client 800 x 600, device 0 x 0"},
           // Told before the ratio changed from 1 to 2.
           Case{2, 800, 600, 800, 600, 800, 600, "client 800 x 600, device 0 x 0"},
       }) {
    TRecordingForm form;
    TWebTranslate translate(form);
    // Record fills in only the type of a measure and leaves the rest at -1, so the sizes are
    // written into the record by hand.
    TPageRecord record = Record({.Type = "measure"});
    record["devicePixelRatio"] = c.Ratio;
    record["cssWidth"] = c.Width;
    record["cssHeight"] = c.Height;
    record["deviceWidth"] = c.DeviceWidth;
    record["deviceHeight"] = c.DeviceHeight;
    record["viewportWidth"] = c.ViewportWidth;
    record["viewportHeight"] = c.ViewportHeight;
    EXPECT_EQ(translate.Hear(record), TWebTranslate::PaintNow);
    // The order is part of what is checked: the ratio, the work area and the frame reach the form
    // before the client size does. The work area starts at 0, 0, so its right and bottom edges
    // equal the viewport's width and height.
    const std::vector<std::string> expected = {
        "ratio " + std::to_string(c.Ratio),
        "work area 0 0 " + std::to_string(c.ViewportWidth) + " " + std::to_string(c.ViewportHeight),
        "frame 0 0 0 0", c.Client};
    EXPECT_EQ(form.Heard, expected) << c.Client;
  }
}

// What the page's window system says it can do, held to what its rules do: each feature it
// claims, a record shows; each it lacks, none can.
TEST(WebTranslate, TheFeaturesAreWhatThePageDoes) {
  const TWindowSystemFeatures features = PageFeatures();
  // Positions in CSS pixels as the events give them, fractions kept: neither scaled by the ratio
  // nor rounded.
  EXPECT_EQ(features.Units, TWindowUnits::Logical);
  EXPECT_TRUE(features.FinePositions);
  {
    TRecordingForm form;
    TWebTranslate translate(form);
    translate.Hear(
        Record({.Type = "pointerdown", .Button = 0, .Buttons = 1, .X = 10.25, .Y = 7.5}));
    translate.ClickCountMissing();
    EXPECT_EQ(form.Heard, std::vector<std::string>{"down left +left at 10.25, 7.5"});
  }
  // A canvas takes its bytes red first.
  EXPECT_EQ(features.Order, TPixelOrder::Rgba);
  // A capture's loss and a change of colours are told.
  EXPECT_TRUE(features.ReportsCaptureLoss);
  EXPECT_TRUE(features.ReportsColorChanges);
  {
    TRecordingForm form;
    TWebTranslate translate(form);
    translate.Hear(Record({.Type = "lostpointercapture"}));
    EXPECT_EQ(form.Heard, std::vector<std::string>{"capture lost"});
    EXPECT_TRUE(translate.Hear(Record({.Type = "colors"})) & TWebTranslate::ColorsChanged);
  }
  // A measure tells the client area's size and no place: the browser places and sizes the page,
  // and it has no state of a desktop window's and no close button, of which no record tells.
  EXPECT_FALSE(features.Places);
  EXPECT_FALSE(features.Sizes);
  EXPECT_FALSE(features.ReportsState);
  EXPECT_FALSE(features.Closes);
  {
    TRecordingForm form;
    TWebTranslate translate(form);
    TPageRecord record = Record({.Type = "measure"});
    record["cssWidth"] = 800;
    record["cssHeight"] = 600;
    translate.Hear(record);
    ASSERT_FALSE(form.Heard.empty());
    EXPECT_EQ(form.Heard.back(), "client 800 x 600, device 0 x 0");
  }
  // A new ratio keeps the CSS size the page measures: the form need not ask for a size.
  EXPECT_TRUE(features.FollowsRatio);
}

}  // namespace
