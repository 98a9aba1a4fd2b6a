#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "platform/Types.h"

TEST(Floor, RoundsTowardNegativeInfinity) {
  struct Case {
    double In;
    std::int32_t Out;
  };
  for (Case c : {Case{0.0, 0}, Case{0.9, 0}, Case{-0.1, -1}, Case{-1.0, -1}, Case{2.5, 2},
                 Case{-2.5, -3}, Case{49.9, 49}}) {
    EXPECT_EQ(Floor(c.In), c.Out) << c.In;
  }
}

TEST(Floor, SaturatesOutsideTheIntegerRange) {
  using Limits = std::numeric_limits<std::int32_t>;
  EXPECT_EQ(Floor(1e300), Limits::max());
  EXPECT_EQ(Floor(-1e300), Limits::min());
  EXPECT_EQ(Floor(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ShiftState, HoldsEachItemOnItsOwn) {
  TShiftState shift{ssLeft, ssDouble};
  EXPECT_TRUE(shift.Contains(ssLeft));
  EXPECT_TRUE(shift.Contains(ssDouble));
  EXPECT_FALSE(shift.Contains(ssRight));
  shift.Exclude(ssLeft).Include(ssCtrl);
  EXPECT_EQ(shift, (TShiftState{ssCtrl, ssDouble}));
  EXPECT_TRUE(TShiftState{}.Empty());
}

TEST(Rect, IntersectionAndUnion) {
  struct Case {
    TRect A, B, Shared, Covering;
  };
  for (const Case& c : {
           Case{{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}},
           // Side by side they share nothing, and an empty rectangle adds nothing.
           Case{{0, 0, 10, 10}, {10, 0, 20, 10}, {}, {0, 0, 20, 10}},
           Case{{0, 0, 10, 10}, {30, 30, 30, 40}, {}, {0, 0, 10, 10}},
           Case{{}, {-5, -5, 5, 5}, {}, {-5, -5, 5, 5}},
       }) {
    EXPECT_EQ(Intersect(c.A, c.B), c.Shared);
    EXPECT_EQ(Intersect(c.B, c.A), c.Shared);
    EXPECT_EQ(Union(c.A, c.B), c.Covering);
  }
}

TEST(Rect, FromBoundsHoldsItsFarEdgesToTheIntegerRange) {
  EXPECT_EQ(TRect::FromBounds(16, 16, 500, 500), (TRect{16, 16, 516, 516}));
  const TRect far = TRect::FromBounds(INT32_MAX - 10, INT32_MIN + 1, 100, -100);
  EXPECT_EQ(far.Right, INT32_MAX);
  EXPECT_EQ(far.Bottom, INT32_MIN);
  EXPECT_TRUE(far.IsEmpty());
  EXPECT_EQ(TRect::FromBounds(0, 0, INT32_MAX, 1).Width(), INT32_MAX);
}
