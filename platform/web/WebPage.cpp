#include "platform/web/WebPage.h"

#include <emscripten/emscripten.h>

// Each import only passes its arguments on to the page's half, which does the work.

EM_JS(void, PageShow, (), { Module.page.show(); });

EM_JS(void, PageSetTitle, (const char* Text), { Module.page.setTitle(UTF8ToString(Text)); });

EM_JS(void, PageSetWidth, (std::int32_t Width), { Module.page.setWidth(Width); });

EM_JS(void, PageRequestPaint, (), { Module.page.requestPaint(); });

EM_JS(void, PagePresent,
      (const std::uint32_t* Pixels, std::int32_t Width, std::int32_t Height, std::int32_t X,
       std::int32_t Y, std::int32_t W, std::int32_t H),
      { Module.page.present(HEAPU8.buffer, Pixels, Width, Height, X, Y, W, H); });

EM_JS(void, PageSetCapture, (), { Module.page.setCapture(); });

EM_JS(void, PageReleaseCapture, (), { Module.page.releaseCapture(); });

EM_JS(std::uint32_t, PageColor, (const char* Name),
      { return Module.page.color(UTF8ToString(Name)); });
