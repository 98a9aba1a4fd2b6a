// The window backend on Qt's offscreen platform, driven through QWindow events so that Qt's
// own grab, routing and double-click detection run as they do on a screen. The platform has two
// screens (screens.json): the first at a device ratio of 1, where the window opens, a second at
// 1.25 and a third at 100/96.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/Unit1.h"
#include "harness/Cells.h"
#include "harness/GridPicture.h"
#include "harness/Picture.h"
#include "platform/WindowSystem.h"

namespace {

// The image's top-left pixel in the window's client area.
const QPoint ImageOrigin(16, 16);

class QtFormWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    App.SetTitle("rasterline");
    App.SetWindowSystem(CreateWindowSystem());
    App.Initialize();
    App.CreateForm(Form1);
    Form1->Show();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && widget->windowTitle() == "Form1") Widget = widget;
    ASSERT_NE(Widget, nullptr);
    Window = Widget->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  }
  void TearDown() override { Form1 = nullptr; }

  // Sends events at image positions, the way the window system delivers them.
  void Press(Qt::MouseButton Button, QPoint At, Qt::KeyboardModifiers Modifiers = {}) {
    QTest::mousePress(Window, Button, Modifiers, ImageOrigin + At);
  }
  void Release(Qt::MouseButton Button, QPoint At) {
    QTest::mouseRelease(Window, Button, {}, ImageOrigin + At);
  }
  void Click(Qt::MouseButton Button, QPoint At, Qt::KeyboardModifiers Modifiers = {}) {
    QTest::mouseClick(Window, Button, Modifiers, ImageOrigin + At);
  }

  TCellSet Marked() const { return MarkedCells(*Raster); }

  // Runs the program's loop; one that the program does not end is ended after a while with a
  // status no case expects, so that a failure cannot hang the suite.
  void RunLoop() {
    QTimer::singleShot(30000, Widget, [] { QApplication::exit(StuckStatus); });
    App.Run();
  }
  static constexpr int StuckStatus = 99;

  // What the window shows, every device pixel of it, read from its own painting.
  QImage Shown() const { return Widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // How many device pixels of the image differ from the grid's picture of these cells at the
  // window's device ratio.
  int WrongImagePixels(const TCellSet& Cells) const {
    const double ratio = Widget->devicePixelRatioF();
    const TRgbImage expected = ExpectedAtRatio(GridPicture(Cells), ratio);
    const QImage shown = Shown();
    const int left = ImageDeviceOrigin(ratio), top = ImageDeviceOrigin(ratio);
    int wrong = 0;
    for (int y = 0; y < expected.Height; ++y)
      for (int x = 0; x < expected.Width; ++x)
        if (!shown.valid(left + x, top + y) ||
            (shown.pixel(left + x, top + y) & 0xFFFFFFu) != expected.At(x, y))
          ++wrong;
    return wrong;
  }

  TApplication App;
  QWidget* Widget = nullptr;
  QWindow* Window = nullptr;
};

TEST_F(QtFormWindowTest, OpensWhereAndAsTheFormSays) {
  EXPECT_EQ(Widget->screen()->name(), "Plain");
  EXPECT_EQ(Widget->devicePixelRatioF(), 1);
  // The offscreen platform gives the window a frame of its own, which the window is fitted to.
  EXPECT_EQ(Window->frameMargins(), QMargins(2, 2, 2, 2));
  EXPECT_EQ(Widget->frameGeometry(), QRect(192, 112, 535, 559));
  EXPECT_EQ(Widget->windowTitle(), "Form1");
  const QImage shown = Shown();
  const QRgb face = QApplication::palette().color(QPalette::Button).rgb();
  EXPECT_EQ(shown.size(), QSize(531, 555));
  EXPECT_EQ(shown.pixel(15, 15), face);
  EXPECT_EQ(shown.pixel(516, 516), face);
  EXPECT_EQ(shown.pixel(5, 300), face);
  EXPECT_EQ(shown.pixel(530, 554), face);
  EXPECT_EQ(WrongImagePixels({}), 0);
}

// A new palette, as when the desktop's theme changes, reaches the face while the window is open.
TEST_F(QtFormWindowTest, TheFaceFollowsANewPalette) {
  const QPalette before = QApplication::palette();
  QPalette palette = before;
  palette.setColor(QPalette::Button, QColor(0x12, 0x34, 0x56));
  QApplication::setPalette(palette);
  QApplication::processEvents();
  const QImage shown = Shown();
  QApplication::setPalette(before);
  EXPECT_EQ(shown.pixel(5, 300) & 0xFFFFFFu, 0x123456u);
  EXPECT_EQ(WrongImagePixels({}), 0);
}

