// The form as every window system sees it, through a window system with no windows: where a
// press goes, when the capture is taken and given up, what reaches the window when a setting
// changes, and how the client area is composed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Forms.h"
#include "tests/support/NullWindowSystem.h"

namespace {

constexpr TColor Face = static_cast<TColor>(0x3366CC);
constexpr TColor Picture = static_cast<TColor>(0xCC9900);

struct TDelivered {
  TMouseButton Button;
  std::int32_t X, Y;
  friend bool operator==(const TDelivered&, const TDelivered&) = default;
};

void PrintTo(const TDelivered& D, std::ostream* Out) {
  *Out << "button " << int{D.Button} << " at (" << D.X << ", " << D.Y << ")";
}

// A 300 x 200 form with a 100 x 80 image at (16, 16) of its client area, shown.
class FormTest : public testing::Test {
 protected:
  void SetUp() override {
    auto system = std::make_unique<TNullWindowSystem>();
    System = system.get();
    App.SetWindowSystem(std::move(system));
    App.CreateForm(Form);
    Form->SetWidth(300);
    Form->SetHeight(200);
    Form->SetColor(Face);
    Image = &static_cast<TImage&>(Form->InsertComponent(std::make_unique<TImage>(Form)));
    Form->InsertControl(*Image);
    Image->SetLeft(16);
    Image->SetTop(16);
    Image->SetWidth(100);
    Image->SetHeight(80);
    Image->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, std::int32_t X,
                                std::int32_t Y) {
      Delivered.push_back({Button, X, Y});
      Image->Canvas().Brush.Color = clWhite;
      Image->Canvas().Rectangle(X, Y, X + 2, Y + 2);
    };
    Image->Canvas().Pen.Style = psClear;
    Image->Canvas().Brush.Color = Picture;
    Image->Canvas().Rectangle(0, 0, 100, 80);
    Form->Show();
    Peer = System->Peer();
    ASSERT_NE(Peer, nullptr);
  }

  // What the screen shows at a client position.
  std::uint32_t Shown(std::int32_t X, std::int32_t Y) const { return Peer->Shown(X, Y); }

  TApplication App;
  TNullWindowSystem* System = nullptr;
  TForm* Form = nullptr;
  TImage* Image = nullptr;
  TNullFormPeer* Peer = nullptr;
  std::vector<TDelivered> Delivered;
};

TEST_F(FormTest, ALeftPressTakesTheCaptureUntilItsRelease) {
  Peer->Press(mbLeft, {ssLeft}, 20, 30);
  EXPECT_EQ(Peer->CapturesTaken(), 1);
  EXPECT_TRUE(Peer->Captured());
  // Off the image, and off the window above and to the left of it.
  Peer->Press(mbRight, {ssLeft, ssRight}, 250, 150);
  Peer->Release(mbRight, {ssLeft}, 250, 150);
  Peer->Press(mbMiddle, {ssLeft, ssMiddle}, -40, -7);
  Peer->Release(mbMiddle, {ssLeft}, -40, -7);
  Peer->Release(mbLeft, {}, -40, -7);
  EXPECT_EQ(Peer->CapturesReleased(), 1);
  EXPECT_FALSE(Peer->Captured());
  Peer->Press(mbRight, {ssRight}, 250, 150);
  EXPECT_EQ(Delivered,
            (std::vector<TDelivered>{{mbLeft, 4, 14}, {mbRight, 234, 134}, {mbMiddle, -56, -23}}));
}

TEST_F(FormTest, PressesOfOtherButtonsTakeNoCapture) {
  Peer->Press(mbRight, {ssRight}, 20, 30);
  Peer->Press(mbMiddle, {ssRight, ssMiddle}, 250, 150);
  EXPECT_EQ(Peer->CapturesTaken(), 0);
  EXPECT_EQ(Delivered, (std::vector<TDelivered>{{mbRight, 4, 14}}));
}

