# Run by the build: writes a page from the TEMPLATE, with its head made of the page's STYLE, its
# first script LOADER (plain JavaScript, which compiles the program WASM), and its module: the ES
# MODULES (a ;-list of files) one after another, followed by SHELL, which starts the program.
#
# With SITE, a folder, it writes the site's page, index.html, with each of those as a file of its
# own beside it (rasterline.css, rasterline.js, rasterline.mjs, rasterline.wasm), so that the
# page holds no script or style a content security policy would have to allow by name. Each is
# asked for at an address that carries a digest of its contents, so that a browser's HTTP cache
# never gives a file of another release; the server ignores what follows the "?". Those addresses
# are written to ADDRESSES, one a line, for the service worker's list of the site's files.
#
# With PAGE, a file, it writes the one-file page, which links to nothing: its style, scripts, the
# program's WebAssembly and ICON (a PNG) are written into it, the two binaries as Base64; and
# into POLICY the Content-Security-Policy that allows its inline scripts and style by their
# digests. A script in a page ends at the first "</script" in it, and "<!--" can make it run past
# one, so an inline file holding either (or "</style") stops the build.
include(${CMAKE_CURRENT_LIST_DIR}/Base64.cmake)

file(READ ${TEMPLATE} page)
string(FIND "${page}" "@PAGE_HEAD@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no @PAGE_HEAD@")
endif()

file(READ ${STYLE} style)
file(READ ${LOADER} loader)
set(module "")
foreach(file IN LISTS MODULES SHELL)
  file(READ ${file} text)
  string(APPEND module "${text}\n")
endforeach()

# The first 16 hex digits of the SHA-256 digest of TEXT, which name one version of a file.
function(version variable text)
  string(SHA256 digest "${text}")
  string(SUBSTRING ${digest} 0 16 digest)
  set(${variable} ${digest} PARENT_SCOPE)
endfunction()

# Text for an inline element whose end tag is END, or a stop of the build naming NAME.
function(inline name text end)
  string(TOLOWER "${text}" lower)
  foreach(marker IN ITEMS "${end}" "<!--")
    string(FIND "${lower}" "${marker}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${name} holds \"${marker}\", which cannot stand inline in a page")
    endif()
  endforeach()
endfunction()

# The source 'sha256-...' that allows an inline script or style of TEXT.
function(allowed variable text)
  string(SHA256 digest "${text}")
  rasterline_base64_hex(digest "${digest}")
  set(${variable} "'sha256-${digest}'" PARENT_SCOPE)
endfunction()

if(SITE)
  file(SHA256 ${WASM} wasm_digest)
  string(SUBSTRING ${wasm_digest} 0 16 wasm_version)
  string(REPLACE "@PROGRAM_ADDRESS@" "rasterline.wasm?${wasm_version}" loader "${loader}")
  version(loader_version "${loader}")
  version(style_version "${style}")
  version(module_version "${module}")
  file(WRITE ${SITE}/rasterline.css "${style}")
  file(WRITE ${SITE}/rasterline.js "${loader}")
  file(WRITE ${SITE}/rasterline.mjs "${module}")
  file(COPY_FILE ${WASM} ${SITE}/rasterline.wasm ONLY_IF_DIFFERENT)
  # The WebAssembly first, which takes longest to arrive; the first script before the style,
  # which it would otherwise wait for.
  string(JOIN "\n" head
         "<link rel=\"preload\" href=\"rasterline.wasm?${wasm_version}\" as=\"fetch\" crossorigin>"
         "<script src=\"rasterline.js?${loader_version}\"></script>"
         "<link rel=\"stylesheet\" href=\"rasterline.css?${style_version}\">"
         "<script type=\"module\" src=\"rasterline.mjs?${module_version}\"></script>"
         "<link rel=\"icon\" href=\"rasterline.svg\" type=\"image/svg+xml\">"
         "<link rel=\"manifest\" href=\"manifest.webmanifest\">")
  string(REPLACE "@PAGE_HEAD@" "${head}" page "${page}")
  file(WRITE ${SITE}/index.html "${page}")
  file(WRITE ${ADDRESSES} "rasterline.wasm?${wasm_version}\nrasterline.js?${loader_version}\n"
       "rasterline.css?${style_version}\nrasterline.mjs?${module_version}\n")
elseif(PAGE)
  string(REPLACE "@PROGRAM_ADDRESS@" "" loader "${loader}")
  inline(${STYLE} "${style}" "</style")
  inline(${LOADER} "${loader}" "</script")
  inline("the page's module" "${module}" "</script")
  rasterline_base64(wasm ${WASM})
  # The icon as a small PNG rather than the SVG, which the browser would lay out as a document of
  # its own while the page starts.
  rasterline_base64(icon ${ICON})
  # The program's WebAssembly in a script of a type no browser runs, which its parser reads past
  # at once, which no script engine parses and no policy governs; the first script takes its
  # text.
  string(JOIN "\n" head
         "<style>${style}</style>"
         "<script type=\"application/octet-stream\" id=\"program\">${wasm}</script>"
         "<script>${loader}</script>"
         "<script type=\"module\">${module}</script>"
         "<link rel=\"icon\" href=\"data:image/png;base64,${icon}\" type=\"image/png\">")
  # The page's content goes in last, so that nothing in it is taken for a placeholder.
  string(REPLACE "@PAGE_HEAD@" "${head}" page "${page}")
  file(WRITE ${PAGE} "${page}")
  allowed(style_source "${style}")
  allowed(loader_source "${loader}")
  allowed(module_source "${module}")
  file(WRITE ${POLICY}
       "default-src 'self'; script-src ${loader_source} ${module_source} 'wasm-unsafe-eval'; "
       "style-src ${style_source}; img-src 'self' data:\n")
else()
  message(FATAL_ERROR "PageScript.cmake writes the site's page (SITE) or the one-file page (PAGE)")
endif()
