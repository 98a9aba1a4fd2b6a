// The window backend on Qt's offscreen platform, driven through QWindow events so that Qt's
// own grab, routing and double-click detection run as they do on a screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <set>
#include <utility>

#include "app/Unit1.h"
#include "platform/qt/QtWindowSystem.h"
#include "tests/support/Cells.h"

namespace {

// The image's top-left pixel in the window's client area.
const QPoint ImageOrigin(16, 16);

class QtFormWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    App.SetWindowSystem(CreateQtWindowSystem());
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

  // What the window shows, read from its own painting.
  QImage Shown() const { return Widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Checks that the window shows exactly the picture the grid paints for the marked cells.
  void ExpectShowsTheGrid() const {
    TBitmap expected(ImageSize, ImageSize);
    Raster->Draw(expected.Canvas());
    const QImage shown = Shown();
    int wrong = 0;
    for (int y = 0; y < ImageSize; ++y)
      for (int x = 0; x < ImageSize; ++x)
        if ((shown.pixel(ImageOrigin + QPoint(x, y)) & 0xFFFFFFu) != expected.Pixel(x, y)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }

  TApplication App;
  QWidget* Widget = nullptr;
  QWindow* Window = nullptr;
};

TEST_F(QtFormWindowTest, OpensWhereAndAsTheFormSays) {
  EXPECT_EQ(Widget->frameGeometry(), QRect(192, 112, 535, 559));
  EXPECT_EQ(Widget->windowTitle(), "Form1");
  const QImage shown = Shown();
  const QRgb face = QApplication::palette().color(QPalette::Button).rgb();
  EXPECT_EQ(shown.pixel(15, 15), face);
  EXPECT_EQ(shown.pixel(516, 516), face);
  EXPECT_EQ(shown.pixel(5, 300), face);
  EXPECT_EQ(shown.pixel(16, 16), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(515, 515), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(17, 17), qRgb(255, 255, 255));
  ExpectShowsTheGrid();
}

TEST_F(QtFormWindowTest, TheTypicalLineWithAnyButtonAndModifier) {
  Click(Qt::LeftButton, {25, 495});
  EXPECT_EQ(ClickCount, 1);
  Click(Qt::RightButton, {75, 475}, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(Marked(), (TCellSet{{2, 0}, {7, 2}, {3, 0}, {4, 1}, {5, 1}, {6, 2}}));
  Click(Qt::MiddleButton, {495, 5}, Qt::AltModifier);
  EXPECT_EQ(ClickCount, 1);
  EXPECT_TRUE(Marked().contains({49, 49}));
  ExpectShowsTheGrid();
}

TEST_F(QtFormWindowTest, ADoubleClickIsTwoPresses) {
  QTest::mouseDClick(Window, Qt::LeftButton, {}, ImageOrigin + QPoint(255, 255));
  EXPECT_EQ(Marked(), (TCellSet{{25, 24}}));
  EXPECT_EQ(ClickCount, 0);
  Click(Qt::LeftButton, {5, 245});
  QTest::mouseDClick(Window, Qt::RightButton, {}, ImageOrigin + QPoint(45, 245));
  EXPECT_EQ(ClickCount, 1);
  EXPECT_EQ(Marked(), (TCellSet{{25, 24}, {0, 25}, {1, 25}, {2, 25}, {3, 25}, {4, 25}}));
  ExpectShowsTheGrid();
}

TEST_F(QtFormWindowTest, TheLeftCaptureDeliversPressesOffTheWindow) {
  Press(Qt::LeftButton, {405, 255});
  Press(Qt::RightButton, {605, 255});
  Release(Qt::RightButton, {605, 255});
  Release(Qt::LeftButton, {605, 255});
  TCellSet row;
  for (std::int32_t x = 40; x <= 49; ++x) row.insert({x, 24});
  EXPECT_EQ(Marked(), row);
  ExpectShowsTheGrid();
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

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