TEST_F(FormTest, ALostCaptureEndsIt) {
  Peer->Press(mbLeft, {ssLeft}, 20, 30);
  Peer->LoseCapture();
  // The left button is still held, but a press beside the image is no longer the image's; one
  // over it still is. What the window system took away is not given back again.
  Peer->Press(mbRight, {ssLeft, ssRight}, 250, 150);
  Peer->Press(mbMiddle, {ssLeft, ssRight, ssMiddle}, 60, 60);
  Peer->Release(mbLeft, {ssRight, ssMiddle}, 60, 60);
  EXPECT_EQ(Peer->CapturesReleased(), 0);
  EXPECT_EQ(Delivered, (std::vector<TDelivered>{{mbLeft, 4, 14}, {mbMiddle, 44, 44}}));
}

// A window system may report the end of every capture, those the form released itself and
// none at all among them: only a capture the form still holds ends.
TEST_F(FormTest, ALossWhileNoCaptureIsHeldChangesNothing) {
  Peer->LoseCapture();
  Peer->Press(mbLeft, {ssLeft}, 20, 30);
  Peer->Release(mbLeft, {}, 20, 30);
  Peer->LoseCapture();
  Peer->Press(mbLeft, {ssLeft}, 30, 30);
  Peer->Press(mbRight, {ssLeft, ssRight}, 250, 150);
  EXPECT_EQ(Peer->CapturesTaken(), 2);
  EXPECT_EQ(Peer->CapturesReleased(), 1);
  EXPECT_EQ(Delivered,
            (std::vector<TDelivered>{{mbLeft, 4, 14}, {mbLeft, 14, 14}, {mbRight, 234, 134}}));
}

// A left release that never arrived leaves no capture behind: the next left press, beside the
// image, is the form's, and so is what the left button held there brings.
TEST_F(FormTest, ALeftPressAfterAMissingReleaseGoesWhereThePointerIs) {
  Peer->Press(mbLeft, {ssLeft}, 20, 30);
  Peer->Press(mbLeft, {ssLeft}, 250, 150);
  Peer->Press(mbRight, {ssLeft, ssRight}, 60, 60);
  Peer->Release(mbRight, {ssLeft}, 60, 60);
  Peer->Release(mbLeft, {}, 60, 60);
  // A left press over the image, again with its release missing, and one more over it.
  Peer->Press(mbLeft, {ssLeft}, 30, 30);
  Peer->Press(mbLeft, {ssLeft}, 40, 40);
  EXPECT_EQ(Delivered,
            (std::vector<TDelivered>{{mbLeft, 4, 14}, {mbLeft, 14, 14}, {mbLeft, 24, 24}}));
  EXPECT_TRUE(Peer->Captured());
}

TEST_F(FormTest, OnlyABoundsChangeMovesTheWindow) {
  struct Case {
    const char* Name;
    std::function<void(TForm&)> Change;
    int Bounds, Settings;
    bool RepaintsAll;
  };
  for (const Case& c : {
           Case{"caption", [](TForm& F) { F.SetCaption("Other"); }, 0, 1, false},
           Case{"colour", [](TForm& F) { F.SetColor(clWhite); }, 0, 1, true},
           Case{"left", [](TForm& F) { F.SetLeft(40); }, 1, 0, false},
           Case{"top", [](TForm& F) { F.SetTop(40); }, 1, 0, false},
           Case{"width", [](TForm& F) { F.SetWidth(400); }, 1, 0, false},
           Case{"height", [](TForm& F) { F.SetHeight(300); }, 1, 0, false},
       }) {
    const int bounds = Peer->BoundsApplied(), settings = Peer->SettingsApplied(),
              invalidations = Peer->Invalidations();
    c.Change(*Form);
    EXPECT_EQ(Peer->BoundsApplied() - bounds, c.Bounds) << c.Name;
    EXPECT_EQ(Peer->SettingsApplied() - settings, c.Settings) << c.Name;
    EXPECT_EQ(Peer->Invalidations() - invalidations, c.RepaintsAll ? 1 : 0) << c.Name;
  }
  Peer->Expose();
  EXPECT_EQ(Shown(0, 0), clWhite);
}

TEST_F(FormTest, TheClientAreaShowsTheImageOnTheFace) {
  EXPECT_EQ(Shown(16, 16), Picture);
  EXPECT_EQ(Shown(115, 95), Picture);
  for (const auto& [x, y] : {std::pair{15, 16}, {16, 15}, {116, 50}, {50, 96}, {299, 199}, {0, 0}})
    EXPECT_EQ(Shown(x, y), Face) << x << ", " << y;
  // Grown past its bitmap, the image shows the face where the bitmap has no pixels.
  Image->SetWidth(150);
  Peer->Expose();
  EXPECT_EQ(Shown(115, 50), Picture);
  EXPECT_EQ(Shown(116, 50), Face);
  EXPECT_EQ(Shown(165, 50), Face);
}

