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

using TColumn = TRectangleBatch::TColumn;

// The inside row of a rectangle with a 1-pixel outline, filled, at least 5 pixels wide: the
// first four pixels and the last four go as one store each, the overlap being the brush.
void PaintFramedRow(std::uint32_t* Row, const TColumn& C, std::uint32_t Brush) {
  const std::uint32_t pen = C.Pen;
  const std::uint32_t left[4] = {pen, Brush, Brush, Brush}, right[4] = {Brush, Brush, Brush, pen};
  std::uint32_t* at = Row + C.Left;
  const std::ptrdiff_t width = C.Right - C.Left;
  std::memcpy(at, left, sizeof left);
  const TQuad quad(Brush);
  for (std::ptrdiff_t i = 4; i < width - 4; i += 4) quad.StoreAt(at + i);
  std::memcpy(at + width - 4, right, sizeof right);
}

// Any other inside row.
inline void PaintInsideRow(std::uint32_t* Row, const TColumn& C, std::uint32_t Brush) {
  const TQuad pen(C.Pen);
  FillPixels(Row + C.Left, C.InnerLeft - C.Left, pen);
  if (C.Fill) FillPixels(Row + C.InnerLeft, C.InnerRight - C.InnerLeft, TQuad(Brush));
  FillPixels(Row + C.InnerRight, C.Right - C.InnerRight, pen);
}

// Calls Span(First, Last) for each run of columns that a row of the column paints.
template <typename TSpan>
void ForEachPaintedSpan(const TColumn& C, bool Outline, TSpan Span) {
  if (C.Fill || Outline) {
    Span(C.Left, C.Right);
    return;
  }
  if (C.Left < C.InnerLeft) Span(C.Left, C.InnerLeft);
  if (C.InnerRight < C.Right) Span(C.InnerRight, C.Right);
}

// Where row Y lies in the member the column's sweep is in.
struct TMemberRow {
  bool Outline;
  // The next row at which the column's rows change.
  std::int32_t NextChange;
};

inline TMemberRow MemberRow(const TColumn& C, std::int32_t Y) {
  const std::int32_t local = Y - C.MemberTop;
  if (local < C.InnerTop) return {true, C.MemberTop + C.InnerTop};
  if (local < C.InnerBottom) return {false, C.MemberTop + C.InnerBottom};
  return {true, C.MemberTop + C.Height};
}

// Moves the column's sweep on to the member that holds row Y.
inline void MoveTo(TColumn& C, std::int32_t Y) {
  while (Y >= C.MemberTop + C.Height) {
    C.MemberTop += C.Height;
    ++C.MemberBrush;
  }
}

}  // namespace

void TRectangleBatch::Add(const TRectangle& R) {
  if (FMembers == FMemberCapacity) [[unlikely]]
    MakeRoomForMember();
  TColumn& last = *FLast;
  if (R.Top == last.Bottom && R.Left == last.Left && R.Right == last.Right &&
      R.InnerLeft == last.InnerLeft && R.InnerRight == last.InnerRight &&
      R.Bottom - R.Top == last.Height && R.InnerTop - R.Top == last.InnerTop &&
      R.InnerBottom - R.Top == last.InnerBottom && R.Pen == last.Pen && R.Fill == last.Fill) {
    FBrushes[FMembers++] = R.Brush;
    last.Bottom = R.Bottom;
    return;
  }
  if (FCount == FColumnCapacity) [[unlikely]]
    MakeRoomForColumn();
  if (FCount != 0 && R.Top < FColumns[FCount - 1].Top) FSorted = false;
  const std::int32_t height = R.Bottom - R.Top;
  TColumn& column = FColumns[FCount++];
  column = {R.Left,
            R.Right,
            R.InnerLeft,
            R.InnerRight,
            R.Top,
            R.Bottom,
            height,
            R.InnerTop - R.Top,
            R.InnerBottom - R.Top,
            R.Pen,
            static_cast<std::uint32_t>(FMembers),
            R.Fill,
            R.Framed,
            R.Fill && R.InnerLeft == R.Left + 1 && R.InnerRight == R.Right - 1 &&
                R.InnerTop == R.Top + 1 && R.InnerBottom == R.Bottom - 1,
            0,
            0};
  FBrushes[FMembers++] = R.Brush;
  FLast = &column;
}

