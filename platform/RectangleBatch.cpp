#include "platform/RectangleBatch.h"

#include <algorithm>
#include <cstring>

namespace {

// Four pixels to be stored at once.
struct TQuad {
  explicit TQuad(std::uint32_t Value) : Pixels{Value, Value, Value, Value} {}
  void StoreAt(std::uint32_t* At) const { std::memcpy(At, Pixels, sizeof Pixels); }
  std::uint32_t Pixels[4];
};

// Fills a short run of pixels. Rectangles here are mostly a few pixels wide, where the set-up
// of a general fill costs more than the stores: four pixels go at a time through a fixed-size
// copy, which every compiler turns into one vector store, and the last four may overlap the
// ones before so that no pixel-by-pixel tail is left.
inline void FillPixels(std::uint32_t* First, std::ptrdiff_t Count, const TQuad& Quad) {
  if (Count < 4) {
    for (std::ptrdiff_t i = 0; i < Count; ++i) First[i] = Quad.Pixels[0];
    return;
  }
  for (std::ptrdiff_t i = 0; i < Count - 4; i += 4) Quad.StoreAt(First + i);
  Quad.StoreAt(First + Count - 4);
}

using TRectangle = TRectangleBatch::TRectangle;

bool IsOutlineRow(const TRectangle& R, std::int32_t Y) {
  return Y < R.InnerTop || Y >= R.InnerBottom;
}

// The inside row of a rectangle with a 1-pixel outline, filled, at least 5 pixels wide: the
// first four pixels and the last four go as one store each, the overlap being the brush.
void PaintFramedRow(std::uint32_t* Row, const TRectangle& R) {
  const std::uint32_t pen = R.Pen, brush = R.Brush;
  const std::uint32_t left[4] = {pen, brush, brush, brush}, right[4] = {brush, brush, brush, pen};
  std::uint32_t* at = Row + R.Left;
  const std::ptrdiff_t width = R.Right - R.Left;
  std::memcpy(at, left, sizeof left);
  const TQuad quad(brush);
  for (std::ptrdiff_t i = 4; i < width - 4; i += 4) quad.StoreAt(at + i);
  std::memcpy(at + width - 4, right, sizeof right);
}

// Any other inside row.
inline void PaintInsideRow(std::uint32_t* Row, const TRectangle& R) {
  const TQuad pen(R.Pen);
  FillPixels(Row + R.Left, R.InnerLeft - R.Left, pen);
  if (R.Fill) FillPixels(Row + R.InnerLeft, R.InnerRight - R.InnerLeft, TQuad(R.Brush));
  FillPixels(Row + R.InnerRight, R.Right - R.InnerRight, pen);
}

// Calls Span(First, Last) for each run of columns that row Y of the rectangle paints.
template <typename TSpan>
void ForEachPaintedSpan(const TRectangle& R, std::int32_t Y, TSpan Span) {
  if (R.Fill || IsOutlineRow(R, Y)) {
    Span(R.Left, R.Right);
    return;
  }
  if (R.Left < R.InnerLeft) Span(R.Left, R.InnerLeft);
  if (R.InnerRight < R.Right) Span(R.InnerRight, R.Right);
}

}  // namespace

void TRectangleBatch::MakeRoom() {
  if (FCapacity == MaxRectangles) {
    PaintAll();
    return;
  }
  const std::size_t capacity = std::min(std::max<std::size_t>(FCapacity * 2, 256), MaxRectangles);
  auto rectangles = std::make_unique_for_overwrite<TRectangle[]>(capacity);
  std::copy_n(FRectangles.get(), FCount, rectangles.get());
  FRectangles = std::move(rectangles);
  FCapacity = capacity;
  FOrder.resize(capacity);
  FActive.resize(capacity);
  FMerged.resize(capacity);
}

namespace {

// What the rectangles covering a stretch of rows have in common, worked out once each time
// one joins or leaves rather than on every row.
struct TActiveSummary {
  // Every one is filled, and together in drawing order they cover one run of columns.
  bool FilledOneSpan = true;
  std::int32_t SpanFirst = 0, SpanLast = 0;
  // Every one has the same inside rows and ends on the same row.
  bool SameRows = true;
  // Every one has the same pen.
  bool SamePen = true;
  std::int32_t LowestBottom = 0;
};

TActiveSummary Summarize(const TRectangle* Rects, const std::int32_t* Active, std::size_t Count) {
  TActiveSummary s;
  const TRectangle& first = Rects[Active[0]];
  s.SpanFirst = first.Left;
  s.SpanLast = first.Right;
  s.LowestBottom = first.Bottom;
  for (std::size_t i = 0; i < Count; ++i) {
    const TRectangle& r = Rects[Active[i]];
    s.LowestBottom = std::min(s.LowestBottom, r.Bottom);
    s.SameRows = s.SameRows && r.InnerTop == first.InnerTop && r.InnerBottom == first.InnerBottom &&
                 r.Bottom == first.Bottom;
    s.SamePen = s.SamePen && r.Pen == first.Pen;
    if (!r.Fill || r.Left > s.SpanLast || r.Right < s.SpanFirst) s.FilledOneSpan = false;
    s.SpanFirst = std::min(s.SpanFirst, r.Left);
    s.SpanLast = std::max(s.SpanLast, r.Right);
  }
  return s;
}

}  // namespace

