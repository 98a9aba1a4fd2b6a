#pragma once

// The pointer buttons and modifier keys both browser drivers take, in the DevTools protocol's
// own terms: modifier bits as its "modifiers" field, a button's bit as in its "buttons" field.
enum class TBrowserButton { Left, Middle, Right };

inline constexpr unsigned ModifierAlt = 1, ModifierControl = 2, ModifierMeta = 4, ModifierShift = 8;

constexpr unsigned ButtonBit(TBrowserButton Button) {
  switch (Button) {
    case TBrowserButton::Left:
      return 1;
    case TBrowserButton::Right:
      return 2;
    case TBrowserButton::Middle:
      return 4;
  }
  return 0;
}
