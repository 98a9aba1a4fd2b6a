#include <gtest/gtest.h>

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
