// Any Win32 message with any word parameters, as the system or another program may send them to
// the window: the translation of button messages, key flags, positions and bare menu keys agrees
// with the messages' documented layout decoded here byte by byte, and the presses it makes reach
// the form's image at the position the message gave, each once. It builds on any system: the
// translation includes no system header.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/win32/Win32Translate.h"

namespace {

constexpr std::int32_t Offset = 16;  // The image's place in the client area.

// The documented messages of the mouse's buttons (WM_LBUTTONDOWN 0x201 to WM_MBUTTONDBLCLK
// 0x209), three to a button: down, up, double-click.
struct TExpected {
  bool Button = false;
  TMouseButton Which = mbLeft;
  bool Release = false, Double = false;
};

TExpected Expected(std::uint32_t Message) {
  if (Message < 0x201 || Message > 0x209) return {};
  const std::uint32_t index = Message - 0x201;
  const TMouseButton buttons[] = {mbLeft, mbRight, mbMiddle};
  return {true, buttons[index / 3], index % 3 == 1, index % 3 == 2};
}

// Messages near the buttons' and some far from them; the rest of the time any number at all.
constexpr std::array<std::uint32_t, 14> Messages = {0x200, 0x201, 0x202, 0x203, 0x204, 0x205, 0x206,
                                                    0x207, 0x208, 0x209, 0x20A, 0x20B, 0x112, 0};

std::uint64_t Word(const std::uint8_t* Bytes) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = word << 8 | Bytes[i];
  return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  constexpr std::size_t RecordSize = 21, MaxRecords = 64;
  TForm form(nullptr);
  TImage image(nullptr);
  image.SetLeft(Offset);
  image.SetTop(Offset);
  image.SetWidth(500);
  image.SetHeight(500);
  form.InsertControl(image);
  struct TPress {
    TMouseButton Button;
    TShiftState Shift;
    std::int32_t X, Y;
  };
  std::optional<TPress> heard;
  int presses = 0;
  enum { None, Image, Form } capture = None;
  image.OnMouseDown = [&](TObject*, TMouseButton Button, TShiftState Shift, std::int32_t X,
                          std::int32_t Y) {
    heard = TPress{Button, Shift, X, Y};
    ++presses;
  };

  for (std::size_t at = 0; at + RecordSize <= Size && at / RecordSize < MaxRecords;
       at += RecordSize) {
    const std::uint8_t* record = Data + at;
    const bool alt = record[0] & 1;
    std::uint32_t message = 0;
    if (record[0] & 2) {
      std::memcpy(&message, record + 1, sizeof message);
    } else {
      message = Messages[record[1] % Messages.size()];
    }
    const std::uint64_t wordW = Word(record + 5), wordL = Word(record + 13);
    const auto wParam = static_cast<std::uintptr_t>(wordW);
    std::intptr_t lParam = 0;
    std::memcpy(&lParam, &wordL, sizeof lParam < sizeof wordL ? sizeof lParam : sizeof wordL);

    // The system command of the menu keys is 0xF100 once the system's four low bits are masked
    // off (with 0xFFF0, as the system's documents say a window must), and a bare tap gives it
    // no key.
    const bool bare = (record[5] & 0xF0) == 0x00 && record[6] == 0xF1 && lParam == 0;
    if (IsBareMenuKey(wParam, lParam) != bare) std::abort();

    const TExpected expected = Expected(message);
    const std::optional<TMouseMessage> mouse = ToMouseMessage(message, wParam, lParam, alt);
    if (mouse.has_value() != expected.Button) std::abort();
    if (!mouse) continue;
    if (mouse->Button != expected.Which || mouse->Release != expected.Release) std::abort();
    // The position is two signed 16-bit words, x low, of the parameter's low 32 bits.
    const auto x =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(record[13] | record[14] << 8));
    const auto y =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(record[15] | record[16] << 8));
    if (mouse->Position.X != x || mouse->Position.Y != y) std::abort();
    // The key flags are the low bits of the first parameter: left, right, shift, control,
    // middle.
    const std::uint8_t keys = record[5];
    const TShiftState shift = mouse->Shift;
    if (shift.Contains(ssLeft) != ((keys & 0x01) != 0) ||
        shift.Contains(ssRight) != ((keys & 0x02) != 0) ||
        shift.Contains(ssShift) != ((keys & 0x04) != 0) ||
        shift.Contains(ssCtrl) != ((keys & 0x08) != 0) ||
        shift.Contains(ssMiddle) != ((keys & 0x10) != 0) || shift.Contains(ssAlt) != alt ||
        shift.Contains(ssDouble) != expected.Double)
      std::abort();

    // Through the form, at a ratio of 1: a press the image hears is at the message's position
    // less the image's place, with the message's button and keys.
    heard.reset();
    const int before = presses;
    if (mouse->Release)
      form.MouseReleased(mouse->Button, shift, x, y);
    else
      form.MousePressed(mouse->Button, shift, x, y);
    if (presses - before > (mouse->Release ? 0 : 1)) std::abort();
    if (heard && (heard->Button != mouse->Button || heard->Shift != shift ||
                  heard->X != x - Offset || heard->Y != y - Offset))
      std::abort();
    // Which presses the image hears, as the capture rule says: a left press takes the capture
    // for what lies under it, the image or the form beside it, and its release, or a press
    // without the left button held, ends it; while it is held another button's press goes to
    // its holder.
    const bool over = x >= Offset && x < Offset + 500 && y >= Offset && y < Offset + 500;
    if (mouse->Release) {
      if (mouse->Button == mbLeft) capture = None;
      continue;
    }
    if (!shift.Contains(ssLeft)) capture = None;
    const auto target = capture != None && mouse->Button != mbLeft ? capture : over ? Image : Form;
    if (mouse->Button == mbLeft) capture = over ? Image : Form;
    if (heard.has_value() != (target == Image)) std::abort();
  }
  return 0;
}