namespace {

std::size_t Grown(std::size_t Capacity, std::size_t Least, std::size_t Most) {
  return std::min(std::max(Capacity * 2, Least), Most);
}

}  // namespace

void TRectangleBatch::MakeRoomForMember() {
  if (FMemberCapacity == MaxMembers) {
    PaintAll();
    return;
  }
  const std::size_t capacity = Grown(FMemberCapacity, 1024, MaxMembers);
  auto brushes = std::unique_ptr<std::uint32_t[]>(new std::uint32_t[capacity]);
  std::copy_n(FBrushes.get(), FMembers, brushes.get());
  FBrushes = std::move(brushes);
  FMemberCapacity = capacity;
}

void TRectangleBatch::MakeRoomForColumn() {
  if (FColumnCapacity == MaxRectangles) {
    PaintAll();
    return;
  }
  const std::size_t capacity = Grown(FColumnCapacity, 64, MaxRectangles);
  auto columns = std::unique_ptr<TColumn[]>(new TColumn[capacity]);
  std::copy_n(FColumns.get(), FCount, columns.get());
  if (FCount != 0) FLast = columns.get() + (FLast - FColumns.get());
  FColumns = std::move(columns);
  FColumnCapacity = capacity;
  FOrder.resize(capacity);
  FActive.resize(capacity);
  FMerged.resize(capacity);
}

namespace {

// What the columns covering a stretch of rows have in common, worked out once each time one
// joins or leaves rather than on every row.
struct TActiveSummary {
  // Every one is filled, and together in drawing order they cover one run of columns.
  bool FilledOneSpan = true;
  std::int32_t SpanFirst = 0, SpanLast = 0;
  // Every one has the same top row, member height and inside rows: their members change on the
  // same rows, and the sweep follows the first one's alone.
  bool SameRows = true;
  // Every one has the same pen.
  bool SamePen = true;
  std::int32_t LowestBottom = 0;
};

// Also brings each column's sweep to row Y.
TActiveSummary Summarize(TColumn* Columns, const std::int32_t* Active, std::size_t Count,
                         std::int32_t Y) {
  TActiveSummary s;
  const TColumn& first = Columns[Active[0]];
  s.SpanFirst = first.Left;
  s.SpanLast = first.Right;
  s.LowestBottom = first.Bottom;
  for (std::size_t i = 0; i < Count; ++i) {
    TColumn& c = Columns[Active[i]];
    const std::int32_t member = (Y - c.Top) / c.Height;
    c.MemberTop = c.Top + member * c.Height;
    c.MemberBrush = c.FirstBrush + static_cast<std::uint32_t>(member);
    s.LowestBottom = std::min(s.LowestBottom, c.Bottom);
    s.SameRows = s.SameRows && c.Top == first.Top && c.Height == first.Height &&
                 c.InnerTop == first.InnerTop && c.InnerBottom == first.InnerBottom;
    s.SamePen = s.SamePen && c.Pen == first.Pen;
    if (!c.Fill || c.Left > s.SpanLast || c.Right < s.SpanFirst) s.FilledOneSpan = false;
    s.SpanFirst = std::min(s.SpanFirst, c.Left);
    s.SpanLast = std::max(s.SpanLast, c.Right);
  }
  return s;
}

}  // namespace

