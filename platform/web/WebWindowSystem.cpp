// The window system of a page in the browser, for a module built with Emscripten. It does: one
// form's window, the page's canvas covering the viewport, in CSS pixels at the device pixel
// ratio, the viewport as the work area; presses, releases and double-clicks of the mouse, touch
// and pen taps as left presses, the pointer capture and its loss; painting what changed, before
// the browser's next frame; the caption as the page's title; the browser's ButtonFace and
// CanvasText; ending, by saying on the page that the program stopped. A page cannot: place or
// size its browser window, show a second form, close itself, or run a loop of its own, so Run
// returns to the browser, never to its caller.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>

#include "platform/web/WebTranslate.h"

// What the program asks of the page, whose half is WebPage.mjs: the imports of the module "page".
// The page forwards its events through the exports WebEvent, WebFrameDue and WebTimerDue.
#define PAGE_IMPORT(Name) __attribute__((import_module("page"), import_name(Name)))

extern "C" {
// Puts the canvas on the page, and forwards each of the first Events events of Words, and a
// measure of the canvas and the viewport, at once and when they change, as a record at Record.
// Fields and Words are lists of names with a space between two.
PAGE_IMPORT("show")
void PageShow(const double* Record, const char* Fields, const char* Words, int Events);
PAGE_IMPORT("setTitle") void PageSetTitle(const char* Text);
// Gives the canvas this many device pixels, which clears it where they change.
PAGE_IMPORT("size") void PageSize(std::int32_t Width, std::int32_t Height);
// Shows the part Left, Top to Right, Bottom of the canvas from the picture at Pixels, which lies
// Width by Height from PictureLeft, PictureTop.
PAGE_IMPORT("present")
void PagePresent(const std::uint32_t* Pixels, std::int32_t PictureLeft, std::int32_t PictureTop,
                 std::int32_t Width, std::int32_t Height, std::int32_t Left, std::int32_t Top,
                 std::int32_t Right, std::int32_t Bottom);
// Fills the part Left, Top to Right, Bottom of the canvas with a colour 0xRRGGBB.
PAGE_IMPORT("fill")
void PageFill(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom,
              std::uint32_t Color);
PAGE_IMPORT("setCapture") void PageSetCapture(int Pointer);
PAGE_IMPORT("releaseCapture") void PageReleaseCapture(int Pointer);
// A CSS colour, such as the system colour ButtonFace, as 0xRRGGBB.
PAGE_IMPORT("color") std::uint32_t PageColor(const char* Name);
// Calls WebFrameDue before the browser next shows a frame, and WebTimerDue after a while.
PAGE_IMPORT("requestFrame") void PageRequestFrame();
PAGE_IMPORT("setTimer") void PageSetTimer(int Milliseconds);
// Leaves the program's runtime alive for the page's events; returns to the browser, never here.
[[noreturn]] PAGE_IMPORT("keepRunning") void PageKeepRunning();
// Stops forwarding events, and says on the page that the program stopped, with what it printed.
PAGE_IMPORT("stop") void PageStop();
}

namespace {

// The page as the window of one form: its canvas, covering the viewport, is the client area,
// counted in CSS pixels, and keeps what it was shown. A page can neither place nor size its
// browser window, so the form's bounds are not applied. A page shows one form.
class TWebFormWindow final : public TFormPeer, public TWindowPainter {
 public:
  explicit TWebFormWindow(TWindowForm& AForm) : FForm(AForm), FTranslate(AForm) {
    if (FOnPage) throw EWindowSystemError("a page shows one form, and it already shows one");
    FOnPage = this;
  }
  ~TWebFormWindow() override { FOnPage = nullptr; }

  // The page measures the canvas once it is on it, and the first picture is shown then.
  void Show() override {
    if (FShown) return;
    FShown = true;
    ApplySettings();
    PageShow(FRecord.Values, PageFields, PageWords, PageEventCount);
  }
  void ApplyBounds() override {}
  void ApplySettings() override { PageSetTitle(FForm.Caption().c_str()); }
  // What is due is painted before the browser next shows a frame.
  void Invalidate(const TRect&) override {
    if (!FShown || FFrameRequested) return;
    FFrameRequested = true;
    PageRequestFrame();
  }
  void SetCapture() override { PageSetCapture(FTranslate.Pointer()); }
  void ReleaseCapture() override { PageReleaseCapture(FTranslate.Pointer()); }

