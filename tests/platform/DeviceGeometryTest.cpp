// The one geometry between logical and device pixels, against its rule worked out here in
// whole numbers: at a ratio P / Q the logical edge L lies at the device edge ceil(L x P / Q).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/DeviceGeometry.h"

namespace {

struct TRatio {
  std::int64_t P, Q;
  double Value() const { return static_cast<double>(P) / static_cast<double>(Q); }
  std::string Name() const { return std::to_string(P) + "/" + std::to_string(Q); }
};

// The screens' ratios, Xft.dpi's 1.125, 1.2, fractions of a page's fit at a phone's 3, and
// ratios below 1, where some logical pixels get no device pixel at all.
constexpr TRatio Ratios[] = {{1, 1}, {9, 8}, {6, 5},     {5, 4},  {3, 2},     {7, 4}, {2, 1},
                             {5, 2}, {3, 1}, {219, 100}, {13, 6}, {179, 250}, {1, 2}};

std::int64_t CeilDiv(std::int64_t A, std::int64_t B) {
  return A >= 0 ? (A + B - 1) / B : -((-A) / B);
}

std::int64_t ExpectedEdge(std::int64_t Logical, const TRatio& R) {
  return CeilDiv(Logical * R.P, R.Q);
}

// The logical pixel whose block holds a device pixel, by walking the blocks.
std::int64_t ExpectedShown(std::int64_t Device, const TRatio& R) {
  std::int64_t logical = -2000;
  while (ExpectedEdge(logical + 1, R) <= Device) ++logical;
  return logical;
}

TEST(DeviceGeometry, EdgesFollowTheRuleAtEveryRatio) {
  for (const TRatio& r : Ratios) {
    const TDeviceGeometry geometry(r.Value());
    for (std::int32_t logical = -600; logical <= 1200; ++logical)
      ASSERT_EQ(geometry.Edge(logical), ExpectedEdge(logical, r)) << r.Name() << " at " << logical;
  }
}

TEST(DeviceGeometry, APressAnywhereOnADevicePixelMapsToThePixelItShows) {
  for (const TRatio& r : Ratios) {
    const TDeviceGeometry geometry(r.Value());
    for (std::int32_t device = -400; device <= 1600; ++device) {
      const std::int64_t shown = ExpectedShown(device, r);
      ASSERT_EQ(geometry.PixelShown(device), shown) << r.Name() << " at " << device;
      // The first and last sub-pixel positions, and a position that misses the pixel's left
      // edge only by the rounding of a logical position times the ratio.
      for (const double at : {0.0, 0.25, 0.5, 0.99, 1 - 1.0 / 1024, -1e-9})
        ASSERT_EQ(geometry.PixelAt(device + at), shown) << r.Name() << " at " << device + at;
    }
  }
}

TEST(DeviceGeometry, EachLogicalPixelIsABlockOfWholeDevicePixels) {
  for (const TRatio& r : Ratios) {
    const TDeviceGeometry geometry(r.Value());
    for (std::int32_t logical = 0; logical < 1000; ++logical) {
      const std::int64_t size = geometry.Edge(logical + 1) - geometry.Edge(logical);
      // Each block is the ratio's whole part or one more, and never empty at 1 or above.
      EXPECT_GE(size, r.P / r.Q) << r.Name() << " at " << logical;
      EXPECT_LE(size, CeilDiv(r.P, r.Q)) << r.Name() << " at " << logical;
    }
  }
}

TEST(DeviceGeometry, LogicalAreasCoverTheirDevicePixels) {
  for (const TRatio& r : Ratios) {
    const TDeviceGeometry geometry(r.Value());
    for (std::int32_t device = 1; device <= 700; ++device) {
      const std::int32_t size = geometry.LogicalSize(device);
      EXPECT_GE(geometry.Edge(size), device) << r.Name() << " at " << device;
      EXPECT_LT(geometry.Edge(size - 1), device) << r.Name() << " at " << device;
    }
    const TRect device{3, 7, 641, 655};
    const TRect logical = geometry.LogicalRect(device);
    const TRect covered = geometry.DeviceRect(logical);
    EXPECT_EQ(Intersect(covered, device), device) << r.Name();
    EXPECT_LE(covered.Width() - device.Width(), 2 * CeilDiv(r.P, r.Q)) << r.Name();
  }
}

TEST(DeviceGeometry, ARatioThatIsNoPositiveNumberIsOne) {
  for (const double ratio : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()})
    EXPECT_EQ(TDeviceGeometry(ratio).Ratio(), 1) << ratio;
  EXPECT_EQ(TDeviceGeometry(1e9).Ratio(), TDeviceGeometry::MaxRatio);
}

TEST(DeviceGeometry, PositionsFarOffTheScreenSaturate) {
  for (const TRatio& r : Ratios) {
    const TDeviceGeometry geometry(r.Value());
    EXPECT_EQ(geometry.PixelAt(1e300), geometry.PixelShown(INT32_MAX)) << r.Name();
    EXPECT_EQ(geometry.PixelAt(-1e300), geometry.PixelShown(INT32_MIN)) << r.Name();
    EXPECT_EQ(geometry.PixelAt(std::numeric_limits<double>::quiet_NaN()), 0) << r.Name();
    EXPECT_EQ(geometry.Edge(INT32_MAX), r.P >= r.Q ? INT32_MAX : ExpectedEdge(INT32_MAX, r));
  }
}

}  // namespace
