#pragma once

// The small value types every part of the library uses: points, rectangles, colours, mouse
// buttons, shift states, and Floor.

#include <cstdint>
#include <initializer_list>

// A cell coordinate or a pixel position.
struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;

  friend constexpr bool operator==(TPoint, TPoint) = default;
};

// The pixels Left..Right-1 by Top..Bottom-1; empty where Right <= Left or Bottom <= Top.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  // The rectangle at (Left, Top) of this size, its far edges held to the integer range.
  static TRect FromBounds(std::int32_t Left, std::int32_t Top, std::int32_t Width,
                          std::int32_t Height);

  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr std::int64_t Width() const { return std::int64_t{Right} - Left; }
  constexpr std::int64_t Height() const { return std::int64_t{Bottom} - Top; }
  constexpr bool Contains(std::int32_t X, std::int32_t Y) const {
    return X >= Left && X < Right && Y >= Top && Y < Bottom;
  }

  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// The pixels both rectangles cover; an empty rectangle when they share none.
TRect Intersect(const TRect& A, const TRect& B);
// The smallest rectangle that covers both; an empty one counts for nothing.
TRect Union(const TRect& A, const TRect& B);

// A 24-bit RGB colour, 0xRRGGBB, or a system colour that the window system resolves when it
// paints. System colours carry SystemColorFlag so that no RGB value can be mistaken for one.
enum TColor : std::uint32_t {
  clBlack = 0x000000,
  clWhite = 0xFFFFFF,
  clBtnFace = 0xFF00000F,
  clWindowText = 0xFF000008,
};

inline constexpr std::uint32_t SystemColorFlag = 0xFF000000;

constexpr bool IsSystemColor(TColor Color) { return (Color & SystemColorFlag) == SystemColorFlag; }

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// A set of up to 32 enumerators of a small enumeration, stored as bits.
template <class TElement>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<TElement> Items) {
    for (TElement item : Items) Include(item);
  }

  constexpr bool Contains(TElement Item) const { return (Bits & Bit(Item)) != 0; }
  constexpr bool Empty() const { return Bits == 0; }
  constexpr TSet& Include(TElement Item) {
    Bits |= Bit(Item);
    return *this;
  }
  constexpr TSet& Exclude(TElement Item) {
    Bits &= ~Bit(Item);
    return *this;
  }

  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  static constexpr std::uint32_t Bit(TElement Item) {
    return std::uint32_t{1} << static_cast<unsigned>(Item);
  }

  std::uint32_t Bits = 0;
};

// The modifier keys and mouse buttons held during a mouse event, and ssDouble for the second
// press of a double-click.
using TShiftState = TSet<TShiftStateItem>;

// Rounds toward negative infinity, saturating at the limits of a signed 32-bit integer so that
// no argument can make the conversion undefined. NaN gives 0.
std::int32_t Floor(double X);
