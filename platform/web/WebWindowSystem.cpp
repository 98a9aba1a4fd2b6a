#include "platform/web/WebWindowSystem.h"

#include <emscripten/emscripten.h>

#include <memory>

#include "platform/Graphics.h"
#include "platform/web/WebFormWindow.h"
#include "platform/web/WebPage.h"

namespace {

// The browser's own system colours, read once when the window system starts.
TColor ButtonFace = static_cast<TColor>(0xF0F0F0);
TColor CanvasText = clBlack;

TColor WebSystemColor(TColor SystemColor) {
  return SystemColor == clWindowText ? CanvasText : ButtonFace;
}

class TWebWindowSystem final : public TWindowSystem {
 public:
  ~TWebWindowSystem() override { SetSystemColorResolver(nullptr); }

  void Initialize() override {
    ButtonFace = static_cast<TColor>(PageColor("ButtonFace") & 0xFFFFFFu);
    CanvasText = static_cast<TColor>(PageColor("CanvasText") & 0xFFFFFFu);
    SetSystemColorResolver(&WebSystemColor);
  }

  std::unique_ptr<TFormPeer> CreatePeer(TWindowForm& Form) override {
    return std::make_unique<TWebFormWindow>(Form);
  }

  // The browser runs the page's events, and the program must not hold it up: the module stops
  // here with its runtime kept alive, so the forms stay as they are, and every event the page
  // reports later runs on them. Nothing after this runs. It stops by throwing out of the
  // WebAssembly, and with WebAssembly's exception handling that runs the destructors of the
  // frames it leaves: main and TApplication::Run hold nothing that has one when they get here.
  int Run(TWindowForm&) override { emscripten_exit_with_live_runtime(); }
};

}  // namespace

std::unique_ptr<TWindowSystem> CreateWebWindowSystem() {
  return std::make_unique<TWebWindowSystem>();
}