// Every device pixel of the client area is shown once on a repaint of it: the controls' part
// from the picture, the rest in the face's colour.
TEST_F(FormTest, ARepaintShowsEachDevicePixelOnce) {
  for (const bool doubleBuffered : {false, true}) {
    Form->SetDoubleBuffered(doubleBuffered);
    Peer->Expose();
    std::vector<int> times(300 * 200);
    for (const TShowCall& call : Peer->LastPaint()) {
      EXPECT_TRUE(call.Source == nullptr || call.Source == Form->Picture().Pixels);
      if (call.Source) {
        EXPECT_EQ(Intersect(call.Area, call.PictureBounds), call.Area);
      }
      for (std::int32_t y = call.Area.Top; y < call.Area.Bottom; ++y)
        for (std::int32_t x = call.Area.Left; x < call.Area.Right; ++x)
          ++times[static_cast<std::size_t>(y * 300 + x)];
    }
    EXPECT_EQ(std::count(times.begin(), times.end(), 1), 300 * 200) << doubleBuffered;
    EXPECT_EQ(Shown(16, 16), Picture) << doubleBuffered;
    EXPECT_EQ(Shown(15, 15), Face) << doubleBuffered;
    // A press repaints the image alone, from the picture.
    Peer->Press(mbRight, {ssRight}, 50, 50);
    ASSERT_EQ(Peer->LastPaint().size(), 1u) << doubleBuffered;
    EXPECT_EQ(Peer->LastPaint()[0].Area, (TRect{16, 16, 116, 96})) << doubleBuffered;
    EXPECT_EQ(Shown(50, 50), clWhite) << doubleBuffered;
  }
  // The picture holds the image's pixels, not the client area's.
  EXPECT_EQ(Form->Picture().Bounds(), (TRect{16, 16, 116, 96}));
}

// A window that keeps its pixels is shown only those a press changed, though the form was
// asked to show the whole image again.
TEST_F(FormTest, AWindowThatKeepsItsPixelsIsShownOnlyWhatChanged) {
  Form->SetDoubleBuffered(true);
  Peer->SetKeepsPixels(true);
  Peer->Press(mbRight, {ssRight}, 50, 50);
  ASSERT_EQ(Peer->LastPaint().size(), 1u);
  EXPECT_EQ(Peer->LastPaint()[0].Area, (TRect{50, 50, 52, 52}));
  EXPECT_EQ(Shown(50, 50), clWhite);
  EXPECT_EQ(Shown(52, 52), Picture);
  // The same rectangle drawn again changes nothing, and nothing is shown on the repaint that
  // follows the next input, a press beside the window.
  Image->Canvas().Rectangle(34, 34, 36, 36);
  Peer->Expose();
  Image->Canvas().Rectangle(34, 34, 36, 36);
  Peer->Press(mbLeft, {ssLeft}, 800, 800);
  EXPECT_TRUE(Peer->LastPaint().empty());
}

TEST_F(FormTest, EachDrawingOnTheImageAsksForOneRepaint) {
  const int before = Peer->Invalidations();
  Peer->Press(mbLeft, {ssLeft}, 50, 50);
  Peer->Press(mbRight, {ssLeft, ssRight}, 60, 60);
  EXPECT_EQ(Peer->Invalidations() - before, 2);
  // Drawn twice before the window read the pixels: still one repaint.
  Image->Canvas().Rectangle(0, 0, 4, 4);
  Image->Canvas().Rectangle(4, 4, 8, 8);
  EXPECT_EQ(Peer->Invalidations() - before, 3);
}

TEST_F(FormTest, ANewDeviceRatioRepaintsTheWholeClientArea) {
  const int before = Peer->Invalidations();
  Peer->ChangeRatio(2);
  EXPECT_EQ(Peer->Invalidations() - before, 1);
  EXPECT_EQ(Form->DeviceRatio(), 2);
  ASSERT_FALSE(Peer->LastPaint().empty());
  Peer->ChangeRatio(2);
  EXPECT_EQ(Peer->Invalidations() - before, 1);
}