// A sweep from the top row down. The rectangles that cover the current row are kept in the
// order they were drawn, so that where they overlap the later one wins, as if each had been
// painted on its own. Between two rows where a rectangle starts, ends or passes an edge of its
// inside, every row is the same wherever a rectangle paints it: the first of them is painted
// and each row below copied from the one above, so that the bitmap is written in order, each
// pixel once.
void TRectangleBatch::PaintAll() {
  const TRectangle* rects = FRectangles.get();
  const std::size_t count = FCount;
  FCount = 0;

  // The rectangles by first row, in drawing order within a row: a stable counting sort.
  FRowStarts.assign(static_cast<std::size_t>(FHeight) + 1, 0);
  std::int32_t* rowStarts = FRowStarts.data();
  for (std::size_t i = 0; i < count; ++i) ++rowStarts[rects[i].Top + 1];
  for (std::int32_t y = 0; y < FHeight; ++y) rowStarts[y + 1] += rowStarts[y];
  std::int32_t* order = FOrder.data();
  for (std::size_t i = 0; i < count; ++i)
    order[rowStarts[rects[i].Top]++] = static_cast<std::int32_t>(i);

  std::int32_t* active = FActive.data();
  std::int32_t* merged = FMerged.data();
  std::size_t activeCount = 0, next = 0;
  const std::ptrdiff_t stride = FWidth;
  TActiveSummary summary;
  std::int32_t y = 0;
  for (;;) {
    if (activeCount == 0) {
      if (next == count) break;
      y = rects[order[next]].Top;
    }

    // Those starting here join the ones still going, both lists in drawing order.
    std::size_t joinEnd = next;
    while (joinEnd < count && rects[order[joinEnd]].Top == y) ++joinEnd;
    if (joinEnd != next) {
      std::merge(active, active + activeCount, order + next, order + joinEnd, merged);
      activeCount += joinEnd - next;
      next = joinEnd;
      std::swap(active, merged);
      summary = Summarize(rects, active, activeCount);
    }

    // The rows from here up to the next change come out the same.
    std::int32_t runEnd = next < count ? rects[order[next]].Top : FHeight;
    const TRectangle& first = rects[active[0]];
    const bool outline = y < first.InnerTop || y >= first.InnerBottom;
    if (summary.SameRows) {
      runEnd = std::min(runEnd, y < first.InnerTop      ? first.InnerTop
                                : y < first.InnerBottom ? first.InnerBottom
                                                        : first.Bottom);
    } else {
      for (std::size_t i = 0; i < activeCount; ++i) {
        const TRectangle& r = rects[active[i]];
        runEnd = std::min(runEnd, y < r.InnerTop      ? r.InnerTop
                                  : y < r.InnerBottom ? r.InnerBottom
                                                      : r.Bottom);
      }
    }

    // The outline rows of rectangles that share their rows and pen, such as the cells of one
    // row of a grid, are one run of the pen.
    std::uint32_t* row = FPixels + y * stride;
    if (summary.SameRows && summary.SamePen && summary.FilledOneSpan && outline) {
      const TQuad pen(first.Pen);
      for (std::int32_t fill = y; fill < runEnd; ++fill, row += stride)
        FillPixels(row + summary.SpanFirst, summary.SpanLast - summary.SpanFirst, pen);
    } else {
      for (std::size_t i = 0; i < activeCount; ++i) {
        const TRectangle& r = rects[active[i]];
        if (y < r.InnerTop || y >= r.InnerBottom)
          FillPixels(row + r.Left, r.Right - r.Left, TQuad(r.Pen));
        else if (r.Framed)
          PaintFramedRow(row, r);
        else
          PaintInsideRow(row, r);
      }
      // Each row below is copied from the one above it, which the cache still holds.
      for (std::int32_t copy = y + 1; copy < runEnd; ++copy) {
        row += stride;
        if (summary.FilledOneSpan) {
          std::memcpy(row + summary.SpanFirst, row - stride + summary.SpanFirst,
                      static_cast<std::size_t>(summary.SpanLast - summary.SpanFirst) * sizeof *row);
          continue;
        }
        for (std::size_t i = 0; i < activeCount; ++i)
          ForEachPaintedSpan(rects[active[i]], y, [&](std::int32_t First, std::int32_t Last) {
            std::memcpy(row + First, row - stride + First,
                        static_cast<std::size_t>(Last - First) * sizeof *row);
          });
      }
    }

    y = runEnd;
    if (runEnd == summary.LowestBottom) {
      activeCount = static_cast<std::size_t>(
          std::remove_if(active, active + activeCount,
                         [&](std::int32_t i) { return rects[i].Bottom <= runEnd; }) -
          active);
      if (activeCount != 0) summary = Summarize(rects, active, activeCount);
    }
  }
}