TEST_F(QtFormWindowTest, TheTypicalLineWithAnyButtonAndModifier) {
  Click(Qt::LeftButton, {25, 495});
  EXPECT_EQ(ClickCount, 1);
  Click(Qt::RightButton, {75, 475}, Qt::ShiftModifier | Qt::ControlModifier);
  const TCellSet line{{2, 0}, {7, 2}, {3, 0}, {4, 1}, {5, 1}, {6, 2}};
  EXPECT_EQ(Marked(), line);
  Click(Qt::MiddleButton, {495, 5}, Qt::AltModifier);
  EXPECT_EQ(ClickCount, 1);
  TCellSet shown = line;
  shown.insert({49, 49});
  EXPECT_EQ(Marked(), shown);
  EXPECT_EQ(WrongImagePixels(shown), 0);
}

TEST_F(QtFormWindowTest, ADoubleClickIsTwoPresses) {
  QTest::mouseDClick(Window, Qt::LeftButton, {}, ImageOrigin + QPoint(255, 255));
  EXPECT_EQ(Marked(), (TCellSet{{25, 24}}));
  EXPECT_EQ(ClickCount, 0);
  Click(Qt::LeftButton, {5, 245});
  QTest::mouseDClick(Window, Qt::RightButton, {}, ImageOrigin + QPoint(45, 245));
  EXPECT_EQ(ClickCount, 1);
  const TCellSet marked{{25, 24}, {0, 25}, {1, 25}, {2, 25}, {3, 25}, {4, 25}};
  EXPECT_EQ(Marked(), marked);
  EXPECT_EQ(WrongImagePixels(marked), 0);
}

TEST_F(QtFormWindowTest, TheLeftCaptureDeliversPressesOffTheWindow) {
  Press(Qt::LeftButton, {405, 255});
  Press(Qt::RightButton, {605, 255});
  Release(Qt::RightButton, {605, 255});
  Release(Qt::LeftButton, {605, 255});
  TCellSet row;
  for (std::int32_t x = 40; x <= 49; ++x) row.insert({x, 24});
  EXPECT_EQ(Marked(), row);
  EXPECT_EQ(WrongImagePixels(row), 0);
}

TEST_F(QtFormWindowTest, PressesOffTheImageWithoutTheLeftCaptureAreDropped) {
  // Qt grabs for the right button too; the library still drops the left press off the image.
  Press(Qt::RightButton, {405, 255});
  Press(Qt::LeftButton, {605, 255});
  Release(Qt::LeftButton, {605, 255});
  Release(Qt::RightButton, {605, 255});
  EXPECT_EQ(Marked(), (TCellSet{{40, 24}}));
  Click(Qt::LeftButton, {-8, 100});  // Beside the image, inside the window.
  Click(Qt::MiddleButton, {100, 503});
  EXPECT_EQ(Marked(), (TCellSet{{40, 24}}));
  EXPECT_EQ(ClickCount, 1);
}

// A hidden window hears nothing more of the pointer, the left button's release among them: the
// capture ends when it goes, and a press beside the image once it is back is not the image's.
TEST_F(QtFormWindowTest, HidingTheWindowEndsTheCapture) {
  Press(Qt::LeftButton, {405, 255});
  Widget->hide();
  Widget->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  Press(Qt::RightButton, {-8, 100});
  EXPECT_EQ(Marked(), (TCellSet{{40, 24}}));
  EXPECT_EQ(ClickCount, 1);
}

TEST_F(QtFormWindowTest, ASmallerWindowCutsTheImageOffAndMovesNothing) {
  Widget->resize(200, 150);
  QTest::qWait(1);
  EXPECT_EQ(Form1->Image1->Left(), 16);
  EXPECT_EQ(Form1->Image1->Width(), ImageSize);
  const QImage shown = Shown();
  EXPECT_EQ(shown.size(), QSize(200, 150));
  EXPECT_EQ(shown.pixel(16, 16), qRgb(0, 0, 0));
  Click(Qt::LeftButton, {5, 5});
  EXPECT_EQ(Marked(), (TCellSet{{0, 49}}));
}

