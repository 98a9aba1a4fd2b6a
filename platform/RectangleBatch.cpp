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

// A repaint draws its cells column by column; painted as they come, each cell's rows lie a whole
// bitmap row apart, which no cache or prefetcher helps with, so they wait here to be painted row
// by row. A rectangle of the same shape and pen as the one drawn just before, stacked directly
// below it, as the cells of a grid's column come, joins that one's column and stores only its
// brush. The members of a column are disjoint and were drawn one after another, so painting the
// column as one rectangle at its place in the drawing order gives the same pixels, and a grid's
// repaint is one record per column.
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

// The sweep from the top row down. The columns that cover the current row are kept in the
// order they were drawn, so that where they overlap the later one wins, as if each rectangle
// had been painted on its own. Between two rows where a column starts or ends, or one of its
// members starts or passes an edge of its inside, every row is the same wherever a column
// paints it: the first of them is painted and each row below copied from the one above, so
// that the bitmap is written in order, each pixel once.
class TSweep {
 public:
  TSweep(TColumn* AColumns, const std::uint32_t* ABrushes, const std::int32_t* AOrder,
         std::size_t ACount, std::int32_t* AActive, std::int32_t* AMerged, std::uint32_t* APixels,
         std::int32_t AWidth, std::int32_t AHeight)
      : FColumns(AColumns),
        FBrushes(ABrushes),
        FOrder(AOrder),
        FCount(ACount),
        FActive(AActive),
        FMerged(AMerged),
        FPixels(APixels),
        FStride(AWidth),
        FHeight(AHeight) {}

  void PaintEveryRow() {
    while (FActiveCount != 0 || FNext != FCount) {
      if (FActiveCount == 0) FY = FColumns[FOrder[FNext]].Top;
      JoinThoseStartingHere();
      const std::int32_t end = EndOfSameRows();
      PaintRows(end);
      FY = end;
      if (end == FSummary.LowestBottom) LeaveThoseEndingHere();
    }
  }

 private:
  // Those starting at this row join the ones still going, both lists in drawing order.
  void JoinThoseStartingHere() {
    std::size_t joinEnd = FNext;
    while (joinEnd < FCount && FColumns[FOrder[joinEnd]].Top == FY) ++joinEnd;
    if (joinEnd == FNext) return;
    std::merge(FActive, FActive + FActiveCount, FOrder + FNext, FOrder + joinEnd, FMerged);
    FActiveCount += joinEnd - FNext;
    FNext = joinEnd;
    std::swap(FActive, FMerged);
    FSummary = Summarize(FColumns, FActive, FActiveCount, FY);
  }

  // The row before which the rows from here come out the same, with each column's sweep
  // moved on to this row.
  std::int32_t EndOfSameRows() {
    std::int32_t end =
        std::min(FNext < FCount ? FColumns[FOrder[FNext]].Top : FHeight, FSummary.LowestBottom);
    TColumn& first = FColumns[FActive[0]];
    if (FSummary.SameRows) {
      MoveTo(first, FY);
      return std::min(end, MemberRow(first, FY).NextChange);
    }
    for (std::size_t i = 0; i < FActiveCount; ++i) {
      TColumn& c = FColumns[FActive[i]];
      MoveTo(c, FY);
      end = std::min(end, MemberRow(c, FY).NextChange);
    }
    return end;
  }

  void PaintRows(std::int32_t End) {
    const TColumn& first = FColumns[FActive[0]];
    const TMemberRow firstRow = MemberRow(first, FY);
    std::uint32_t* row = FPixels + FY * FStride;
    // The outline rows of columns that share their rows and pen, such as one row of a grid's
    // cells, are one run of the pen.
    if (FSummary.SameRows && FSummary.SamePen && FSummary.FilledOneSpan && firstRow.Outline) {
      const TQuad pen(first.Pen);
      for (std::int32_t y = FY; y < End; ++y, row += FStride)
        FillPixels(row + FSummary.SpanFirst, FSummary.SpanLast - FSummary.SpanFirst, pen);
      return;
    }
    PaintFirstRow(row, firstRow, first.MemberBrush - first.FirstBrush);
    // Each row below is copied from the one above it, which the cache still holds.
    if (FSummary.FilledOneSpan) {
      const std::int32_t from = FSummary.SpanFirst;
      const auto bytes = static_cast<std::size_t>(FSummary.SpanLast - from) * sizeof *row;
      for (std::int32_t y = FY + 1; y < End; ++y, row += FStride)
        std::memcpy(row + FStride + from, row + from, bytes);
      return;
    }
    for (std::int32_t y = FY + 1; y < End; ++y, row += FStride) CopyColumns(row, firstRow);
  }