  void ShowPixels(const TDevicePicture& Picture, const TRect& Area) override {
    PagePresent(Picture.Pixels, Picture.Left, Picture.Top, Picture.Width, Picture.Height, Area.Left,
                Area.Top, Area.Right, Area.Bottom);
  }
  void FillPixels(const TRect& Area, TColor Color) override {
    PageFill(Area.Left, Area.Top, Area.Right, Area.Bottom, static_cast<std::uint32_t>(Color));
  }
  bool KeepsPixels() const override { return true; }

  // A frame is due: what is due is painted.
  static void FrameDue() {
    if (FOnPage) FOnPage->FFrameRequested = false, FOnPage->ShowFrame({});
  }
  // No mousedown came for the press that waits for one.
  static void TimerDue() {
    if (FOnPage) FOnPage->FTranslate.ClickCountMissing();
  }

  // The page wrote the record of an event: returns 1 where it must prevent the event's default.
  static int Forwarded() {
    if (!FOnPage) return 0;
    const int reply = FOnPage->FTranslate.Hear(FOnPage->FRecord);
    if (reply & TWebTranslate::AwaitClickCount) PageSetTimer(0);
    // A measure paints at once, so that the browser shows no frame of the canvas without it.
    if (reply & TWebTranslate::PaintWhole) FOnPage->ShowFrame({0, 0, INT32_MAX, INT32_MAX});
    if (reply & TWebTranslate::PaintNow) FOnPage->ShowFrame({});
    return reply & TWebTranslate::PreventDefault;
  }

 private:
  // A canvas of a new size starts blank, and is shown whole.
  void ShowFrame(TRect Area) {
    const TRect client = FForm.DeviceClient();
    if (client != FCanvas) {
      FCanvas = client;
      PageSize(client.Right, client.Bottom);
      Area = {0, 0, INT32_MAX, INT32_MAX};
    }
    FForm.PaintClient(*this, Area);
  }

  static inline TWebFormWindow* FOnPage = nullptr;
  TWindowForm& FForm;
  TWebTranslate FTranslate;
  TPageRecord FRecord;
  TRect FCanvas;
  bool FShown = false, FFrameRequested = false;
};

class TWebWindowSystem final : public TWindowSystem {
 public:
  TWindowSystemFeatures Features() const override {
    TWindowSystemFeatures features;
    features.Units = TWindowUnits::Logical;
    features.Order = TPixelOrder::Rgba;
    features.Places = features.Sizes = false;
    features.ReportsColorChanges = false;
    features.ReportsState = false;
    features.Closes = false;
    return features;
  }
  // The browser's own system colours, read once.
  void Initialize() override {
    FButtonFace = static_cast<TColor>(PageColor("ButtonFace") & 0xFFFFFFu);
    FCanvasText = static_cast<TColor>(PageColor("CanvasText") & 0xFFFFFFu);
  }
  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override {
    return std::make_unique<TWebFormWindow>(Form);
  }
  // The browser runs the page's events and must not be held up: the module stops here, its
  // runtime kept alive, and every event later runs on the forms as they are. Where the browser
  // can suspend WebAssembly, the page suspends main here for good; elsewhere it stops by
  // throwing out of the WebAssembly, which, with WebAssembly's exceptions, runs the destructors
  // of the frames it leaves: main and TApplication::Run hold none by then.
  int Run(TWindowForm&) override { PageKeepRunning(); }
  // No loop to leave: the page stops forwarding events and says that the program stopped.
  void EndLoop(int) override { PageStop(); }
  TColor SystemColor(TColor Color) const override {
    return Color == clBtnFace ? FButtonFace : FCanvasText;
  }

 private:
  TColor FButtonFace = static_cast<TColor>(0xF0F0F0), FCanvasText = clBlack;
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int WebEvent() { return TWebFormWindow::Forwarded(); }
extern "C" EMSCRIPTEN_KEEPALIVE void WebFrameDue() { TWebFormWindow::FrameDue(); }
extern "C" EMSCRIPTEN_KEEPALIVE void WebTimerDue() { TWebFormWindow::TimerDue(); }

std::unique_ptr<TWindowSystem> CreateWindowSystem() { return std::make_unique<TWebWindowSystem>(); }
