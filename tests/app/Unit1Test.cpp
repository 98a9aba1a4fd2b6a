#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "app/Unit1.h"
#include "harness/Cells.h"
#include "harness/GridPicture.h"
#include "harness/Picture.h"
#include "harness/PressScript.h"
#include "platform/Graphics.h"
#include "tests/support/NullWindowSystem.h"
#include "tests/support/Printers.h"

namespace {

// Where the image lies in the window's client area.
constexpr std::int32_t ImageLeft = 16, ImageTop = 16;

// A bitmap's pixels, 0xRRGGBB, row by row.
std::vector<std::uint32_t> Pixels(const TBitmap& Bitmap) {
  std::vector<std::uint32_t> pixels;
  for (std::int32_t y = 0; y < Bitmap.Height(); ++y)
    for (std::int32_t x = 0; x < Bitmap.Width(); ++x) pixels.push_back(Bitmap.Pixel(x, y));
  return pixels;
}

class Unit1Test : public testing::Test {
 protected:
  void SetUp() override { App.CreateForm(Form1); }
  void TearDown() override { Form1 = nullptr; }

  TCellSet Marked() const { return MarkedCells(*Raster); }

  TApplication App;
};

TEST_F(Unit1Test, CreateLeavesAnEmptyGridOnAFiveHundredPixelImage) {
  ASSERT_NE(Form1, nullptr);
  EXPECT_EQ(App.MainForm(), Form1);
  EXPECT_EQ(ClickCount, 0);
  EXPECT_TRUE(Form1->DoubleBuffered());
  ASSERT_NE(Form1->Image1, nullptr);
  EXPECT_EQ(Form1->Image1->Width(), ImageSize);
  EXPECT_EQ(Form1->Image1->Height(), ImageSize);
  const TBitmap* picture = Form1->Image1->Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 500);
  EXPECT_EQ(picture->Height(), 500);
  EXPECT_TRUE(Marked().empty());

  EXPECT_EQ(Pixels(*picture), GridPicture({}));
  // The bottom-right corner is painted: no unpainted strip of the stored 505 x 505 size.
  EXPECT_EQ(picture->Pixel(499, 499), clBlack);
  EXPECT_EQ(picture->Pixel(498, 498), clWhite);
}

TEST_F(Unit1Test, TheDescriptionsSettingsLandWhereTheyBelong) {
  EXPECT_EQ(Form1->Name(), "Form1");
  EXPECT_EQ(Form1->Left(), 192);
  EXPECT_EQ(Form1->Top(), 112);
  EXPECT_EQ(Form1->Width(), 535);
  EXPECT_EQ(Form1->Height(), 559);
  EXPECT_EQ(Form1->Caption(), "Form1");
  EXPECT_EQ(Form1->Color(), clBtnFace);
  EXPECT_EQ(Form1->Font().Charset(), DEFAULT_CHARSET);
  EXPECT_EQ(Form1->Font().Color(), clWindowText);
  EXPECT_EQ(Form1->Font().Height(), -11);
  EXPECT_EQ(Form1->Font().Name(), "MS Sans Serif");
  EXPECT_TRUE(Form1->Font().Style().Empty());
  EXPECT_FALSE(Form1->OldCreateOrder());
  EXPECT_EQ(Form1->PixelsPerInch(), 96);
  EXPECT_EQ(Form1->TextHeight(), 13);
  EXPECT_TRUE(static_cast<bool>(Form1->OnCreate));
  EXPECT_EQ(Form1->Image1->Name(), "Image1");
  EXPECT_EQ(Form1->Image1->Left(), 16);
  EXPECT_EQ(Form1->Image1->Top(), 16);
  EXPECT_TRUE(static_cast<bool>(Form1->Image1->OnMouseDown));
  ASSERT_EQ(Form1->Controls().size(), 1u);
  EXPECT_EQ(Form1->Controls()[0], Form1->Image1);
}

// One pointer event as the window hands it to the form, at a position in image pixels.
struct TEvent {
  enum { Down, Up } Kind;
  TMouseButton Button;
  TShiftState Shift;
  std::int32_t X, Y;
};

