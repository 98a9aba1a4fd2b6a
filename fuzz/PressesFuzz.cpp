// Any mix of presses, releases and double-clicks of any button, anywhere within 100,000 pixels
// of the image, delivered through the form as the window would: the press count, and every
// cell of the grid after every event, match an independent model of capture, the two-press
// rule and the line walk, and no cell ever goes from marked back to clear.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/Unit1.h"

namespace {

constexpr std::int32_t Offset = 16;  // The image's place in the client area.

std::int32_t FloorDiv10(std::int32_t V) { return V >= 0 ? V / 10 : -((-V + 9) / 10); }

// The program's behaviour worked out another way: the walk from its closed form, each minor
// offset rounded from the exact line with ties toward the end cell.
struct TModel {
  std::array<bool, 2500> Cells{};
  std::int32_t ClickCount = 0;
  TPoint Start;
  enum { None, Image, Form } Capture = None;

  void Mark(std::int64_t X, std::int64_t Y) {
    if (X >= 0 && X < 50 && Y >= 0 && Y < 50) Cells[static_cast<std::size_t>(X + Y * 50)] = true;
  }

  void Walk(TPoint A, TPoint B) {
    const std::int64_t dx = std::int64_t{B.X} - A.X, dy = std::int64_t{B.Y} - A.Y;
    const bool alongY = std::llabs(dy) >= std::llabs(dx);
    if (alongY ? A.Y > B.Y : A.X > B.X) std::swap(A, B);
    const std::int64_t major = alongY ? std::int64_t{B.Y} - A.Y : std::int64_t{B.X} - A.X;
    const std::int64_t minor = alongY ? std::int64_t{B.X} - A.X : std::int64_t{B.Y} - A.Y;
    const std::int64_t e = std::llabs(minor), sign = minor > 0 ? 1 : -1;
    for (std::int64_t i = 1; i < major; ++i) {
      const std::int64_t step = (2 * e * i + major) / (2 * major);
      if (alongY)
        Mark(A.X + sign * step, A.Y + i);
      else
        Mark(A.X + i, A.Y + sign * step);
    }
  }

  void Press(std::int32_t X, std::int32_t Y) {
    const TPoint cell{FloorDiv10(X), 49 - FloorDiv10(Y)};
    Mark(cell.X, cell.Y);
    if (ClickCount == 0) {
      Start = cell;
      ClickCount = 1;
    } else {
      Walk(Start, cell);
      ClickCount = 0;
    }
  }

  void Down(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
    if (!Shift.Contains(ssLeft)) Capture = None;
    const bool overImage = X >= Offset && X < Offset + 500 && Y >= Offset && Y < Offset + 500;
    const auto target = Capture != None ? Capture : overImage ? Image : Form;
    if (Button == mbLeft) Capture = target;
    if (target == Image) Press(X - Offset, Y - Offset);
  }

  void Up(TMouseButton Button) {
    if (Button == mbLeft) Capture = None;
  }
};

std::int32_t Coordinate(const std::uint8_t* Bytes) {
  const std::uint32_t raw =
      std::uint32_t{Bytes[0]} | (std::uint32_t{Bytes[1]} << 8) | (std::uint32_t{Bytes[2]} << 16);
  // Half the values fall on or just around the image, where lines meet the grid; the rest
  // anywhere within 100,000 pixels of it.
  if (raw & 1) return static_cast<std::int32_t>((raw >> 1) % 560) - 30 + Offset;
  return static_cast<std::int32_t>((raw >> 1) % 200001) - 100000 + Offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // Every press repaints the whole grid, so inputs are kept short for the fuzzer to try many.
  constexpr std::size_t EventSize = 8, MaxEvents = 24;
  TApplication application;
  application.CreateForm(Form1);
  TModel model;
  TShiftState held;
  for (std::size_t at = 0; at + EventSize <= Size && at / EventSize < MaxEvents; at += EventSize) {
    const std::uint8_t* event = Data + at;
    const auto button = static_cast<TMouseButton>((event[0] >> 2) % 3);
    const TShiftStateItem buttonItem = button == mbLeft    ? ssLeft
                                       : button == mbRight ? ssRight
                                                           : ssMiddle;
    const std::int32_t x = Coordinate(event + 2), y = Coordinate(event + 5);
    TShiftState shift;
    if (event[1] & 1) shift.Include(ssShift);
    if (event[1] & 2) shift.Include(ssCtrl);
    if (event[1] & 4) shift.Include(ssAlt);

    if (event[0] % 3 == 1) {
      held.Exclude(buttonItem);
      for (TShiftStateItem b : {ssLeft, ssRight, ssMiddle})
        if (held.Contains(b)) shift.Include(b);
      Form1->MouseUp(button, shift, x, y);
      model.Up(button);
    } else {
      held.Include(buttonItem);
      for (TShiftStateItem b : {ssLeft, ssRight, ssMiddle})
        if (held.Contains(b)) shift.Include(b);
      if (event[0] % 3 == 2) shift.Include(ssDouble);
      Form1->MouseDown(button, shift, x, y);
      model.Down(button, shift, x, y);
    }

    if (ClickCount != model.ClickCount) std::abort();
    const auto cells = Raster->Cells();
    if (cells.size() != model.Cells.size() ||
        std::memcmp(cells.data(), model.Cells.data(), cells.size()) != 0)
      std::abort();
  }
  Form1 = nullptr;
  return 0;
}
