#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Types.h"

// The canvas's record of what was drawn on one bitmap since its pixels were last needed, kept
// behind the canvas. Add and AddCell take rectangles already clipped to the bitmap and cost a
// few stores each; Flush paints them all, as if one after another in the order they came,
// writing each pixel once, top to bottom. The bitmap flushes before its pixels are read.
class TRectangleBatch {
 public:
  // One rectangle, clipped to the bitmap and not empty. Rows InnerTop..InnerBottom-1 are
  // inside rows: there Left..InnerLeft-1 and InnerRight..Right-1 take the pen, and
  // InnerLeft..InnerRight-1 the brush when Fill is set. Every other row takes the pen across.
  // Top <= InnerTop <= InnerBottom <= Bottom and Left <= InnerLeft <= InnerRight <= Right.
  // Framed says the outline is 1 pixel wide each side, the inside filled and the whole at least
  // 5 pixels wide, the common case, which inside rows paint in fewer stores.
  struct TRectangle {
    std::int32_t Left, Top, Right, Bottom;
    std::int32_t InnerLeft, InnerTop, InnerRight, InnerBottom;
    std::uint32_t Pen, Brush;
    bool Fill;
    bool Framed;
  };

  // Equal rectangles stacked from Top down to Bottom, Height rows each, the first member's
  // brush at FirstBrush and each next one's after it. The inside rows of a member are
  // InnerTop..InnerBottom-1 counted from its own top. Cell says the outline is 1 pixel wide
  // each side and the inside filled.
  struct TColumn {
    std::int32_t Left, Right, InnerLeft, InnerRight;
    std::int32_t Top, Bottom, Height, InnerTop, InnerBottom;
    std::uint32_t Pen;
    std::uint32_t FirstBrush;
    bool Fill, Framed, Cell;
    // While painting: the top row and the brush of the member the sweep is in.
    std::int32_t MemberTop;
    std::uint32_t MemberBrush;
  };

  static bool IsFramed(const TRectangle& R) {
    return R.Fill && R.InnerLeft == R.Left + 1 && R.InnerRight == R.Right - 1 &&
           R.Right - R.Left >= 5;
  }

  // At most this many columns wait, and at most MaxMembers rectangles in them; one more paints
  // those first, which costs little more than painting them at the end: each pixel they cover
  // is still written once for them. Members take a word each, so that a grid of 200 x 200 cells
  // is still painted in one sweep.
  static constexpr std::size_t MaxRectangles = 16384;
  static constexpr std::size_t MaxMembers = 65536;

  TRectangleBatch(std::uint32_t* Pixels, std::int32_t Width, std::int32_t Height)
      : FPixels(Pixels), FWidth(Width), FHeight(Height) {}
  TRectangleBatch(const TRectangleBatch&) = delete;
  TRectangleBatch& operator=(const TRectangleBatch&) = delete;

  void Add(const TRectangle& Rectangle);

  // A rectangle lying wholly on the bitmap, at least 2 pixels each way, with a 1-pixel outline
  // and a filled inside: the cell of a grid. One below the last of the same kind only stores
  // its brush.
  void AddCell(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
               std::uint32_t Pen, std::uint32_t Brush) {
    const TColumn& last = *FLast;
    if (Y1 == last.Bottom && X1 == last.Left && X2 == last.Right && Y2 - Y1 == last.Height &&
        Pen == last.Pen && last.Cell && FMembers != FMemberCapacity) [[likely]] {
      FBrushes[FMembers++] = Brush;
      FLast->Bottom = Y2;
      return;
    }
    Add({X1, Y1, X2, Y2, X1 + 1, Y1 + 1, X2 - 1, Y2 - 1, Pen, Brush, true, X2 - X1 >= 5});
  }

  // Paints every waiting rectangle, in the order they were added, and empties the batch. Its
  // storage is kept, so a repaint of the same size allocates nothing. Returns the box of pixels
  // that may have changed, empty when none did.
  TRect Flush() {
    if (FCount != 0) PaintAll();
    const TRect changed = FChanged;
    FChanged = {};
    return changed;
  }

  // Someone else wrote to the pixels, so what the batch last painted may no longer show.
  void PixelsWritten() { FPaintedKnown = false; }

 private:
  void MakeRoomForMember();
  void MakeRoomForColumn();
  void PaintAll();
  // Where the rectangles waiting are those painted last, shape for shape and pen for pen, and
  // no two of them overlap, only the insides whose brush is new need painting; false where
  // that does not hold.
  bool RepaintChangedInsides();
  void RememberPainted(std::size_t Count, std::size_t Members);
  const std::int32_t* OrderByTop(std::size_t Count);

  std::uint32_t* FPixels;
  std::int32_t FWidth;
  std::int32_t FHeight;
  std::unique_ptr<TColumn[]> FColumns;
  std::size_t FCount = 0;
  // One brush for each member of each column.
  std::unique_ptr<std::uint32_t[]> FBrushes;
  std::size_t FMembers = 0;
  std::size_t FColumnCapacity = 0;
  std::size_t FMemberCapacity = 0;
  // Whether the columns came in order of their top rows, which spares sorting them.
  bool FSorted = true;
  // The column a rectangle may join: the last one, or while there is none one that no
  // rectangle matches.
  static constexpr TColumn NoColumn{0, 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, false, false, false, 0, 0};
  TColumn FNone = NoColumn;
  TColumn* FLast = &FNone;
  // The rectangles of the last paint, their brushes, whether they lie apart, and whether the
  // pixels still show them.
  std::vector<TColumn> FPainted;
  std::vector<std::uint32_t> FPaintedBrushes;
  bool FPaintedApart = false;
  bool FPaintedKnown = false;
  // Whether the rectangles waiting have the shapes of those painted last.
  bool FSameShapes = false;
  // The box of the pixels painted since the last flush returned it.
  TRect FChanged;
  // Working storage of a paint, kept between paints.
  std::vector<std::int32_t> FRowStarts;
  std::vector<std::int32_t> FOrder;
  std::vector<std::int32_t> FActive;
  std::vector<std::int32_t> FMerged;
};