// A sweep from the top row down. The columns that cover the current row are kept in the order
// they were drawn, so that where they overlap the later one wins, as if each rectangle had been
// painted on its own. Between two rows where a column starts or ends, or one of its members
// starts or passes an edge of its inside, every row is the same wherever a column paints it:
// the first of them is painted and each row below copied from the one above, so that the
// bitmap is written in order, each pixel once.
void TRectangleBatch::PaintAll() {
  TColumn* columns = FColumns.get();
  const std::uint32_t* brushes = FBrushes.get();
  const std::size_t count = FCount;
  FCount = 0;
  FMembers = 0;
  FLast = &FNone;

  // The columns by top row, in drawing order within a row: a stable counting sort, unless they
  // came in that order.
  std::int32_t* order = FOrder.data();
  if (FSorted) {
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::int32_t>(i);
  } else {
    FRowStarts.assign(static_cast<std::size_t>(FHeight) + 1, 0);
    std::int32_t* rowStarts = FRowStarts.data();
    for (std::size_t i = 0; i < count; ++i) ++rowStarts[columns[i].Top + 1];
    for (std::int32_t y = 0; y < FHeight; ++y) rowStarts[y + 1] += rowStarts[y];
    for (std::size_t i = 0; i < count; ++i)
      order[rowStarts[columns[i].Top]++] = static_cast<std::int32_t>(i);
  }
  FSorted = true;

  std::int32_t* active = FActive.data();
  std::int32_t* merged = FMerged.data();
  std::size_t activeCount = 0, next = 0;
  const std::ptrdiff_t stride = FWidth;
  TActiveSummary summary;
  std::int32_t y = 0;
  for (;;) {
    if (activeCount == 0) {
      if (next == count) break;
      y = columns[order[next]].Top;
    }

    // Those starting here join the ones still going, both lists in drawing order.
    std::size_t joinEnd = next;
    while (joinEnd < count && columns[order[joinEnd]].Top == y) ++joinEnd;
    if (joinEnd != next) {
      std::merge(active, active + activeCount, order + next, order + joinEnd, merged);
      activeCount += joinEnd - next;
      next = joinEnd;
      std::swap(active, merged);
      summary = Summarize(columns, active, activeCount, y);
    }

    // The rows from here up to the next change come out the same.
    TColumn& first = columns[active[0]];
    std::int32_t runEnd =
        std::min(next < count ? columns[order[next]].Top : FHeight, summary.LowestBottom);
    if (summary.SameRows) {
      MoveTo(first, y);
    } else {
      for (std::size_t i = 0; i < activeCount; ++i) {
        TColumn& c = columns[active[i]];
        MoveTo(c, y);
        runEnd = std::min(runEnd, MemberRow(c, y).NextChange);
      }
    }
    const TMemberRow firstRow = MemberRow(first, y);
    if (summary.SameRows) runEnd = std::min(runEnd, firstRow.NextChange);
    // With the same rows, the member the sweep is in is the same for every column.
    const std::uint32_t member = first.MemberBrush - first.FirstBrush;
    const auto brushOf = [&](const TColumn& C) {
      return brushes[summary.SameRows ? C.FirstBrush + member : C.MemberBrush];
    };
    const auto outlineOf = [&](const TColumn& C) {
      return summary.SameRows ? firstRow.Outline : MemberRow(C, y).Outline;
    };

    // The outline rows of columns that share their rows and pen, such as one row of a grid's
    // cells, are one run of the pen.
    std::uint32_t* row = FPixels + y * stride;
    if (summary.SameRows && summary.SamePen && summary.FilledOneSpan && firstRow.Outline) {
      const TQuad pen(first.Pen);
      for (std::int32_t fill = y; fill < runEnd; ++fill, row += stride)
        FillPixels(row + summary.SpanFirst, summary.SpanLast - summary.SpanFirst, pen);
    } else {
      for (std::size_t i = 0; i < activeCount; ++i) {
        const TColumn& c = columns[active[i]];
        if (outlineOf(c))
          FillPixels(row + c.Left, c.Right - c.Left, TQuad(c.Pen));
        else if (c.Framed)
          PaintFramedRow(row, c, brushOf(c));
        else
          PaintInsideRow(row, c, brushOf(c));
      }
      // Each row below is copied from the one above it, which the cache still holds.
      for (std::int32_t copy = y + 1; copy < runEnd; ++copy) {
        row += stride;
        if (summary.FilledOneSpan) {
          std::memcpy(row + summary.SpanFirst, row - stride + summary.SpanFirst,
                      static_cast<std::size_t>(summary.SpanLast - summary.SpanFirst) * sizeof *row);
          continue;
        }
        for (std::size_t i = 0; i < activeCount; ++i) {
          const TColumn& c = columns[active[i]];
          ForEachPaintedSpan(c, outlineOf(c), [&](std::int32_t First, std::int32_t Last) {
            std::memcpy(row + First, row - stride + First,
                        static_cast<std::size_t>(Last - First) * sizeof *row);
          });
        }
      }
    }

    y = runEnd;
    if (runEnd == summary.LowestBottom) {
      activeCount = static_cast<std::size_t>(
          std::remove_if(active, active + activeCount,
                         [&](std::int32_t i) { return columns[i].Bottom <= runEnd; }) -
          active);
      if (activeCount != 0) summary = Summarize(columns, active, activeCount, y);
    }
  }
}