TEST_F(FormTest, TheFaceTakesTheWindowSystemsColour) {
  Form->SetColor(clBtnFace);
  Peer->Expose();
  EXPECT_EQ(Shown(0, 0), TNullWindowSystem::ButtonFace);
  EXPECT_EQ(Shown(16, 16), Picture);
  // The system's colours change while the window is open: the face follows.
  System->ChangeButtonFace(static_cast<TColor>(0x123456));
  EXPECT_EQ(Shown(0, 0), 0x123456u);
  EXPECT_EQ(Shown(16, 16), Picture);
}

TEST_F(FormTest, ClosingTheMainFormsWindowEndsTheLoop) {
  EXPECT_FALSE(System->Ended());
  Peer->Close();
  EXPECT_EQ(System->Ended(), 0);
  App.Run();
  EXPECT_EQ(App.ExitCode(), 0);
}

// Where the window system's host runs the loop, as a browser does, Run returns at once and the
// program's end leaves the forms up: the host's later events still reach them and paint.
TEST_F(FormTest, ALoopTheHostRunsOutlivesRunAndFinish) {
  System->SetHostRunsLoop();
  App.Run();
  App.Finish();
  ASSERT_EQ(App.MainForm(), Form);
  Peer->Press(mbLeft, {ssLeft}, 40, 50);
  EXPECT_EQ(Delivered, (std::vector<TDelivered>{{mbLeft, 24, 34}}));
  Peer->Expose();
  EXPECT_EQ(Shown(40, 50), 0xFFFFFFu);
  EXPECT_EQ(Shown(20, 20), Picture);
  EXPECT_FALSE(System->Ended());
}

// An exception from a handler cannot travel into a window system's code: on every window
// system it is told once, ends the loop with a failure, and nothing more is handled.
TEST_F(FormTest, AHandlerThatThrowsEndsTheLoopWithAFailure) {
  App.SetTitle("rasterline");
  int presses = 0;
  Image->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
    ++presses;
    throw std::runtime_error("the handler failed");
  };
  testing::internal::CaptureStderr();
  Peer->Press(mbRight, {ssRight}, 50, 50);
  Peer->Press(mbRight, {ssRight}, 60, 60);
  Peer->Expose();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "rasterline: the handler failed\n");
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(App.Failed());
  EXPECT_EQ(System->Ended(), EXIT_FAILURE);
  App.Run();
  EXPECT_EQ(App.ExitCode(), EXIT_FAILURE);
}

