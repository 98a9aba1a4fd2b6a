// The one geometry between logical and device pixels, against its rule worked out here in
// whole numbers: at a ratio P / Q the logical edge L lies at the device edge ceil(L x P / Q).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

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

// The device pixel that covers a logical pixel: the first of its block, or, where its block is
// empty, the one its left edge lies on.
std::int64_t ExpectedCovering(std::int64_t Logical, const TRatio& R) {
  const std::int64_t edge = ExpectedEdge(Logical, R);
  return ExpectedEdge(Logical + 1, R) > edge ? edge : -CeilDiv(-Logical * R.P, R.Q);
}

// Below a ratio of 1 every logical pixel still has a device pixel, and a device pixel covers a
// run of logical pixels that follows the one before it.
TEST(DeviceGeometry, EveryLogicalPixelIsCoveredByOneDevicePixel) {
  for (const TRatio& r : Ratios) {
    const TDeviceGeometry geometry(r.Value());
    for (std::int32_t logical = -300; logical < 1000; ++logical) {
      const std::int64_t device = ExpectedCovering(logical, r);
      ASSERT_EQ(geometry.DevicePixel(logical), device) << r.Name() << " at " << logical;
      const auto covering = static_cast<std::int32_t>(device);
      // The run the device pixel covers: from the first logical pixel it covers to the first
      // that a later device pixel covers.
      std::int64_t first = logical, end = logical + 1;
      while (ExpectedCovering(first - 1, r) == device) --first;
      while (ExpectedCovering(end, r) == device) ++end;
      ASSERT_EQ(geometry.PixelShown(covering), first) << r.Name() << " at " << logical;
      ASSERT_EQ(geometry.CoveredEnd(covering), end) << r.Name() << " at " << logical;
    }
  }
}

TEST(DeviceGeometry, LogicalAreasCoverTheirDevicePixels) {
  for (const TRatio& r : Ratios) {
    const TDeviceGeometry geometry(r.Value());
    for (std::int32_t device = 1; device <= 700; ++device) {
      // Every logical pixel that a device pixel before this length covers, and no other.
      const std::int32_t size = geometry.LogicalSize(device);
      EXPECT_LT(ExpectedCovering(size - 1, r), device) << r.Name() << " at " << device;
      EXPECT_GE(ExpectedCovering(size, r), device) << r.Name() << " at " << device;
    }
    const TRect device{3, 7, 641, 655};
    const TRect logical = geometry.LogicalRect(device);
    const TRect covered = geometry.DeviceRect(logical);
    EXPECT_EQ(Intersect(covered, device), device) << r.Name();
    EXPECT_LE(covered.Width() - device.Width(), 2 * CeilDiv(r.P, r.Q)) << r.Name();
  }
}

// The shortest length of at least a device length whose far edge is a device edge exactly, in
// whole numbers: L x P a multiple of Q, and L x P / Q below the limit.
TEST(DeviceGeometry, AWholeCoverIsTheShortestLengthEndingOnADeviceEdge) {
  for (const TRatio& r : Ratios) {
    const TDeviceGeometry geometry(r.Value());
    for (std::int32_t device = 0; device <= 300; device += 7)
      for (const std::int32_t limit : {device, device + 1, device + 5, 2 * device + 400}) {
        std::optional<std::int64_t> expected;
        for (std::int64_t length = CeilDiv(device * r.Q, r.P); length * r.P < limit * r.Q; ++length)
          if (length * r.P % r.Q == 0) {
            expected = length;
            break;
          }
        const std::optional<std::int32_t> cover = geometry.WholeCover(device, limit);
        ASSERT_EQ(cover.has_value(), expected.has_value())
            << r.Name() << " at " << device << " within " << limit;
        if (cover) {
          ASSERT_EQ(*cover, *expected) << r.Name() << " at " << device << " within " << limit;
        }
      }
  }
}

// A browser keeps its ratio in a float: 0.8 comes as 0.800000011920929, which stands for 4/5.
TEST(DeviceGeometry, AReportedRatioIsTheFractionItStandsFor) {
  for (const auto& [reported, meant] : {std::pair{double{0.8f}, 0.8},
                                        {double{1.1f}, 1.1},
                                        {double{2.0f / 3}, 2.0 / 3},
                                        {double{1.25f}, 1.25},
                                        {double{0.9f}, 0.9},
                                        {double{1.75f}, 1.75},
                                        {double{3.0f}, 3.0},
                                        {double{1.3333334f}, 4.0 / 3},
                                        {1.2, 1.2},
                                        {0.716, 0.716},
                                        {2.19, 2.19}})
    EXPECT_EQ(ReportedRatio(reported), meant) << reported;
  // The float's 0.8 gives the decimal's edges: 5 x 0.8 is 4, not a hair more.
  EXPECT_EQ(TDeviceGeometry(ReportedRatio(double{0.8f})).Edge(500), 400);
  for (const double nothing : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()})
    EXPECT_EQ(ReportedRatio(nothing), 1) << nothing;
  EXPECT_EQ(ReportedRatio(1e9), TDeviceGeometry::MaxRatio);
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
    // A length of the largest device size a window system could report is no overflow.
    EXPECT_GE(geometry.LogicalSize(INT32_MAX), 0) << r.Name();
  }
}

}  // namespace
