#include "platform/win32/Win32Translate.h"

std::optional<TMouseButton> ToMouseButton(std::uint32_t Message) {
  switch (Message) {
    case Win32::LButtonDown:
    case Win32::LButtonDblClk:
    case Win32::LButtonUp:
      return mbLeft;
    case Win32::RButtonDown:
    case Win32::RButtonDblClk:
    case Win32::RButtonUp:
      return mbRight;
    case Win32::MButtonDown:
    case Win32::MButtonDblClk:
    case Win32::MButtonUp:
      return mbMiddle;
    default:
      return std::nullopt;
  }
}

bool IsButtonDoubleClick(std::uint32_t Message) {
  return Message == Win32::LButtonDblClk || Message == Win32::RButtonDblClk ||
         Message == Win32::MButtonDblClk;
}

bool IsButtonRelease(std::uint32_t Message) {
  return Message == Win32::LButtonUp || Message == Win32::RButtonUp || Message == Win32::MButtonUp;
}

TShiftState ToShiftState(std::uintptr_t Keys, bool AltDown) {
  TShiftState shift;
  if (Keys & Win32::KeyShift) shift.Include(ssShift);
  if (Keys & Win32::KeyControl) shift.Include(ssCtrl);
  if (AltDown) shift.Include(ssAlt);
  if (Keys & Win32::KeyLButton) shift.Include(ssLeft);
  if (Keys & Win32::KeyRButton) shift.Include(ssRight);
  if (Keys & Win32::KeyMButton) shift.Include(ssMiddle);
  return shift;
}

TPoint ToDevicePosition(std::intptr_t Position) {
  // The low and high words are signed 16-bit coordinates (what GET_X_LPARAM and GET_Y_LPARAM
  // read); taken as unsigned, a position left of the window would come out near 65535. Only
  // the low 32 bits count, however the word above them was filled.
  const auto bits = static_cast<std::uintptr_t>(Position);
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu)),
          static_cast<std::int16_t>(static_cast<std::uint16_t>((bits >> 16) & 0xFFFFu))};
}

std::optional<TMouseMessage> ToMouseMessage(std::uint32_t Message, std::uintptr_t Keys,
                                            std::intptr_t Position, bool AltDown) {
  const std::optional<TMouseButton> button = ToMouseButton(Message);
  if (!button) return std::nullopt;
  TMouseMessage message;
  message.Button = *button;
  message.Shift = ToShiftState(Keys, AltDown);
  if (IsButtonDoubleClick(Message)) message.Shift.Include(ssDouble);
  message.Release = IsButtonRelease(Message);
  message.Position = ToDevicePosition(Position);
  return message;
}

bool IsBareMenuKey(std::uintptr_t Command, std::intptr_t Key) {
  return (Command & 0xFFF0u) == Win32::CommandKeyMenu && Key == 0;
}