TEvent Down(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  return {TEvent::Down, Button, Shift, X, Y};
}
TEvent Up(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  return {TEvent::Up, Button, Shift, X, Y};
}
// A whole click of one button, with nothing else held but Extra.
std::vector<TEvent> Click(TMouseButton Button, std::int32_t X, std::int32_t Y,
                          TShiftState Extra = {}) {
  const TShiftStateItem held = Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle;
  TShiftState down = Extra;
  down.Include(held);
  return {Down(Button, down, X, Y), Up(Button, Extra, X, Y)};
}
// Both clicks of a double-click, the second press carrying ssDouble.
std::vector<TEvent> DoubleClick(TMouseButton Button, std::int32_t X, std::int32_t Y) {
  std::vector<TEvent> events = Click(Button, X, Y);
  std::vector<TEvent> second = Click(Button, X, Y, {});
  second[0].Shift.Include(ssDouble);
  events.insert(events.end(), second.begin(), second.end());
  return events;
}

std::vector<TEvent> Join(std::initializer_list<std::vector<TEvent>> Parts) {
  std::vector<TEvent> all;
  for (const auto& part : Parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct TSequence {
  const char* Name;
  std::vector<TEvent> Events;
  TCellSet Marked;
  std::int32_t ClickCount;
};

void PrintTo(const TSequence& Sequence, std::ostream* Out) { *Out << Sequence.Name; }

class PressSequence : public Unit1Test, public testing::WithParamInterface<TSequence> {};

TEST_P(PressSequence, LeavesExactlyTheseCellsMarked) {
  const TSequence& sequence = GetParam();
  for (const TEvent& e : sequence.Events) {
    if (e.Kind == TEvent::Down)
      Form1->MousePressed(e.Button, e.Shift, e.X + ImageLeft, e.Y + ImageTop);
    else
      Form1->MouseReleased(e.Button, e.Shift, e.X + ImageLeft, e.Y + ImageTop);
  }
  EXPECT_EQ(Marked(), sequence.Marked);
  EXPECT_EQ(ClickCount, sequence.ClickCount);

  // The picture on the image shows those cells, repainted after the last press.
  EXPECT_EQ(Pixels(*Form1->Image1->Picture()), GridPicture(sequence.Marked));
}

const TShiftState LeftHeld{ssLeft};
const TShiftState RightHeld{ssRight};
const TShiftState BothHeld{ssLeft, ssRight};

INSTANTIATE_TEST_SUITE_P(
    Sequences, PressSequence,
    testing::Values(
        TSequence{"TypicalLine",
                  Join({Click(mbLeft, 25, 495), Click(mbLeft, 75, 475)}),
                  {{2, 0}, {7, 2}, {3, 0}, {4, 1}, {5, 1}, {6, 2}},
                  0},
        TSequence{"NextPressStartsANewLine",
                  Join({Click(mbLeft, 25, 495), Click(mbLeft, 75, 475), Click(mbLeft, 5, 5)}),
                  {{2, 0}, {7, 2}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {0, 49}},
                  1},
        TSequence{"SameCellTwice", Join({Click(mbLeft, 3, 3), Click(mbLeft, 8, 8)}), {{0, 49}}, 0},
        TSequence{"NeighboursSideways",
                  Join({Click(mbLeft, 255, 255), Click(mbLeft, 265, 255)}),
                  {{25, 24}, {26, 24}},
                  0},
        TSequence{"NeighboursDiagonally",
                  Join({Click(mbLeft, 255, 255), Click(mbLeft, 265, 245)}),
                  {{25, 24}, {26, 25}},
                  0},
        TSequence{"LineAcrossMarkedCellsKeepsThem",
                  Join({Click(mbLeft, 5, 495), Click(mbLeft, 5, 495), Click(mbLeft, 5, 495),
                        Click(mbLeft, 35, 495)}),
                  Row(0, 3, 0), 0},
        TSequence{"RightAndMiddleCountTheSame",
                  Join({Click(mbRight, 25, 495), Click(mbMiddle, 75, 475)}),
                  {{2, 0}, {7, 2}, {3, 0}, {4, 1}, {5, 1}, {6, 2}},
                  0},
        TSequence{"ModifiersCountTheSame",
                  Join({Click(mbLeft, 25, 495, {ssShift}), Click(mbRight, 75, 475, {ssCtrl}),
                        Click(mbMiddle, 495, 5, {ssAlt})}),
                  {{2, 0}, {7, 2}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {49, 49}},
                  1},
        TSequence{
            "DoubleClickAwaitingStartIsAWholePair", DoubleClick(mbLeft, 255, 255), {{25, 24}}, 0},
        TSequence{"DoubleClickAwaitingEndEndsAndStarts",
                  Join({Click(mbLeft, 5, 245), DoubleClick(mbRight, 45, 245)}), Row(0, 4, 25), 1},
        TSequence{"LeftCaptureDeliversAnotherButtonOffTheImage",
                  {Down(mbLeft, LeftHeld, 405, 255), Down(mbRight, BothHeld, 605, 255),
                   Up(mbRight, LeftHeld, 605, 255), Up(mbLeft, {}, 605, 255)},
                  Row(40, 49, 24),
                  0},
        TSequence{"LeftCaptureDeliversAboveAndLeftOfTheWindow",
                  {Down(mbLeft, LeftHeld, 25, 25), Down(mbMiddle, {ssLeft, ssMiddle}, -95, -95)},
                  {{2, 47}, {1, 48}, {0, 49}},
                  0},
        TSequence{"RightHeldThenLeftOffTheImageDoesNothing",
                  {Down(mbRight, RightHeld, 405, 255), Down(mbLeft, BothHeld, 605, 255),
                   Up(mbLeft, RightHeld, 605, 255), Up(mbRight, {}, 605, 255)},
                  {{40, 24}},
                  1},
        TSequence{
            "PressBesideTheImageDoesNothing",
            Join({Click(mbLeft, -11, -11), Click(mbRight, 505, 100), Click(mbLeft, 100, 510)}),
            {},
            0},
        TSequence{"LeftHeldBesideTheImageKeepsOtherPressesOff",
                  {Down(mbLeft, LeftHeld, -11, 100), Down(mbRight, BothHeld, 100, 100)},
                  {},
                  0},
        TSequence{"CaptureEndsWithTheLeftRelease",
                  Join({Click(mbLeft, 405, 255), Click(mbRight, 605, 255)}),
                  {{40, 24}},
                  1},
        TSequence{"CaptureWithoutTheLeftHeldIsStale",
                  {Down(mbLeft, LeftHeld, 405, 255), Down(mbRight, RightHeld, 605, 255)},
                  {{40, 24}},
                  1}),
    [](const testing::TestParamInfo<TSequence>& p) { return p.param.Name; });

// Every shared press script, played through the library as a window system would deliver it,
// with no window: the cells, the press phase, one repaint asked for each press the image was
// given, and the picture on the screen, face and all.
class ScriptedThroughTheLibrary : public testing::TestWithParam<TScript> {
 protected:
  void TearDown() override { Form1 = nullptr; }
};

TEST_P(ScriptedThroughTheLibrary, ShowsExactlyTheExpectedCells) {
  const TScript& script = GetParam();
  TApplication app;
  auto system = std::make_unique<TNullWindowSystem>();
  TNullWindowSystem& windows = *system;
  app.SetWindowSystem(std::move(system));
  app.CreateForm(Form1);
  Form1->Show();
  TNullFormPeer& peer = *windows.Peer();
  int presses = 0;
  Form1->Image1->OnMouseDown = [&, handler = Form1->Image1->OnMouseDown](
                                   TObject* Sender, TMouseButton Button, TShiftState Shift,
                                   std::int32_t X, std::int32_t Y) {
    ++presses;
    handler(Sender, Button, Shift, X, Y);
  };
  const int before = peer.Invalidations();

  Play(peer, script.Steps, {ImageLeft, ImageTop});

  EXPECT_EQ(MarkedCells(*Raster), script.Marked);
  EXPECT_EQ(ClickCount, script.Open ? 1 : 0);
  if (script.Open) {
    EXPECT_EQ(StartCell, *script.Open);
  }
  EXPECT_EQ(peer.Invalidations() - before, presses);
  const std::vector<std::uint32_t> picture = GridPicture(script.Marked);
  const std::uint32_t face = TNullWindowSystem::ButtonFace;
  int wrong = 0;
  for (std::int32_t y = 0; y < peer.ScreenHeight(); ++y)
    for (std::int32_t x = 0; x < peer.ScreenWidth(); ++x) {
      const bool onImage =
          x >= ImageLeft && x < ImageLeft + 500 && y >= ImageTop && y < ImageTop + 500;
      const std::uint32_t expected =
          onImage ? picture[static_cast<std::size_t>((y - ImageTop) * 500 + x - ImageLeft)] : face;
      if (peer.Shown(x, y) != expected) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptedThroughTheLibrary, testing::ValuesIn(ScriptedCases()),
                         [](const testing::TestParamInfo<TScript>& p) { return p.param.Name; });

// Below one device pixel per logical pixel, as on a small viewport or at a browser's 80 %, the
// grid keeps every line of its outlines, one device pixel at least, across and down, and a press
// on any light device pixel of a cell marks that cell and no other. Where the lines lie comes
// from the harness's own copy of the rule.
class Unit1BelowOneTest : public testing::TestWithParam<std::pair<double, TRect>> {
 protected:
  void TearDown() override { Form1 = nullptr; }
};

TEST_P(Unit1BelowOneTest, EveryLineShowsAndLightPixelsPressTheirCell) {
  const auto [ratio, workArea] = GetParam();
  TApplication app;
  auto system = std::make_unique<TNullWindowSystem>(TWindowUnits::Logical, ratio, workArea);
  TNullWindowSystem& windows = *system;
  app.SetWindowSystem(std::move(system));
  app.CreateForm(Form1);
  Form1->Show();
  TNullFormPeer& peer = *windows.Peer();
  const double working = Form1->Geometry().Ratio();
  ASSERT_LT(working, 1);
  const auto device = [&](int ImagePixel) {
    return CoveringPixel(ImageLeft + ImagePixel, working);
  };
  for (int cell = 0; cell < 50; ++cell)
    for (const int line : {10 * cell, 10 * cell + 9})
      for (int along = device(0); along <= device(499); ++along) {
        ASSERT_EQ(peer.Shown(device(line), along), clBlack)
            << "column " << line << " at " << working;
        ASSERT_EQ(peer.Shown(along, device(line)), clBlack) << "row " << line << " at " << working;
      }
  // The light device pixels of some cells, each pressed twice so that each pair starts and ends
  // in one cell.
  const TCellSet cells{{0, 0}, {49, 49}, {0, 49}, {49, 0}, {25, 24}, {7, 31}, {38, 12}};
  std::vector<std::pair<std::int32_t, std::int32_t>> light;
  for (const auto& [column, row] : cells) {
    const int left = 10 * column, top = 10 * (49 - row);
    for (int y = device(top); y <= device(top + 9); ++y)
      for (int x = device(left); x <= device(left + 9); ++x)
        if (peer.Shown(x, y) == clWhite) light.emplace_back(x, y);
  }
  ASSERT_FALSE(light.empty());
  for (const auto& [x, y] : light)
    for (int twice = 0; twice < 2; ++twice) {
      peer.Press(mbRight, {ssRight}, (x + 0.5) / ratio, (y + 0.5) / ratio);
      peer.Release(mbRight, {}, (x + 0.5) / ratio, (y + 0.5) / ratio);
    }
  EXPECT_EQ(MarkedCells(*Raster), cells);
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, Unit1BelowOneTest,
    testing::Values(std::pair{0.5, TRect{0, 0, 4000, 4000}},
                    // A browser's 80 %, as its float says it.
                    std::pair{double{0.8f}, TRect{0, 0, 4000, 4000}},
                    std::pair{179.0 / 250, TRect{0, 0, 4000, 4000}},
                    // A 400 x 300 viewport at 1, where the height decides the fit.
                    std::pair{1.0, TRect{0, 0, 400, 300}}, std::pair{2.0, TRect{0, 0, 200, 150}}));

}  // namespace
