# Run by the build: writes the page OUTPUT from the TEMPLATE with the ES MODULES (a ;-list of
# files) written in, one after another, where the template says @SITE_MODULES@. With WASM and
# ICON, a PNG, it writes the one-file page: the program's WebAssembly and the icon are written in
# too, as Base64, and it links to nothing. Without them it writes the site's page, which links to
# its icon and its manifest beside it, and fetches its WebAssembly from there. A page's module
# script ends at the first "</script" in it, and "<!--" can make it run past one, so a module
# holding either stops the build.
include(${CMAKE_CURRENT_LIST_DIR}/Base64.cmake)

file(READ ${TEMPLATE} page)
foreach(placeholder IN ITEMS @SITE_MODULES@ @PAGE_LINKS@ @PAGE_WASM@)
  string(FIND "${page}" "${placeholder}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no ${placeholder}")
  endif()
endforeach()

if(WASM)
  # A script of a type no browser runs, which its parser reads past at once and which no script
  # engine parses; the page's script takes its text.
  rasterline_base64(wasm ${WASM})
  set(PAGE_WASM "<script type=\"application/octet-stream\" id=\"program\">${wasm}</script>")
  # The icon as a small PNG rather than the SVG, which the browser would lay out as a document of
  # its own while the page starts.
  rasterline_base64(icon ${ICON})
  set(PAGE_LINKS "<link rel=\"icon\" href=\"data:image/png;base64,${icon}\" type=\"image/png\">")
else()
  set(PAGE_WASM "")
  string(JOIN "\n" PAGE_LINKS
         "<link rel=\"icon\" href=\"rasterline.svg\" type=\"image/svg+xml\">"
         "<link rel=\"manifest\" href=\"manifest.webmanifest\">")
endif()
# The modules go in last, so that nothing in them is taken for a placeholder.
set(SITE_MODULES "@SITE_MODULES@")
string(CONFIGURE "${page}" page @ONLY)

set(modules "")
foreach(module IN LISTS MODULES)
  file(READ ${module} text)
  string(TOLOWER "${text}" lower)
  foreach(marker IN ITEMS "</script" "<!--")
    string(FIND "${lower}" "${marker}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${module} holds \"${marker}\", which cannot stand in a page's script")
    endif()
  endforeach()
  string(APPEND modules "${text}\n")
endforeach()
string(REPLACE "@SITE_MODULES@" "${modules}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
