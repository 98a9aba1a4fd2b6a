// The window system of a page in the browser, for a module built with Emscripten. It does: one
// form's window, the page's client area covering the viewport, in CSS pixels at the device pixel
// ratio, the viewport as the work area; presses, releases and double-clicks of the mouse, touch
// and pen taps as left presses, the pointer capture and its loss; painting what changed, at once
// where an event changed it and otherwise before the browser's next frame; the caption as the
// page's title; the browser's ButtonFace and CanvasText, read again when the page's colours
// change; ending, by saying on the page that the program stopped. A page cannot: place or size
// its browser window, show a second form, close itself, or run a loop of its own, so Run
// returns to the browser, never to its caller.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/DeviceGeometry.h"
#include "platform/web/WebTranslate.h"

// What the program asks of the page, whose half is WebPage.mjs: the imports of the module "page".
// The page forwards its events through the exports WebEvent, WebFrameDue and WebTimerDue.
#define PAGE_IMPORT(Name) __attribute__((import_module("page"), import_name(Name)))

extern "C" {
// Puts the client area on the page, and forwards each of the first Events events of Words, a
// measure of the client area and the viewport, at once and when they change, and a change of its
// colours, as a record at Record. Fields and Words are lists of names with a space between two.
PAGE_IMPORT("show")
void PageShow(const double* Record, const char* Fields, const char* Words, int Events);
PAGE_IMPORT("setTitle") void PageSetTitle(const char* Text);
// Places the canvas, which shows the picture, at the client area's top-left corner, Columns by
// Rows device pixels and CssWidth by CssHeight CSS pixels, or, where one is negative, the client
// area's whole width or height; which clears it.
PAGE_IMPORT("place")
void PagePlace(std::int32_t Columns, std::int32_t Rows, std::int32_t CssWidth,
               std::int32_t CssHeight);
// Shows the part Left, Top to Right, Bottom of the client area from the picture at Pixels, which
// lies Width by Height from PictureLeft, PictureTop.
PAGE_IMPORT("present")
void PagePresent(const std::uint32_t* Pixels, std::int32_t PictureLeft, std::int32_t PictureTop,
                 std::int32_t Width, std::int32_t Height, std::int32_t Left, std::int32_t Top,
                 std::int32_t Right, std::int32_t Bottom);
// Fills the part Left, Top to Right, Bottom of the client area with the face's colour, 0xRRGGBB:
// the face is one colour, and the client area shows it wherever the canvas does not lie.
PAGE_IMPORT("fill")
void PageFill(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom,
              std::uint32_t Color);
PAGE_IMPORT("setCapture") void PageSetCapture(int Pointer);
PAGE_IMPORT("releaseCapture") void PageReleaseCapture(int Pointer);
// The system colours ButtonFace and CanvasText, as 0xRRGGBB each, at Colors.
PAGE_IMPORT("colors") void PageColors(std::uint32_t* Colors);
// Calls WebFrameDue before the browser next shows a frame, and WebTimerDue after a while.
PAGE_IMPORT("requestFrame") void PageRequestFrame();
PAGE_IMPORT("setTimer") void PageSetTimer(int Milliseconds);
// Stops forwarding events, and says on the page that the program stopped, with what it printed.
PAGE_IMPORT("stop") void PageStop();
}

namespace {

// The system's colours as the page last gave them, in RGB.
struct TPageColors {
  TColor ButtonFace = static_cast<TColor>(0xF0F0F0), CanvasText = clBlack;

  void Read() {
    std::uint32_t colors[2];
    PageColors(colors);
    ButtonFace = static_cast<TColor>(colors[0] & 0xFFFFFFu);
    CanvasText = static_cast<TColor>(colors[1] & 0xFFFFFFu);
  }
};

TPageColors Colors;

// The page as the window of one form: its client area, covering the viewport, counted in CSS
// pixels, and keeps what it was shown. A page can neither place nor size its browser window, so
// the form's bounds are not applied. A page shows one form.
class TWebFormWindow final : public TFormPeer, public TWindowPainter {
 public:
  explicit TWebFormWindow(TWindowForm& AForm) : FForm(AForm), FTranslate(AForm) {
    if (FOnPage) throw EWindowSystemError("a page shows one form, and it already shows one");
    FOnPage = this;
  }
  ~TWebFormWindow() override { FOnPage = nullptr; }

  // The page measures the client area once it is on it, and the first picture is shown then.
  void Show() override {
    if (FShown) return;
    FShown = true;
    ApplySettings();
    PageShow(FRecord.Values, PageFields, PageWords, PageEventCount);
  }
  void ApplyBounds() override {}
  void ApplySettings() override { PageSetTitle(FForm.Caption().c_str()); }
  // What an event makes due is painted before the page's handler of it returns, so that the
  // browser's next frame shows it; anything else before the browser next shows a frame.
  void Invalidate(const TRect&) override {
    if (!FShown) return;
    FDue = true;
    if (FHearing || FFrameRequested) return;
    FFrameRequested = true;
    PageRequestFrame();
  }
  void SetCapture() override { PageSetCapture(FTranslate.Pointer()); }
  void ReleaseCapture() override { PageReleaseCapture(FTranslate.Pointer()); }

