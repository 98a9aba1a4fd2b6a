// The site in headed browsers zoomed as a person zooms them: a window on an X server of its own,
// the zoom keys sent with XTest, the screen read back from the X server. At every zoom step from
// 100 % down to 50 %, up to 300 %, and back at 100 %, the image is found on the screen, every
// device pixel of it is the picture the harness's rule gives at the step's ratio, the face lies
// around it where the image sits 16 logical pixels into the viewport, and presses on cells as they
// show mark those cells. One browser a case, every step in it: a headed browser is slow to start.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/Cells.h"
#include "harness/GridPicture.h"
#include "harness/Picture.h"
#include "harness/PressModel.h"
#include "harness/Session.h"
#include "harness/Suite.h"
#include "harness/WaitUntil.h"
#include "harness/web/HeadedDriver.h"

namespace {

using namespace std::chrono_literals;

// Down from 100 % one step at a time to 50 %, up to 300 %, and back to 100 % with Ctrl+0: the
// directions of the steps, Ctrl+minus, Ctrl+plus and Ctrl+0, chosen as the zoom goes.
enum class TZoom { Out, In, Reset };

void ExpectEveryZoomStepHolds(THeadedPageDriver::TBrowser Browser) {
  auto owned = std::make_unique<THeadedPageDriver>(Browser, RASTERLINE_WEB_SITE);
  THeadedPageDriver& driver = *owned;
  TSession session(std::move(owned));
  TPressModel model;
  TZoom zoom = TZoom::Out;
  for (int step = 0;; ++step) {
    ASSERT_LT(step, 40) << "the zoom went round in circles";
    if (zoom == TZoom::Out && driver.Ratio() <= 0.5) zoom = TZoom::In;
    if (zoom == TZoom::In && driver.Ratio() >= 3) zoom = TZoom::Reset;
    ASSERT_TRUE(zoom == TZoom::Reset ? driver.MoveToRatio(1) : driver.ZoomStep(zoom == TZoom::In))
        << driver.Log();
    const double ratio = driver.Ratio();
    SCOPED_TRACE("at a zoom of " + std::to_string(ratio * 100) + " %");
    const std::vector<std::uint32_t> before = GridPicture(model.Marked());
    ASSERT_TRUE(session.Follow(before)) << session.Mismatch(before);
    const TScreenRect client = driver.ClientArea(), image = session.ImageArea();
    EXPECT_EQ(image.X - client.X, ImageDeviceOrigin(ratio));
    EXPECT_EQ(image.Y - client.Y, ImageDeviceOrigin(ratio));
    // Two cells in the middle of the image and one at its far corner, as they show now.
    for (const auto& [x, y] : {std::pair{5 + 10 * ((7 * step) % 50), 5 + 10 * ((3 * step) % 50)},
                               std::pair{495 - 10 * ((5 * step) % 50), 255}}) {
      session.Click(x, y, 1);
      model.Press(x, y);
    }
    const std::vector<std::uint32_t> after = GridPicture(model.Marked());
    EXPECT_TRUE(session.WaitForPicture(after, 10s)) << session.Mismatch(after);
    // The face around it, once Chromium's note of the zoom, which hangs over the viewport's
    // corner for a moment, has gone.
    if (!WaitUntil([&] { return session.WrongClientPixels(after) == 0; }, 10s))
      ADD_FAILURE() << "the face around the image is wrong: "
                    << SaveTestShot(driver.Grab(client), ".client");
    if (zoom == TZoom::Reset) break;
  }
}

TEST(HeadedChromiumZoom, EveryStepFrom50To300ShowsTheWholeImageExactAndPressesLand) {
  RASTERLINE_SKIP_WHERE_MISSING();
  ExpectEveryZoomStepHolds(THeadedPageDriver::TBrowser::Chromium);
}

TEST(HeadedFirefoxZoom, EveryStepFrom50To300ShowsTheWholeImageExactAndPressesLand) {
  RASTERLINE_SKIP_WHERE_MISSING();
  ExpectEveryZoomStepHolds(THeadedPageDriver::TBrowser::Firefox);
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  testing::InitGoogleTest(&ArgumentCount, Arguments);
  return RUN_ALL_TESTS();
}