// On a screen change the window tells the form its new ratio: the picture is composed again at
// it, every device pixel by the one rule, and presses map by the same rule.
TEST_F(QtFormWindowTest, OnADenserScreenTheImageIsShownAndPressedAtItsRatio) {
  ASSERT_EQ(Widget->screen()->name(), "Plain");
  QScreen* dense = nullptr;
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == "Dense") dense = screen;
  ASSERT_NE(dense, nullptr);
  ASSERT_EQ(dense->devicePixelRatio(), 1.25);
  Click(Qt::LeftButton, {25, 495});
  Widget->setScreen(dense);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Widget->devicePixelRatioF() == 1.25; }));
  QTest::qWait(1);
  EXPECT_EQ(Form1->Geometry().Ratio(), 1.25);
  // The window fits the work area there, so it stays where it was.
  EXPECT_EQ(Widget->frameGeometry(), QRect(192, 112, 535, 559));
  Click(Qt::RightButton, {75, 475});
  const TCellSet line{{2, 0}, {7, 2}, {3, 0}, {4, 1}, {5, 1}, {6, 2}};
  EXPECT_EQ(Marked(), line);
  EXPECT_EQ(WrongImagePixels(line), 0);
}

// At a ratio of 100/96 a client area 540 logical pixels wide is 562.5 device pixels, which Qt
// makes 563 in the backing store it shows, while its painter on a widget clips at the widget's
// ratio rounded down to 1/65536, short of the last column: every pixel of the backing store is
// painted all the same. The backing store's own image is read, as the platform shows it.
TEST_F(QtFormWindowTest, EveryPixelOfTheBackingStoreIsPaintedAtARatioWhoseSizeEndsInAHalf) {
  QScreen* odd = nullptr;
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == "Odd") odd = screen;
  ASSERT_NE(odd, nullptr);
  Widget->setScreen(odd);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Widget->devicePixelRatioF() > 1; }));
  ASSERT_DOUBLE_EQ(Window->devicePixelRatio(), 100.0 / 96);
  Widget->move(2600, 112);
  Widget->resize(540, 555);
  QTest::qWait(20);
  QPaintDevice* store = Widget->backingStore()->paintDevice();
  ASSERT_EQ(store->devType(), QInternal::Image);
  const QImage shown = static_cast<QImage*>(store)->convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.width(), 563);
  ASSERT_EQ(shown.height(), 578);
  // The image ends well before the last column and row, which are the face's.
  const QRgb face = QApplication::palette().color(QPalette::Button).rgb();
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y)
    if (shown.pixel(562, y) != face) ++wrong;
  for (int x = 0; x < shown.width(); ++x)
    if (shown.pixel(x, 577) != face) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// What the backend says it can do on the offscreen platform, and that it does so: it places
// the window where the form asks (OpensWhereAndAsTheFormSays), a new ratio keeps the window's
// logical size (OnADenserScreenTheImageIsShownAndPressedAtItsRatio), and no user closes it.
TEST_F(QtFormWindowTest, TheFeaturesAreTheOffscreenPlatforms) {
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  TWindowSystemFeatures expected;
  expected.Units = TWindowUnits::Logical;
  expected.Order = TPixelOrder::Bgra;
  expected.Places = expected.Sizes = expected.FollowsRatio = true;
  expected.FinePositions = true;
  expected.ReportsCaptureLoss = false;
  expected.ReportsColorChanges = expected.ReportsState = true;
  expected.Closes = false;
  EXPECT_EQ(CreateWindowSystem()->Features(), expected);
}

TEST_F(QtFormWindowTest, ClosingTheWindowEndsTheLoop) {
  QTimer::singleShot(0, Widget, [this] { Widget->close(); });
  RunLoop();
  EXPECT_EQ(App.ExitCode(), 0);
  EXPECT_FALSE(App.Failed());
}

// What a handler throws never reaches Qt's event loop: it is told once, the loop ends with a
// failure, and nothing more is handled.
TEST_F(QtFormWindowTest, AHandlerThatThrowsEndsTheLoopWithAFailure) {
  int presses = 0;
  Form1->Image1->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, std::int32_t,
                                   std::int32_t) {
    ++presses;
    throw std::runtime_error("the handler failed");
  };
  QTimer::singleShot(0, Widget, [this] {
    Click(Qt::LeftButton, {25, 495});
    Click(Qt::LeftButton, {75, 475});
  });
  testing::internal::CaptureStderr();
  RunLoop();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "rasterline: the handler failed\n");
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(App.ExitCode(), EXIT_FAILURE);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" RASTERLINE_QT_SCREENS);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
