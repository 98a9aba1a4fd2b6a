#include "platform/web/WebTranslate.h"

#include <cmath>

namespace {

// How far a product of a logical position and a ratio may miss a whole number by rounding
// alone: far below the smallest fraction that a device pixel ratio puts into a position.
constexpr double Rounding = 1e-6;

}  // namespace

std::optional<TMouseButton> ToMouseButton(int Button) {
  switch (Button) {
    case 0:
      return mbLeft;
    case 1:
      return mbMiddle;
    case 2:
      return mbRight;
    default:
      return std::nullopt;
  }
}

TShiftState ToShiftState(int Buttons, bool Shift, bool Ctrl, bool Alt) {
  TShiftState state;
  if (Shift) state.Include(ssShift);
  if (Ctrl) state.Include(ssCtrl);
  if (Alt) state.Include(ssAlt);
  if (Buttons & 1) state.Include(ssLeft);
  if (Buttons & 2) state.Include(ssRight);
  if (Buttons & 4) state.Include(ssMiddle);
  return state;
}

bool IsDoubleClick(int Clicks) { return Clicks > 0 && Clicks % 2 == 0; }

std::int32_t ToDevice(std::int32_t Logical, double Ratio) {
  return Floor(std::ceil(Logical * Ratio - Rounding));
}

std::int32_t ToLogicalSize(double Css) { return Floor(std::ceil(Css - Rounding)); }