  // Member is the member the sweep is in, counted from each column's first, when every column
  // has the same rows. What the loops read of the sweep is read once: the pixels they write
  // could otherwise be the sweep's own fields, as far as the compiler knows.
  void PaintFirstRow(std::uint32_t* Row, const TMemberRow& FirstRow, std::uint32_t Member) const {
    const TColumn* columns = FColumns;
    const std::int32_t* active = FActive;
    const std::uint32_t* brushes = FBrushes;
    const bool sameRows = FSummary.SameRows;
    const std::int32_t y = FY;
    for (std::size_t i = 0, count = FActiveCount; i < count; ++i) {
      const TColumn& c = columns[active[i]];
      const std::uint32_t brush = brushes[sameRows ? c.FirstBrush + Member : c.MemberBrush];
      if (sameRows ? FirstRow.Outline : MemberRow(c, y).Outline)
        FillPixels(Row + c.Left, c.Right - c.Left, TQuad(c.Pen));
      else if (c.Framed)
        PaintFramedRow(Row, c, brush);
      else
        PaintInsideRow(Row, c, brush);
    }
  }

  // Copies the pixels the columns paint from the row Above into the one below it.
  void CopyColumns(std::uint32_t* Above, const TMemberRow& FirstRow) const {
    const TColumn* columns = FColumns;
    const std::int32_t* active = FActive;
    const bool sameRows = FSummary.SameRows;
    const std::int32_t y = FY;
    const std::ptrdiff_t stride = FStride;
    for (std::size_t i = 0, count = FActiveCount; i < count; ++i) {
      const TColumn& c = columns[active[i]];
      const bool outline = sameRows ? FirstRow.Outline : MemberRow(c, y).Outline;
      ForEachPaintedSpan(c, outline, [&](std::int32_t First, std::int32_t Last) {
        std::memcpy(Above + stride + First, Above + First,
                    static_cast<std::size_t>(Last - First) * sizeof *Above);
      });
    }
  }

  void LeaveThoseEndingHere() {
    FActiveCount = static_cast<std::size_t>(
        std::remove_if(FActive, FActive + FActiveCount,
                       [&](std::int32_t i) { return FColumns[i].Bottom <= FY; }) -
        FActive);
    if (FActiveCount != 0) FSummary = Summarize(FColumns, FActive, FActiveCount, FY);
  }

  TColumn* FColumns;
  const std::uint32_t* FBrushes;
  const std::int32_t* FOrder;
  std::size_t FCount;
  std::int32_t* FActive;
  std::int32_t* FMerged;
  std::uint32_t* FPixels;
  std::ptrdiff_t FStride;
  std::int32_t FHeight;
  std::size_t FActiveCount = 0;
  std::size_t FNext = 0;
  std::int32_t FY = 0;
  TActiveSummary FSummary;
};

}  // namespace

// The columns by top row, in drawing order within a row: a stable counting sort, unless they
// came in that order.
const std::int32_t* TRectangleBatch::OrderByTop(std::size_t Count) {
  std::int32_t* order = FOrder.data();
  if (FSorted) {
    for (std::size_t i = 0; i < Count; ++i) order[i] = static_cast<std::int32_t>(i);
    return order;
  }
  FSorted = true;
  FRowStarts.assign(static_cast<std::size_t>(FHeight) + 1, 0);
  std::int32_t* rowStarts = FRowStarts.data();
  for (std::size_t i = 0; i < Count; ++i) ++rowStarts[FColumns[i].Top + 1];
  for (std::int32_t y = 0; y < FHeight; ++y) rowStarts[y + 1] += rowStarts[y];
  for (std::size_t i = 0; i < Count; ++i)
    order[rowStarts[FColumns[i].Top]++] = static_cast<std::int32_t>(i);
  return order;
}

