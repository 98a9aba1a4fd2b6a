# Run by the build: writes the page OUTPUT from the TEMPLATE with the ES MODULES (a ;-list of
# files) written in, one after another, where the template says @SITE_MODULES@. With WASM and
# ICON it writes the one-file page: the program's WebAssembly and the icon are written in too,
# as Base64, and it links to nothing. Without them it writes the site's page, which links to
# its icon, its manifest and its WebAssembly beside it. A page's module script ends at the
# first "</script" in it, and "<!--" can make it run past one, so a module holding either
# stops the build.
include(${CMAKE_CURRENT_LIST_DIR}/Base64.cmake)

file(READ ${TEMPLATE} page)
foreach(placeholder IN ITEMS @SITE_MODULES@ @PAGE_LINKS@ @PAGE_WASM@)
  string(FIND "${page}" "${placeholder}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no ${placeholder}")
  endif()
endforeach()

if(WASM)
  rasterline_base64(PAGE_WASM ${WASM})
  rasterline_base64(icon ${ICON})
  set(PAGE_LINKS "<link rel=\"icon\" href=\"data:image/svg+xml;base64,${icon}\" type=\"image/svg+xml\">")
else()
  set(PAGE_WASM "")
  string(JOIN "\n" PAGE_LINKS
         "<link rel=\"icon\" href=\"rasterline.svg\" type=\"image/svg+xml\">"
         "<link rel=\"manifest\" href=\"manifest.webmanifest\">"
         "<link rel=\"preload\" href=\"rasterline.wasm\" as=\"fetch\" type=\"application/wasm\" crossorigin>")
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