  // The canvas takes the picture's part of the client area and what lies above and left of it,
  // with the face there; placed anew, it is clear and is shown whole.
  void ShowPixels(const TDevicePicture& Picture, const TRect& Area) override {
    const TRect canvas{0, 0, Picture.Left + Picture.Width, Picture.Top + Picture.Height};
    TRect area = Area;
    if (canvas != FCanvas) {
      FCanvas = canvas;
      FPlaced = true;
      Place(canvas);
      area = Picture.Bounds();
    }
    PagePresent(Picture.Pixels, Picture.Left, Picture.Top, Picture.Width, Picture.Height, area.Left,
                area.Top, area.Right, area.Bottom);
  }
  void FillPixels(const TRect& Area, TColor Color) override {
    PageFill(Area.Left, Area.Top, Area.Right, Area.Bottom, static_cast<std::uint32_t>(Color));
  }
  bool KeepsPixels() const override { return true; }

  // The canvas takes at least the device pixels of Canvas. Its CSS size is a whole number of CSS
  // pixels that is a whole number of device pixels, so that the browser shows each of its pixels
  // on one device pixel; where no such size fits the client area, it is the client area's, which
  // the browser shows so too.
  void Place(const TRect& Canvas) {
    const TDeviceGeometry css(FTranslate.Ratio());
    const auto cover = [&](std::int32_t Device, std::int32_t Whole) {
      const std::optional<std::int32_t> length = css.WholeCover(Device, Whole);
      return length ? std::pair{css.Edge(*length), *length} : std::pair{Whole, -1};
    };
    const auto [columns, cssWidth] = cover(Canvas.Right, FClient.Right);
    const auto [rows, cssHeight] = cover(Canvas.Bottom, FClient.Bottom);
    PagePlace(columns, rows, cssWidth, cssHeight);
  }

  // A frame is due: what is due is painted.
  static void FrameDue() {
    if (!FOnPage) return;
    FOnPage->FFrameRequested = false;
    if (FOnPage->FDue) FOnPage->ShowFrame({});
  }
  // No mousedown came for the press that waits for one.
  static void TimerDue() {
    if (FOnPage)
      FOnPage->Hear([](TWebTranslate& Translate) {
        Translate.ClickCountMissing();
        return 0;
      });
  }

  // The page wrote the record of an event: returns 1 where it must prevent the event's default.
  static int Forwarded() {
    if (!FOnPage) return 0;
    TWebFormWindow& window = *FOnPage;
    return window.Hear([&](TWebTranslate& Translate) { return Translate.Hear(window.FRecord); });
  }

 private:
  // Runs what the page told, and paints what it made due before returning to the page.
  template <class THearing>
  int Hear(THearing Hearing) {
    FHearing = true;
    const int reply = Hearing(FTranslate);
    if (reply & TWebTranslate::ColorsChanged) {
      Colors.Read();
      FForm.SystemColorsChanged();
    }
    FHearing = false;
    if (reply & TWebTranslate::AwaitClickCount) PageSetTimer(0);
    if (reply & TWebTranslate::PaintWhole)
      ShowFrame({0, 0, INT32_MAX, INT32_MAX});
    else if (FDue || (reply & TWebTranslate::PaintNow))
      ShowFrame({});
    return reply & TWebTranslate::PreventDefault;
  }

  // A client area of a new size is shown whole, and so is a canvas placed anew, its face and its
  // picture.
  void ShowFrame(TRect Area) {
    constexpr TRect whole{0, 0, INT32_MAX, INT32_MAX};
    FDue = false;
    const TRect client = FForm.DeviceClient();
    const bool resized = client != FClient;
    if (resized) {
      FClient = client;
      FCanvas = {};
      Area = whole;
    }
    FPlaced = false;
    FForm.PaintClient(*this, Area);
    if (FPlaced && !resized) FForm.PaintClient(*this, whole);
  }

  static inline TWebFormWindow* FOnPage = nullptr;
  TWindowForm& FForm;
  TWebTranslate FTranslate;
  TPageRecord FRecord;
  TRect FClient, FCanvas;
  bool FShown = false, FFrameRequested = false, FDue = false, FHearing = false, FPlaced = false;
};

class TWebWindowSystem final : public TWindowSystem {
 public:
  TWindowSystemFeatures Features() const override { return PageFeatures(); }
  // The browser's own system colours, read again whenever the page's colours change.
  void Initialize() override { Colors.Read(); }
  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override {
    return std::make_unique<TWebFormWindow>(Form);
  }
  // The browser runs the page's events and must not be held up: main returns, the program's
  // memory and forms stay as they are, and every event later runs on them.
  std::optional<int> Run(TWindowForm&) override { return std::nullopt; }
  // No loop to leave: the page stops forwarding events and says that the program stopped.
  void EndLoop(int) override { PageStop(); }
  TColor SystemColor(TColor Color) const override {
    return Color == clBtnFace ? Colors.ButtonFace : Colors.CanvasText;
  }
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int WebEvent() { return TWebFormWindow::Forwarded(); }
extern "C" EMSCRIPTEN_KEEPALIVE void WebFrameDue() { TWebFormWindow::FrameDue(); }
extern "C" EMSCRIPTEN_KEEPALIVE void WebTimerDue() { TWebFormWindow::TimerDue(); }

std::unique_ptr<TWindowSystem> CreateWindowSystem() { return std::make_unique<TWebWindowSystem>(); }