// A window's life after it is first shown: the user's and the window system's decisions stand.
// A 535 x 559 form with a 500 x 500 image at (16, 16), on a window system whose features a case
// chooses.
class FormLifeTest : public testing::Test {
 protected:
  void Start(TWindowSystemFeatures Features, double Ratio = 1,
             std::optional<TRect> WorkArea = TRect{0, 0, 1600, 1200}, TRect Frame = {}) {
    auto system = std::make_unique<TNullWindowSystem>(Features.Units, Ratio, WorkArea, Frame);
    system->SetFeatures(Features);
    System = system.get();
    App.SetWindowSystem(std::move(system));
    App.CreateForm(Form);
    Form->SetLeft(192);
    Form->SetTop(112);
    Form->SetWidth(535);
    Form->SetHeight(559);
    Form->SetColor(Face);
    Form->SetDoubleBuffered(true);
    Image = &static_cast<TImage&>(Form->InsertComponent(std::make_unique<TImage>(Form)));
    Form->InsertControl(*Image);
    Image->SetLeft(16);
    Image->SetTop(16);
    Image->SetWidth(500);
    Image->SetHeight(500);
    Image->Canvas().Pen.Style = psClear;
    Image->Canvas().Brush.Color = Picture;
    Image->Canvas().Rectangle(0, 0, 500, 500);
    Image->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, std::int32_t X,
                                std::int32_t Y) {
      Pressed.push_back({X, Y});
    };
    Form->Show();
    Peer = System->Peer();
  }

  static TWindowSystemFeatures Logical(bool FollowsRatio) {
    TWindowSystemFeatures features;
    features.FollowsRatio = FollowsRatio;
    return features;
  }

  // Every device pixel of the screen is the image's block at the form's ratio where it lies,
  // and the face elsewhere: none is left unpainted.
  void ExpectImageOnFace(const char* When) {
    const TDeviceGeometry& g = Form->Geometry();
    ASSERT_GT(Peer->ScreenWidth(), 0) << When;
    int wrong = 0;
    for (std::int32_t y = 0; y < Peer->ScreenHeight(); ++y)
      for (std::int32_t x = 0; x < Peer->ScreenWidth(); ++x) {
        const bool image = x >= g.Edge(16) && x < g.Edge(516) && y >= g.Edge(16) && y < g.Edge(516);
        if (Peer->Shown(x, y) != static_cast<std::uint32_t>(image ? Picture : Face)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << When;
  }

  TApplication App;
  TNullWindowSystem* System = nullptr;
  TForm* Form = nullptr;
  TImage* Image = nullptr;
  TNullFormPeer* Peer = nullptr;
  std::vector<TPoint> Pressed;
};

TEST_F(FormLifeTest, MovesResizesAndMaximizeStandAsTheUserMadeThem) {
  Start(Logical(true));
  EXPECT_EQ(Peer->Position(), (TPoint{192, 112}));
  const int applied = Peer->BoundsApplied();
  struct Step {
    const char* What;
    std::function<void()> Make;
    double Width, Height;
  };
  for (const Step& step : {
           Step{"moved", [&] { Peer->Move(400, 300); }, 535, 559},
           Step{"larger", [&] { Peer->Resize(900, 800); }, 900, 800},
           Step{"smaller than the image", [&] { Peer->Resize(200, 150); }, 200, 150},
           Step{"maximized", [&] { Peer->ChangeState(TWindowState::Maximized, 1600, 1170); }, 1600,
                1170},
           Step{"restored", [&] { Peer->ChangeState(TWindowState::Normal, 535, 559); }, 535, 559},
       }) {
    step.Make();
    EXPECT_EQ(Peer->BoundsApplied(), applied) << step.What << ": the form moved the window";
    EXPECT_EQ(Peer->WindowWidth(), step.Width) << step.What;
    EXPECT_EQ(Form->ClientWidth(), step.Width) << step.What;
    Peer->Expose();
    ExpectImageOnFace(step.What);
    Pressed.clear();
    Peer->Press(mbRight, {ssRight}, 20, 30);
    EXPECT_EQ(Pressed, (std::vector<TPoint>{{4, 14}})) << step.What;
  }
  EXPECT_EQ(Peer->Position(), (TPoint{400, 300}));
}

// A window manager frames the window just after it is shown: the window is placed once more, so
// that its outer bounds are the design's. A frame it changes later, as when it maximizes the
// window, moves nothing.
TEST_F(FormLifeTest, TheFirstFrameToldPlacesTheWindowAgainAndNoLaterOne) {
  Start(Logical(true));
  EXPECT_EQ(Peer->Placement().ClientWidth, 535);
  Peer->ChangeFrame({1, 20, 1, 1});
  EXPECT_EQ(Peer->Placement().ClientWidth, 533);
  EXPECT_EQ(Peer->Placement().ClientHeight, 538);
  EXPECT_EQ(Peer->Position(), (TPoint{192, 112}));
  const int applied = Peer->BoundsApplied();
  Peer->Resize(700, 600);
  Peer->ChangeFrame({0, 20, 0, 0});
  Peer->ChangeFrame({4, 24, 4, 4});
  EXPECT_EQ(Peer->BoundsApplied(), applied);
  EXPECT_EQ(Peer->WindowWidth(), 700);
}

// A window system that keeps a window's device pixels when its ratio changes, as X11 does, is
// asked for the size that shows as much as before, and the window stays where it is; one that
// keeps its logical size is asked nothing. Either way the screen shows the image at the new
// ratio, every device pixel of it.
TEST_F(FormLifeTest, AMoveToAScreenOfAnotherRatioKeepsWhatTheWindowShows) {
  for (const bool follows : {false, true})
    for (const double ratio : {2.0, 1.5, 1.1, 1.3}) {
      Start(Logical(follows));
      Peer->Move(300, 200);
      Peer->Resize(535, 600);
      const int applied = Peer->BoundsApplied();
      Peer->ChangeRatio(ratio);
      EXPECT_EQ(Peer->BoundsApplied() - applied, follows ? 0 : 1) << follows << " at " << ratio;
      if (!follows) {
        EXPECT_FALSE(Peer->Placement().Moves);
      }
      EXPECT_EQ(Peer->Position(), (TPoint{300, 200}));
      EXPECT_EQ(Peer->WindowWidth(), 535) << follows << " at " << ratio;
      EXPECT_EQ(Peer->WindowHeight(), 600) << follows << " at " << ratio;
      EXPECT_EQ(Form->Geometry().Ratio(), ratio);
      ExpectImageOnFace("after the move");
      Pressed.clear();
      Peer->Press(mbRight, {ssRight}, 515.9, 515.9);
      EXPECT_EQ(Pressed, (std::vector<TPoint>{{499, 499}})) << follows << " at " << ratio;
      // And back, by way of another ratio: the window is as large as it was.
      Peer->ChangeRatio(1.5);
      Peer->ChangeRatio(1);
      EXPECT_EQ(Peer->WindowWidth(), 535);
      EXPECT_EQ(Peer->WindowHeight(), 600);
      ExpectImageOnFace("back");
      App.Finish();
      Form = nullptr;
    }
}

// Maximized, a window is the window system's to size: a new ratio asks for nothing.
TEST_F(FormLifeTest, AMaximizedWindowIsAskedForNothingOnANewRatio) {
  Start(Logical(false));
  Peer->ChangeState(TWindowState::Maximized, 1600, 1170);
  const int applied = Peer->BoundsApplied();
  Peer->ChangeRatio(2);
  EXPECT_EQ(Peer->BoundsApplied(), applied);
  ExpectImageOnFace("maximized at 2");
}

// Where the window would not fit its screen at the new ratio, as a suggested rectangle at 3 on
// a small monitor, it gets the design's size at the ratio the form can work at there, moved into
// the work area.
TEST_F(FormLifeTest, AWindowThatWouldNotFitAtTheNewRatioIsMovedIntoTheWorkArea) {
  TWindowSystemFeatures device;
  device.Units = TWindowUnits::Device;
  Start(device, 1, TRect{0, 0, 1366, 728}, {8, 31, 8, 8});
  Peer->Move(400, 100);
  Peer->ChangeRatio(3);
  const TRect area{0, 0, 1366, 728};
  const TRect outer = TRect::FromBounds(Peer->Position().X, Peer->Position().Y,
                                        static_cast<std::int32_t>(Peer->WindowWidth()) + 16,
                                        static_cast<std::int32_t>(Peer->WindowHeight()) + 39);
  EXPECT_EQ(Intersect(outer, area), outer);
  EXPECT_LT(Form->Geometry().Ratio(), 3);
  ExpectImageOnFace("fitted at 3");
}

// What a window system reports is checked where it enters: nothing it says makes the form
// divide by nothing, allocate without bound or paint outside the screen.
TEST_F(FormLifeTest, ReportsOutOfRangeAreHeldToWhatAScreenCanBe) {
  Start(Logical(true));
  const double nan = std::numeric_limits<double>::quiet_NaN(),
               infinity = std::numeric_limits<double>::infinity();
  for (const double ratio : {0.0, -1.0, nan, infinity, 1e300, 1e-300}) {
    Form->ScreenChanged({ratio, TRect{5, 5, -5, -5}, {-1, 1 << 30, INT32_MIN, INT32_MAX}});
    EXPECT_GE(Form->Geometry().Ratio(), TDeviceGeometry::MinRatio);
    EXPECT_LE(Form->Geometry().Ratio(), TDeviceGeometry::MaxRatio);
  }
  for (const double length : {-1.0, nan, infinity, 0x1p31, 1e300}) {
    Form->WindowChanged({TPoint{INT32_MIN, INT32_MAX}, length, length, INT32_MAX, -5,
                         static_cast<TWindowState>(200)});
    EXPECT_GE(Form->ClientWidth(), 0);
    EXPECT_LE(Form->DeviceClient().Right, 8192);
    EXPECT_LE(static_cast<std::int64_t>(Form->Picture().Width) * Form->Picture().Height,
              std::int64_t{32000} * 32000);
  }
  Form->ScreenChanged({1, TRect{0, 0, 1600, 1200}, {}});
  Form->WindowChanged({TPoint{0, 0}, 535, 559, 0, 0, TWindowState::Normal});
  Peer->Expose();
  Pressed.clear();
  Peer->Press(mbRight, {ssRight}, nan, infinity);
  Peer->Press(mbRight, {ssRight}, 20, 30);
  EXPECT_EQ(Pressed, (std::vector<TPoint>{{4, 14}}));
}

// The picture holds the image's device pixels, not the client area's, and follows the window:
// a client area that cuts the image off shrinks it, and the memory goes with it.
TEST_F(FormLifeTest, ThePictureIsNoLargerThanThePartOfTheImageThatShows) {
  Start(Logical(true), 2);
  EXPECT_EQ(Form->Picture().Bounds(), (TRect{32, 32, 1032, 1032}));
  Peer->Resize(100, 80);
  EXPECT_EQ(Form->Picture().Bounds(), (TRect{32, 32, 200, 160}));
  Peer->Resize(3000, 2000);
  EXPECT_EQ(Form->Picture().Bounds(), (TRect{32, 32, 1032, 1032}));
  ExpectImageOnFace("a large window");
}

// Every device pixel of the client area is painted at every ratio from 0.5 to 3, in either kind
// of units, whether or not the window system tells the device size of a client area it rounds
// to the nearest device pixel.
TEST(FormRatios, EveryDevicePixelOfTheClientAreaIsPainted) {
  for (const bool told : {true, false})
    for (const TWindowUnits units : {TWindowUnits::Device, TWindowUnits::Logical})
      for (int step = 0; step <= 50; ++step) {
        const double ratio = 0.5 + 0.05 * step;
        TApplication app;
        auto system = std::make_unique<TNullWindowSystem>(units, ratio);
        TNullWindowSystem* nullSystem = system.get();
        app.SetWindowSystem(std::move(system));
        TForm* form = nullptr;
        app.CreateForm(form);
        form->SetWidth(535);
        form->SetHeight(559);
        form->SetColor(Face);
        form->SetDoubleBuffered(true);
        auto& image = static_cast<TImage&>(form->InsertComponent(std::make_unique<TImage>(form)));
        form->InsertControl(image);
        image.SetLeft(16);
        image.SetTop(16);
        image.SetWidth(500);
        image.SetHeight(500);
        image.Canvas().Rectangle(0, 0, 500, 500);
        form->Show();
        TNullFormPeer& peer = *nullSystem->Peer();
        peer.SetTellsDeviceSize(told);
        peer.Resize(535.4, 559.6);
        int unpainted = 0;
        for (std::int32_t y = 0; y < peer.ScreenHeight(); ++y)
          for (std::int32_t x = 0; x < peer.ScreenWidth(); ++x)
            if (!peer.Painted(x, y)) ++unpainted;
        EXPECT_EQ(unpainted, 0) << ratio << (units == TWindowUnits::Device ? " device" : " logical")
                                << (told ? ", told" : "");
      }
}

// The one rule, as every window system sees it: a press anywhere on a device pixel reaches the
// control with the logical pixel that the composed picture shows on that device pixel. Each
// pixel of the image has a colour of its own, so the screen says which one it shows.
class FormAtARatioTest : public testing::TestWithParam<std::tuple<double, TWindowUnits>> {
 protected:
  static constexpr std::uint32_t Tagged = 0x800000;

  void SetUp() override {
    const auto [ratio, units] = GetParam();
    Ratio = ratio;
    Units = units;
    auto system = std::make_unique<TNullWindowSystem>(units, ratio);
    System = system.get();
    App.SetWindowSystem(std::move(system));
    App.CreateForm(Form);
    Form->SetWidth(300);
    Form->SetHeight(200);
    Form->SetColor(Face);
    Image = &static_cast<TImage&>(Form->InsertComponent(std::make_unique<TImage>(Form)));
    Form->InsertControl(*Image);
    Image->SetLeft(16);
    Image->SetTop(16);
    Image->SetWidth(100);
    Image->SetHeight(80);
    TCanvas& canvas = Image->Canvas();
    canvas.Pen.Style = psClear;
    for (std::int32_t y = 0; y < 80; ++y)
      for (std::int32_t x = 0; x < 100; ++x) {
        canvas.Brush.Color = static_cast<TColor>(Tagged | static_cast<std::uint32_t>(y << 8 | x));
        canvas.Rectangle(x, y, x + 1, y + 1);
      }
    Image->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, std::int32_t X,
                                std::int32_t Y) {
      Delivered.push_back({X, Y});
    };
    Form->Show();
    Peer = System->Peer();
    ASSERT_NE(Peer, nullptr);
  }

  // A device position in the window's units.
  double InUnits(double Device) const {
    return Units == TWindowUnits::Device ? Device : Device / Ratio;
  }

  // Presses on the device pixel (X, Y) at its first and last sub-pixel positions, and checks
  // what each delivered against what the pixel shows.
  void ExpectPressLandsOnWhatIsShown(std::int32_t X, std::int32_t Y) {
    const std::uint32_t shown = Peer->Shown(X, Y);
    for (const double at : {0.0, 1 - 1.0 / 256}) {
      Delivered.clear();
      Peer->Press(mbRight, {ssRight}, InUnits(X + at), InUnits(Y + at));
      Peer->Release(mbRight, {}, InUnits(X + at), InUnits(Y + at));
      if (shown == Face) {
        EXPECT_TRUE(Delivered.empty()) << X << ", " << Y << " + " << at;
      } else {
        ASSERT_EQ(shown & 0xFF0000u, Tagged) << X << ", " << Y;
        EXPECT_EQ(Delivered, (std::vector<TPoint>{{static_cast<std::int32_t>(shown & 0xFF),
                                                   static_cast<std::int32_t>(shown >> 8 & 0xFF)}}))
            << X << ", " << Y << " + " << at;
      }
    }
  }

  double Ratio = 1;
  TWindowUnits Units = TWindowUnits::Device;
  TApplication App;
  TNullWindowSystem* System = nullptr;
  TForm* Form = nullptr;
  TImage* Image = nullptr;
  TNullFormPeer* Peer = nullptr;
  std::vector<TPoint> Delivered;
};

