#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The rectangles drawn on one bitmap since its pixels were last needed, painted all at once
// row by row. A repaint draws its cells column by column; painted as they come, each cell's
// rows lie a whole bitmap row apart, which no cache or prefetcher helps with. Painted here,
// the pixels are written once each, top to bottom, and rows that come out the same are
// copied rather than painted again.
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

  static bool IsFramed(const TRectangle& R) {
    return R.Fill && R.InnerLeft == R.Left + 1 && R.InnerRight == R.Right - 1 &&
           R.Right - R.Left >= 5;
  }

  // At most this many rectangles wait, under a megabyte; one more paints those first, which
  // costs little more than painting them at the end: each pixel they cover is still written
  // once for them.
  static constexpr std::size_t MaxRectangles = 16384;

  TRectangleBatch(std::uint32_t* Pixels, std::int32_t Width, std::int32_t Height)
      : FPixels(Pixels), FWidth(Width), FHeight(Height) {}
  TRectangleBatch(const TRectangleBatch&) = delete;
  TRectangleBatch& operator=(const TRectangleBatch&) = delete;

  void Add(const TRectangle& Rectangle) {
    if (FCount == FCapacity) [[unlikely]]
      MakeRoom();
    FRectangles[FCount++] = Rectangle;
  }

  // Paints every waiting rectangle, in the order they were added, and empties the batch. Its
  // storage is kept, so a repaint of the same size allocates nothing.
  void Paint() {
    if (FCount != 0) PaintAll();
  }

 private:
  void MakeRoom();
  void PaintAll();

  std::uint32_t* FPixels;
  std::int32_t FWidth;
  std::int32_t FHeight;
  std::unique_ptr<TRectangle[]> FRectangles;
  std::size_t FCount = 0;
  std::size_t FCapacity = 0;
  // Working storage of a paint, kept between paints.
  std::vector<std::int32_t> FRowStarts;
  std::vector<std::int32_t> FOrder;
  std::vector<std::int32_t> FActive;
  std::vector<std::int32_t> FMerged;
};
