// Any mix of presses, releases and double-clicks of any button, anywhere within 100,000 device
// pixels of the image and anywhere between device pixels, at ratios from 1/3 to 3, in logical
// units, delivered through the form as a window would, with releases that never
// arrive and captures the window system takes away among them: the press count, and every cell
// of the grid after every event, match an independent model of the device pixels, capture, the
// two-press rule and the line walk, and no cell ever goes from marked back to clear.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/Unit1.h"

namespace {

constexpr std::int32_t Offset = 16;  // The image's place in the client area.

std::int32_t FloorDiv10(std::int32_t V) { return V >= 0 ? V / 10 : -((-V + 9) / 10); }

// The ratios a window system reports, as fractions P / Q.
struct TRatio {
  std::int64_t P, Q;
};
constexpr TRatio Ratios[] = {{1, 1}, {5, 4}, {6, 5},     {3, 2},      {7, 4}, {2, 1},
                             {9, 8}, {3, 1}, {13, 6},    {4, 5},      {1, 2}, {179, 250},
                             {2, 3}, {1, 3}, {219, 100}, {1117, 1000}};

std::int64_t FloorDiv(std::int64_t A, std::int64_t B) {
  return A >= 0 ? A / B : -((-A + B - 1) / B);
}

// The device pixels worked out in whole numbers from the rule's words: the logical edge L lies
// at the device edge ceil(L x P / Q), and a press on a device pixel lands on the logical pixel
// whose edges hold it.
std::int32_t LogicalAt(std::int64_t Device, const TRatio& R) {
  const auto edge = [&](std::int64_t L) { return -FloorDiv(-L * R.P, R.Q); };
  std::int64_t logical = FloorDiv(Device * R.Q, R.P) + 2;
  while (edge(logical) > Device) --logical;
  return static_cast<std::int32_t>(logical);
}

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

  // The capture as the program's users see it: a left press takes it for what lies under the
  // pointer, the image or the form beside it; the left button's release ends it, whether or not
  // the window hears of it, and so does the window system taking it away. A press while it is
  // held goes to its holder; any other press belongs to what lies under the pointer.
  void Down(TMouseButton Button, std::int32_t X, std::int32_t Y) {
    const bool overImage = X >= Offset && X < Offset + 500 && Y >= Offset && Y < Offset + 500;
    const auto under = overImage ? Image : Form;
    const auto target = Button != mbLeft && Capture != None ? Capture : under;
    if (Button == mbLeft) Capture = under;
    if (target == Image) Press(X - Offset, Y - Offset);
  }

  void Released(TMouseButton Button) {
    if (Button == mbLeft) Capture = None;
  }

  void CaptureLost() { Capture = None; }
};

// A device position. Half the values fall on or just around the image at the ratio, where lines
// meet the grid; the rest anywhere within 100,000 device pixels of it.
std::int32_t Coordinate(const std::uint8_t* Bytes, const TRatio& R) {
  const std::uint32_t raw =
      std::uint32_t{Bytes[0]} | (std::uint32_t{Bytes[1]} << 8) | (std::uint32_t{Bytes[2]} << 16);
  const auto around = static_cast<std::uint32_t>((Offset + 530) * R.P / R.Q + 30);
  if (raw & 1) return static_cast<std::int32_t>((raw >> 1) % around) - 14;
  return static_cast<std::int32_t>((raw >> 1) % 200001) - 100000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // Every press repaints the whole grid, so inputs are kept short for the fuzzer to try many.
  // The first two bytes choose the screen's ratio; the second is kept for what else a screen
  // may come to be told by.
  constexpr std::size_t EventSize = 8, MaxEvents = 24;
  if (Size < 2) return 0;
  const TRatio ratio = Ratios[Data[0] % std::size(Ratios)];
  Data += 2;
  Size -= 2;
  TApplication application;
  application.CreateForm(Form1);
  const double value = static_cast<double>(ratio.P) / static_cast<double>(ratio.Q);
  // Room enough for the form at any of the ratios, so that the one worked at is the screen's.
  Form1->ScreenChanged({value, TRect{0, 0, 1 << 20, 1 << 20}, {}});
  TModel model;
  // The buttons that are down, whatever the window has heard.
  TShiftState held;
  for (std::size_t at = 0; at + EventSize <= Size && at / EventSize < MaxEvents; at += EventSize) {
    const std::uint8_t* event = Data + at;
    const auto button = static_cast<TMouseButton>((event[0] >> 3) % 3);
    const TShiftStateItem buttonItem = button == mbLeft    ? ssLeft
                                       : button == mbRight ? ssRight
                                                           : ssMiddle;
    // A device pixel, and where on it, in the logical pixels a window system with no window
    // counts in.
    const std::int32_t deviceX = Coordinate(event + 2, ratio),
                       deviceY = Coordinate(event + 5, ratio);
    const double within = (event[1] >> 3) / 32.0;
    const auto units = [&](std::int32_t Device) { return (Device + within) / value; };
    const double x = units(deviceX), y = units(deviceY);
    const std::int32_t logicalX = LogicalAt(deviceX, ratio), logicalY = LogicalAt(deviceY, ratio);
    const auto withHeld = [&] {
      TShiftState shift;
      if (event[1] & 1) shift.Include(ssShift);
      if (event[1] & 2) shift.Include(ssCtrl);
      if (event[1] & 4) shift.Include(ssAlt);
      for (TShiftStateItem b : {ssLeft, ssRight, ssMiddle})
        if (held.Contains(b)) shift.Include(b);
      return shift;
    };

    switch (event[0] % 8) {
      case 0:
      case 1:
      case 2:
      case 3: {
        // A button goes down only once it is up: one still held had its release lost.
        if (held.Contains(buttonItem)) {
          held.Exclude(buttonItem);
          model.Released(button);
        }
        held.Include(buttonItem);
        TShiftState shift = withHeld();
        if (event[0] % 8 == 3) shift.Include(ssDouble);
        Form1->MousePressed(button, shift, x, y);
        model.Down(button, logicalX, logicalY);
        break;
      }
      case 4:
      case 5:
        // A release may come for a button pressed over another window, too.
        held.Exclude(buttonItem);
        Form1->MouseReleased(button, withHeld(), x, y);
        model.Released(button);
        break;
      case 6:
        // The button goes up where the window does not hear of it.
        held.Exclude(buttonItem);
        model.Released(button);
        break;
      case 7:
        Form1->MouseCaptureLost();
        model.CaptureLost();
        break;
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