TEST_P(FormAtARatioTest, APressLandsOnThePixelShownUnderIt) {
  // One row and one column through the image, across the whole client area.
  const std::int32_t row = Form->Geometry().Edge(16 + 37), column = Form->Geometry().Edge(16 + 53);
  ASSERT_GT(Peer->ScreenWidth(), Form->Geometry().Edge(116));
  for (std::int32_t x = 0; x < Peer->ScreenWidth(); ++x) ExpectPressLandsOnWhatIsShown(x, row);
  for (std::int32_t y = 0; y < Peer->ScreenHeight(); ++y) ExpectPressLandsOnWhatIsShown(column, y);
}

TEST_P(FormAtARatioTest, EachImagePixelIsABlockOfItsOwnColour) {
  const TDeviceGeometry& geometry = Form->Geometry();
  EXPECT_EQ(geometry.Ratio(), Ratio);
  for (std::int32_t y = 0; y < Peer->ScreenHeight(); ++y)
    for (std::int32_t x = 0; x < Peer->ScreenWidth(); ++x) {
      const std::int32_t lx = geometry.PixelShown(x) - 16, ly = geometry.PixelShown(y) - 16;
      const bool onImage = lx >= 0 && lx < 100 && ly >= 0 && ly < 80;
      ASSERT_EQ(Peer->Shown(x, y),
                onImage ? Tagged | static_cast<std::uint32_t>(ly << 8 | lx) : Face)
          << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, FormAtARatioTest,
    testing::Combine(testing::Values(1.0, 1.125, 1.2, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 0.73 * 3,
                                     0.716),
                     testing::Values(TWindowUnits::Device, TWindowUnits::Logical)),
    [](const testing::TestParamInfo<std::tuple<double, TWindowUnits>>& Info) {
      std::string name = std::to_string(std::get<0>(Info.param));
      for (char& c : name)
        if (c == '.') c = '_';
      return name + (std::get<1>(Info.param) == TWindowUnits::Device ? "_Device" : "_Logical");
    });

}  // namespace
