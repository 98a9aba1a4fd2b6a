#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Types.h"
#include "platform/win32/Win32Api.h"

// One translation per kind of Win32 value that crosses into the component library. None of
// them touches a window, so they can be checked without one.

// The button of a press, double-click or release message, or none for any other message.
std::optional<TMouseButton> ToMouseButton(UINT Message);
bool IsButtonDoubleClick(UINT Message);
bool IsButtonRelease(UINT Message);

// The modifier keys and the buttons held, from a mouse message's key flags (MK_*) and whether
// Alt is down, which those flags do not carry.
TShiftState ToShiftState(WPARAM Keys, bool AltDown);

// A mouse message's client position in device pixels, signed: left of or above the client
// area it is negative.
TPoint ToDevicePosition(LPARAM Position);

// A bare tap of Alt (or F10) asks the default handling for menu mode with no key given; the
// window has no menu bar, so that mode would only swallow the next press. Alt+Space, and
// every system command with a key, are not this.
bool IsBareMenuKey(WPARAM Command, LPARAM Key);

// A system colour (clBtnFace, clWindowText) as the system reports it, in RGB.
TColor Win32SystemColor(TColor SystemColor);

// UTF-8 text, such as a form's caption, as the wide text the system's functions take. Bytes
// that are not UTF-8 come out as replacement characters.
std::wstring ToWide(std::string_view Text);
