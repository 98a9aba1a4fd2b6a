#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "harness/WalkExamples.h"
#include "linewalk/WalkLine.h"
#include "tests/support/Printers.h"

namespace {

// The cells a walk marks, read back row by row from a clear grid.
std::vector<TPoint> Walked(TPoint From, TPoint To, std::int32_t Size = 20) {
  TRaster raster(Size, Size);
  WalkLine(From, To, raster);
  std::vector<TPoint> cells;
  for (std::int32_t y = 0; y < Size; ++y)
    for (std::int32_t x = 0; x < Size; ++x)
      if (raster.Cells()[static_cast<std::size_t>(x + y * Size)]) cells.push_back({x, y});
  return cells;
}

std::vector<TPoint> Sorted(std::vector<TPoint> Cells) {
  std::sort(Cells.begin(), Cells.end(),
            [](TPoint a, TPoint b) { return std::pair(a.Y, a.X) < std::pair(b.Y, b.X); });
  return Cells;
}

TEST(WalkLine, WorkedExamplesInBothOrders) {
  for (const TWalkExample& e : WalkExamples()) {
    for (bool swapped : {false, true}) {
      const TPoint from = swapped ? e.To : e.From, to = swapped ? e.From : e.To;
      EXPECT_EQ(Walked(from, to), Sorted(e.Cells))
          << "(" << from.X << ", " << from.Y << ") to (" << to.X << ", " << to.Y << ")";
    }
  }
}

TEST(WalkLine, CornerToCornerOfTheProgramsGrid) {
  std::vector<TPoint> diagonal;
  for (std::int32_t i = 1; i <= 48; ++i) diagonal.push_back({i, i});
  EXPECT_EQ(Walked({0, 0}, {49, 49}, 50), diagonal);
  EXPECT_EQ(Walked({49, 49}, {0, 0}, 50), diagonal);
}

TEST(WalkLine, OffTheGridMarksOnlyWhatLiesOnIt) {
  std::vector<TPoint> run;
  for (std::int32_t x = 41; x <= 49; ++x) run.push_back({x, 24});
  EXPECT_EQ(Walked({40, 24}, {60, 24}, 50), run);
  EXPECT_EQ(Walked({-100000, -5}, {100000, -5}, 50), std::vector<TPoint>{});
  // Ends at the far limits of the coordinate range walk without overflow.
  EXPECT_EQ(Walked({INT32_MAX, 0}, {INT32_MAX, 0}, 50), std::vector<TPoint>{});
  EXPECT_EQ(Walked({INT32_MAX - 1, 5}, {INT32_MAX, 7}, 50), std::vector<TPoint>{});
}

// Every pair of cells of a small grid: the walk marks exactly one cell per step of the major
// axis strictly between the ends, the cells and the ends form an unbroken chain, every cell
// lies in the ends' rectangle, and the order of the ends does not matter.
TEST(WalkLine, PropertiesOverEveryPairOfASmallGrid) {
  constexpr std::int32_t Size = 9;
  for (std::int32_t a = 0; a < Size * Size; ++a) {
    for (std::int32_t b = 0; b < Size * Size; ++b) {
      const TPoint from{a % Size, a / Size}, to{b % Size, b / Size};
      const std::vector<TPoint> cells = Walked(from, to, Size);
      const std::int32_t dx = std::abs(to.X - from.X), dy = std::abs(to.Y - from.Y);
      const bool alongY = dy >= dx;
      const std::int32_t major = alongY ? dy : dx;
      const auto where = [&] {
        return testing::Message() << "(" << from.X << ", " << from.Y << ") to (" << to.X << ", "
                                  << to.Y << ")";
      };
      ASSERT_EQ(cells.size(), static_cast<std::size_t>(std::max(major - 1, 0))) << where();

      // One cell per major coordinate strictly between the ends, in the ends' rectangle.
      std::set<std::int32_t> majors;
      for (const TPoint& c : cells) {
        majors.insert(alongY ? c.Y : c.X);
        ASSERT_TRUE(c.X >= std::min(from.X, to.X) && c.X <= std::max(from.X, to.X) &&
                    c.Y >= std::min(from.Y, to.Y) && c.Y <= std::max(from.Y, to.Y))
            << where();
      }
      ASSERT_EQ(majors.size(), cells.size()) << where();

      // Unbroken chain: ordered along the major axis, each cell touches the next.
      std::vector<TPoint> chain = cells;
      std::sort(chain.begin(), chain.end(),
                [&](TPoint p, TPoint q) { return alongY ? p.Y < q.Y : p.X < q.X; });
      const TPoint low = (alongY ? from.Y <= to.Y : from.X <= to.X) ? from : to;
      const TPoint high = low == from ? to : from;
      chain.insert(chain.begin(), low);
      chain.push_back(high);
      if (!(from == to)) {
        for (std::size_t i = 1; i < chain.size(); ++i)
          ASSERT_TRUE(std::abs(chain[i].X - chain[i - 1].X) <= 1 &&
                      std::abs(chain[i].Y - chain[i - 1].Y) <= 1)
              << where();
      }

      ASSERT_EQ(Walked(to, from, Size), cells) << where();
    }
  }
}

}  // namespace
