#pragma once

#include <QColor>
#include <Qt>
#include <optional>

#include "platform/Types.h"

// One translation per Qt type that crosses into the component library.
std::optional<TMouseButton> ToMouseButton(Qt::MouseButton Button);
TShiftState ToShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
QColor ToQColor(TColor Color);
// The system colours as the application's palette has them.
TColor QtSystemColor(TColor SystemColor);
