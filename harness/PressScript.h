#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <vector>

#include "harness/Cells.h"
#include "platform/Types.h"

// Press scripts and the cells they must leave marked, the same for every window system the
// program is tested on. Buttons are numbered as X numbers them (1 left, 2 middle, 3 right) and
// keys are named by their X keysym names; each suite maps them onto its own input.
namespace PressButton {
inline constexpr unsigned Left = 1, Middle = 2, Right = 3;
}  // namespace PressButton

// One scripted step, at image positions.
struct TStep {
  enum { Move, Down, Up, KeyDown, KeyUp } Kind;
  int X = 0, Y = 0;
  unsigned Button = 0;
  const char* Key = nullptr;
};

std::vector<TStep> At(int X, int Y);
std::vector<TStep> Down(unsigned Button);
std::vector<TStep> Up(unsigned Button);
std::vector<TStep> Click(unsigned Button, int X, int Y);
std::vector<TStep> Holding(const char* Key, std::vector<TStep> Steps);
std::vector<TStep> Join(std::initializer_list<std::vector<TStep>> Parts);

TCellSet Row(std::int32_t From, std::int32_t To, std::int32_t Y);

struct TScript {
  const char* Name;
  std::vector<TStep> Steps;
  TCellSet Marked;
  // The start cell of a line still open after the steps, if one is.
  std::optional<TPoint> Open;
};

void PrintTo(const TScript& Script, std::ostream* Out);

extern const TCellSet TypicalLine;

// The press sequences every window backend must show the same way.
std::vector<TScript> ScriptedCases();

// The cell each suite clicks after a script, at image pixel (MarkerX, MarkerY). No script
// touches it, and input reaches the program in order, so once it shows, everything before it
// has been handled.
inline constexpr TPoint MarkerCell{49, 0};
inline constexpr int MarkerX = 495, MarkerY = 495;

// The cells the script leaves marked once the marker click has followed it: the marker cell,
// and the walk to it from a line the script left open.
TCellSet MarkedWithMarker(const TScript& Script);
