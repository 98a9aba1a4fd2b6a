// Any sequence of what a window system reports of a shown window (screens of any ratio, work
// area and frame, bounds of any size and state, NaN, infinities, 2^31 and negative values
// among them), presses anywhere, and repaints, on a form with a small image so that the fuzzer
// tries many: nothing the form does is undefined (the build has the sanitizers), the picture
// it keeps is never larger than the image at the largest ratio, everything it shows lies on the
// client area it composes and comes from where it says, and after a repaint of a client area
// of a size a screen can have, every device pixel of it is painted.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Forms.h"

namespace {

// The input, read a few bytes at a time; past its end every value is 0.
class TInput {
 public:
  TInput(const std::uint8_t* AData, std::size_t ASize) : FData(AData), FSize(ASize) {}
  bool Done() const { return FAt >= FSize; }
  std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
  std::int32_t Int() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{Byte()} << (8 * i);
    // Often one of the values that break arithmetic, else any.
    switch (value % 8) {
      case 0:
        return std::numeric_limits<std::int32_t>::max();
      case 1:
        return std::numeric_limits<std::int32_t>::min();
      case 2:
        return 0;
      case 3:
        return -static_cast<std::int32_t>(value >> 24);
      case 4:
        return static_cast<std::int32_t>(value >> 20);
      default:
        return std::bit_cast<std::int32_t>(value);
    }
  }
  double Real() {
    const std::uint8_t kind = Byte();
    switch (kind % 12) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return std::numeric_limits<double>::infinity();
      case 2:
        return -std::numeric_limits<double>::infinity();
      case 3:
        return 0x1p31;
      case 4:
        return -1;
      case 5:
        return 0;
      case 6:
        return std::numeric_limits<double>::denorm_min();
      case 7:
        return 1e300;
      case 8:
        // A float's ratio, as browsers report them.
        return static_cast<double>(static_cast<float>(Byte() / 40.0));
      default:
        return Byte() * 8 + Byte() / 256.0;
    }
  }
  // A ratio: mostly one a screen has, 1/40 to 6.4, and now and then anything Real gives.
  double Ratio() { return Byte() % 8 == 0 ? Real() : 0.025 * (1 + Byte() % 255); }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FAt = 0;
};

void Check(bool Holds) {
  if (!Holds) std::abort();
}

// The image, and the largest side a screen can show it at: at the largest ratio.
constexpr std::int32_t ImageWidth = 50, ImageHeight = 40;
constexpr std::int64_t LargestPicture = 64 * ImageWidth + 64;

// A window of the form's, recording nothing: it paints onto a screen of the client area's device
// pixels and checks what it is shown.
class TFuzzPeer final : public TFormPeer, public TWindowPainter {
 public:
  explicit TFuzzPeer(TWindowForm& AForm) : FForm(AForm) {}
  void Show() override { FForm.Placement(); }
  void ApplyBounds() override { FForm.Placement(); }
  void ApplySettings() override {}
  void Invalidate(const TRect&) override {}
  void SetCapture() override {}
  void ReleaseCapture() override {}

  void ShowPixels(const TDevicePicture& Picture, const TRect& Area) override {
    Check(Intersect(Area, Picture.Bounds()) == Area);
    Check(Intersect(Area, FClient) == Area);
    Check(Picture.Width <= LargestPicture && Picture.Height <= LargestPicture);
    Paint(Area);
    // The picture's memory is all there: its last word can be read.
    if (Picture.Width > 0 && Picture.Height > 0)
      FSum += Picture.Pixels[static_cast<std::size_t>(Picture.Width) *
                                 static_cast<std::size_t>(Picture.Height) -
                             1];
  }
  void FillPixels(const TRect& Area, TColor) override {
    Check(Intersect(Area, FClient) == Area);
    Paint(Area);
  }

  // Repaints an area, as a window system asks for one.
  void Repaint(const TRect& Area) {
    FClient = FForm.DeviceClient();
    FPainted.clear();
    FForm.PaintClient(*this, Area);
  }

