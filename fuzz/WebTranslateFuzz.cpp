// Any run of records as the page writes them, each field any number a browser, a broken page or
// an attacker's script could put there (not a number, infinities, beyond an int, fractions), heard
// by the page's rules and passed on to the program's form: nothing the rules hand the form is out
// of the range a window system reports in, every reply is one the page knows, and nothing on the
// way is undefined, which the sanitizers this target is built with would stop at.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/Unit1.h"
#include "platform/web/WebTranslate.h"

namespace {

constexpr double Far = 1 << 24;

void Check(bool Holds) {
  if (!Holds) std::abort();
}

bool Place(double Value) { return std::isfinite(Value) && std::abs(Value) <= Far; }

// What the form hears, checked, and passed on to the program's own form.
class TCheckingForm final : public TWindowForm {
 public:
  explicit TCheckingForm(TForm& AForm) : FForm(AForm) {}

  const std::string& Caption() const override { return FForm.Caption(); }
  TWindowPlacement Placement() const override { return FForm.Placement(); }
  TRect DeviceClient() const override { return FForm.DeviceClient(); }
  void PaintClient(TWindowPainter& Painter, const TRect& Area) override {
    FForm.PaintClient(Painter, Area);
  }
  void MousePressed(TMouseButton Button, TShiftState Shift, double X, double Y) override {
    Check(Button == mbLeft || Button == mbRight || Button == mbMiddle);
    Check(Place(X) && Place(Y));
    FForm.MousePressed(Button, Shift, X, Y);
  }
  void MouseReleased(TMouseButton Button, TShiftState Shift, double X, double Y) override {
    Check(Button == mbLeft || Button == mbRight || Button == mbMiddle);
    Check(Place(X) && Place(Y));
    FForm.MouseReleased(Button, Shift, X, Y);
  }
  void MouseCaptureLost() override { FForm.MouseCaptureLost(); }
  void ScreenChanged(const TScreenFacts& Screen) override {
    Check(std::isfinite(Screen.Ratio) && Screen.Ratio >= 0);
    Check(Screen.WorkArea && Screen.WorkArea->Left == 0 && Screen.WorkArea->Top == 0 &&
          Screen.WorkArea->Right >= 0 && Screen.WorkArea->Bottom >= 0);
    FForm.ScreenChanged(Screen);
  }
  void WindowChanged(const TWindowBounds& Bounds) override {
    for (const double length : {Bounds.ClientWidth, Bounds.ClientHeight})
      Check(std::isfinite(length) && length >= 0);
    Check(Bounds.DeviceWidth >= 0 && Bounds.DeviceHeight >= 0);
    FForm.WindowChanged(Bounds);
  }
  void WindowClosed() override { std::abort(); }
  void SystemColorsChanged() override { FForm.SystemColorsChanged(); }

 private:
  TForm& FForm;
};

// The numbers a field is made of, beside any a double can be.
constexpr std::array Special = {std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                0x1p31,
                                -0x1p31 - 1,
                                0x1p53,
                                1e300,
                                -1e300,
                                -0.0,
                                0.5,
                                0.800000011920929,
                                1.100000023841858,
                                1.75,
                                457.140625,
                                std::numeric_limits<double>::denorm_min()};

// Reads one field from the input: a small whole number, which the types, buttons and words are,
// a number of the special ones, a position with a fraction, or any double at all.
class TReader {
 public:
  TReader(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
  bool Done() const { return FAt >= FSize; }
  double Field() {
    const std::uint8_t kind = Byte();
    switch (kind & 3) {
      case 0:
        return (kind >> 2) - 8;
      case 1:
        return Special[(kind >> 2) % Special.size()];
      case 2: {
        const int low = Byte(), high = Byte();
        return (low | high << 8) / 4.0 - 1000;
      }
      default: {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
      }
    }
  }

 private:
  std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
  const std::uint8_t* FData;
  std::size_t FSize, FAt = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  constexpr int MaxRecords = 32;
  constexpr int Replies = TWebTranslate::PreventDefault | TWebTranslate::AwaitClickCount |
                          TWebTranslate::PaintNow | TWebTranslate::PaintWhole |
                          TWebTranslate::ColorsChanged;
  TApplication application;
  application.CreateForm(Form1);
  TCheckingForm form(*Form1);
  TWebTranslate translate(form);
  TReader reader(Data, Size);
  for (int records = 0; !reader.Done() && records < MaxRecords; ++records) {
    TPageRecord record;
    for (double& value : record.Values) value = reader.Field();
    const int reply = translate.Hear(record);
    Check((reply & ~Replies) == 0);
    if (reply & TWebTranslate::AwaitClickCount) translate.ClickCountMissing();
  }
  Form1 = nullptr;
  return 0;
}
