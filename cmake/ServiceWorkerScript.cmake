# Run by the build: writes OUTPUT from the template INPUT with the list of the site's FILES
# (a ;-list, names relative to SITE) and a digest of their contents.
set(files_text "'./'")
set(contents "")
foreach(file IN LISTS FILES)
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND contents "${file} ${digest}\n")
  string(APPEND files_text ", '${file}'")
endforeach()
string(SHA256 digest "${contents}")
string(SUBSTRING ${digest} 0 16 SITE_DIGEST)
set(SITE_FILES ${files_text})
configure_file(${INPUT} ${OUTPUT} @ONLY)
