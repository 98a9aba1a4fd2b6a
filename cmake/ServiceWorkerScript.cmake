# Run by the build: writes OUTPUT from the template INPUT with the list of the site's files, each
# with the address the page asks for it at, its size and its SHA-256 digest, and a digest of them
# all that names the release. The files are FILES (a ;-list of names in SITE, each asked for by
# its name) and those of ADDRESSES, a file of addresses one a line, each a name in SITE followed
# by "?" and a version. The site's address itself, "./", is its index.html.
file(STRINGS ${ADDRESSES} addresses)
set(entries "")
set(contents "")
foreach(address IN ITEMS ./ LISTS FILES addresses)
  string(REGEX REPLACE "\\?.*" "" file "${address}")
  if(address STREQUAL "./")
    set(file index.html)
  endif()
  file(SIZE ${SITE}/${file} size)
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND contents "${address} ${size} ${digest}\n")
  list(APPEND entries "  ['${address}', ${size}, '${digest}']")
endforeach()
list(JOIN entries ",\n" SITE_FILES)
string(SHA256 digest "${contents}")
string(SUBSTRING ${digest} 0 16 SITE_DIGEST)
configure_file(${INPUT} ${OUTPUT} @ONLY)
