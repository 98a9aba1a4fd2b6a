#pragma once

// The Win32 messages that carry input into the component library, translated with no window
// and without <windows.h>: the few message numbers and bits it needs are written here from the
// system's documented values (the backend's tests hold them against the system's own headers),
// so that the translation builds and is fuzzed on any system.

#include <cstdint>
#include <optional>

#include "platform/Types.h"

namespace Win32 {

// Mouse messages (WM_*).
inline constexpr std::uint32_t MouseMove = 0x0200;
inline constexpr std::uint32_t LButtonDown = 0x0201, LButtonUp = 0x0202, LButtonDblClk = 0x0203;
inline constexpr std::uint32_t RButtonDown = 0x0204, RButtonUp = 0x0205, RButtonDblClk = 0x0206;
inline constexpr std::uint32_t MButtonDown = 0x0207, MButtonUp = 0x0208, MButtonDblClk = 0x0209;
inline constexpr std::uint32_t XButtonDown = 0x020B;

// The keys and buttons a mouse message says are down (MK_*).
inline constexpr std::uintptr_t KeyLButton = 0x0001, KeyRButton = 0x0002, KeyShift = 0x0004,
                                KeyControl = 0x0008, KeyMButton = 0x0010, KeyXButton1 = 0x0020,
                                KeyXButton2 = 0x0040;

// The system command of the menu keys (SC_KEYMENU); its low four bits are the system's own.
inline constexpr std::uintptr_t CommandKeyMenu = 0xF100;

}  // namespace Win32

// The button of a press, double-click or release message, or none for any other message.
std::optional<TMouseButton> ToMouseButton(std::uint32_t Message);
bool IsButtonDoubleClick(std::uint32_t Message);
bool IsButtonRelease(std::uint32_t Message);

// The modifier keys and the buttons held, from a mouse message's key flags (MK_*) and whether
// Alt is down, which those flags do not carry.
TShiftState ToShiftState(std::uintptr_t Keys, bool AltDown);

// A mouse message's client position in device pixels, signed: left of or above the client
// area it is negative.
TPoint ToDevicePosition(std::intptr_t Position);

// A press, a release or the second press of a double-click, as the library takes it.
struct TMouseMessage {
  TMouseButton Button = mbLeft;
  // The keys and buttons held, and ssDouble for the second press of a double-click.
  TShiftState Shift;
  bool Release = false;
  TPoint Position;
  friend bool operator==(const TMouseMessage&, const TMouseMessage&) = default;
};

// A button message with its key flags and position, or none for any other message.
std::optional<TMouseMessage> ToMouseMessage(std::uint32_t Message, std::uintptr_t Keys,
                                            std::intptr_t Position, bool AltDown);

// A bare tap of Alt (or F10) asks the default handling for menu mode with no key given; the
// window has no menu bar, so that mode would only swallow the next press. Alt+Space, and
// every system command with a key, are not this.
bool IsBareMenuKey(std::uintptr_t Command, std::intptr_t Key);