  // Repaints the whole client area, where it is small enough to keep a screen of, and checks
  // that every device pixel was painted.
  void Expose() {
    FClient = FForm.DeviceClient();
    const bool kept = FClient.Width() * FClient.Height() <= 300'000;
    FPainted.assign(kept ? static_cast<std::size_t>(FClient.Width() * FClient.Height()) : 0, false);
    FForm.PaintClient(*this, {0, 0, 1 << 24, 1 << 24});
    if (kept) Check(std::all_of(FPainted.begin(), FPainted.end(), [](bool P) { return P; }));
  }

 private:
  void Paint(const TRect& Area) {
    if (FPainted.empty()) return;
    for (std::int32_t y = Area.Top; y < Area.Bottom; ++y)
      for (std::int32_t x = Area.Left; x < Area.Right; ++x)
        FPainted[static_cast<std::size_t>(y * FClient.Right + x)] = true;
  }

  TWindowForm& FForm;
  TRect FClient;
  std::vector<bool> FPainted;
  std::uint32_t FSum = 0;
};

class TFuzzWindowSystem final : public TWindowSystem {
 public:
  explicit TFuzzWindowSystem(TWindowSystemFeatures AFeatures) : FFeatures(AFeatures) {}
  TWindowSystemFeatures Features() const override { return FFeatures; }
  void Initialize() override {}
  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override {
    auto peer = std::make_unique<TFuzzPeer>(Form);
    Peer = peer.get();
    return peer;
  }
  std::optional<int> Run(TWindowForm&) override { return 0; }
  void EndLoop(int) override {}
  TColor SystemColor(TColor) const override { return static_cast<TColor>(0xD4D0C8); }

  TFuzzPeer* Peer = nullptr;

 private:
  TWindowSystemFeatures FFeatures;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TInput input(Data, Size);
  TWindowSystemFeatures features;
  const std::uint8_t kind = input.Byte();
  features.Units = kind & 1 ? TWindowUnits::Device : TWindowUnits::Logical;
  features.FollowsRatio = kind & 2;
  features.Places = kind & 4;
  features.Sizes = kind & 8;
  TApplication application;
  auto system = std::make_unique<TFuzzWindowSystem>(features);
  TFuzzWindowSystem& windows = *system;
  application.SetWindowSystem(std::move(system));
  TForm* form = nullptr;
  application.CreateForm(form);
  form->SetWidth(100);
  form->SetHeight(90);
  auto& image = static_cast<TImage&>(form->InsertComponent(std::make_unique<TImage>(form)));
  form->InsertControl(image);
  image.SetLeft(16);
  image.SetTop(16);
  image.SetWidth(ImageWidth);
  image.SetHeight(ImageHeight);
  image.Canvas().Rectangle(0, 0, ImageWidth, ImageHeight);
  // Each press draws on the image, as the program's handler does.
  image.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, std::int32_t X, std::int32_t Y) {
    image.Canvas().Rectangle(X, Y, X + 3, Y + 3);
  };
  form->SetDoubleBuffered(kind & 16);
  form->Show();
  for (int event = 0; event < 32 && !input.Done(); ++event) {
    switch (input.Byte() % 6) {
      case 0: {
        TScreenFacts screen;
        screen.Ratio = input.Ratio();
        if (input.Byte() & 1)
          screen.WorkArea = TRect{input.Int(), input.Int(), input.Int(), input.Int()};
        screen.Frame = {input.Int(), input.Int(), input.Int(), input.Int()};
        form->ScreenChanged(screen);
        break;
      }
      case 1: {
        TWindowBounds bounds;
        if (input.Byte() & 1) bounds.Position = TPoint{input.Int(), input.Int()};
        bounds.ClientWidth = input.Real();
        bounds.ClientHeight = input.Real();
        bounds.DeviceWidth = input.Int();
        bounds.DeviceHeight = input.Int();
        bounds.State = static_cast<TWindowState>(input.Byte() % 5);
        form->WindowChanged(bounds);
        break;
      }
      case 2:
      case 3: {
        const double x = input.Real(), y = input.Real();
        const auto button = static_cast<TMouseButton>(input.Byte() % 3);
        form->MousePressed(button, {ssLeft}, x, y);
        form->MouseReleased(button, {}, x, y);
        break;
      }
      case 4:
        windows.Peer->Repaint({input.Int(), input.Int(), input.Int(), input.Int()});
        break;
      case 5:
        windows.Peer->Expose();
        break;
    }
  }
  windows.Peer->Expose();
  application.Finish();
  return 0;
}
