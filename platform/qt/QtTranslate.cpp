#include "platform/qt/QtTranslate.h"

#include <QApplication>
#include <QPalette>

#include "platform/Graphics.h"

std::optional<TMouseButton> ToMouseButton(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::LeftButton:
      return mbLeft;
    case Qt::RightButton:
      return mbRight;
    case Qt::MiddleButton:
      return mbMiddle;
    default:
      return std::nullopt;
  }
}

TShiftState ToShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  TShiftState shift;
  if (Modifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (Modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  if (Modifiers & Qt::AltModifier) shift.Include(ssAlt);
  if (Buttons & Qt::LeftButton) shift.Include(ssLeft);
  if (Buttons & Qt::RightButton) shift.Include(ssRight);
  if (Buttons & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

QColor ToQColor(TColor Color) {
  const std::uint32_t rgb = ColorToRGB(Color);
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

TColor QtSystemColor(TColor SystemColor) {
  const QPalette palette = QApplication::palette();
  const QColor color =
      palette.color(SystemColor == clWindowText ? QPalette::WindowText : QPalette::Button);
  return static_cast<TColor>(color.rgb() & 0xFFFFFFu);
}