namespace {

bool SameShape(const TColumn& A, const TColumn& B) {
  return A.Left == B.Left && A.Right == B.Right && A.InnerLeft == B.InnerLeft &&
         A.InnerRight == B.InnerRight && A.Top == B.Top && A.Bottom == B.Bottom &&
         A.Height == B.Height && A.InnerTop == B.InnerTop && A.InnerBottom == B.InnerBottom &&
         A.Pen == B.Pen && A.FirstBrush == B.FirstBrush && A.Fill == B.Fill;
}

bool Overlap(const TColumn& A, const TColumn& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// Beyond this many columns, telling whether any two overlap costs more than it can save.
constexpr std::size_t MostColumnsCompared = 256;

}  // namespace

// A repaint of a grid draws every cell again, and between two of them usually one cell's brush
// has changed: painting that cell's inside alone gives the same pixels as painting them all.
bool TRectangleBatch::RepaintChangedInsides() {
  FSameShapes = FPaintedKnown && FCount == FPainted.size() && FMembers == FPaintedBrushes.size();
  for (std::size_t i = 0; FSameShapes && i < FCount; ++i)
    FSameShapes = SameShape(FColumns[i], FPainted[i]);
  if (!FSameShapes || !FPaintedApart) return false;
  // Insides painted one by one lie a row apart each; where many changed, the sweep is quicker.
  std::size_t changed = 0;
  for (std::size_t i = 0; i < FMembers; ++i) changed += FBrushes[i] != FPaintedBrushes[i];
  if (changed > FMembers / 8) return false;
  for (std::size_t i = 0; i < FCount && changed != 0; ++i) {
    const TColumn& c = FColumns[i];
    const std::size_t members = static_cast<std::size_t>((c.Bottom - c.Top) / c.Height);
    for (std::size_t m = 0; m < members; ++m) {
      const std::size_t at = c.FirstBrush + m;
      const std::uint32_t brush = FBrushes[at];
      if (brush == FPaintedBrushes[at]) continue;
      --changed;
      FPaintedBrushes[at] = brush;
      if (!c.Fill) continue;
      const std::int32_t top = c.Top + static_cast<std::int32_t>(m) * c.Height;
      const TRect inside{c.InnerLeft, top + c.InnerTop, c.InnerRight, top + c.InnerBottom};
      const TQuad quad(brush);
      for (std::int32_t y = inside.Top; y < inside.Bottom; ++y)
        FillPixels(FPixels + std::ptrdiff_t{y} * FWidth + inside.Left,
                   static_cast<std::ptrdiff_t>(inside.Width()), quad);
      FChanged = Union(FChanged, inside);
    }
  }
  return true;
}

void TRectangleBatch::RememberPainted(std::size_t Count, std::size_t Members) {
  FPaintedBrushes.assign(FBrushes.get(), FBrushes.get() + Members);
  FPaintedKnown = true;
  // The same shapes as last time lie as far apart as they did.
  if (FSameShapes) return;
  FPainted.assign(FColumns.get(), FColumns.get() + Count);
  FPaintedApart = Count <= MostColumnsCompared;
  for (std::size_t i = 0; FPaintedApart && i < Count; ++i)
    for (std::size_t j = i + 1; FPaintedApart && j < Count; ++j)
      if (Overlap(FPainted[i], FPainted[j])) FPaintedApart = false;
  FPaintedKnown = true;
}

void TRectangleBatch::PaintAll() {
  const std::size_t count = FCount, members = FMembers;
  if (!RepaintChangedInsides()) {
    for (std::size_t i = 0; i < count; ++i) {
      const TColumn& c = FColumns[i];
      FChanged = Union(FChanged, {c.Left, c.Top, c.Right, c.Bottom});
    }
    RememberPainted(count, members);
    TSweep(FColumns.get(), FBrushes.get(), OrderByTop(count), count, FActive.data(), FMerged.data(),
           FPixels, FWidth, FHeight)
        .PaintEveryRow();
  }
  FCount = 0;
  FMembers = 0;
  FLast = &FNone;
  FSorted = true;
}
