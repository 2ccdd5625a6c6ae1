# Writes a C++ source that holds files as byte arrays, so that the program carries them and no install path
# can be missing. Run as a script at build time:
#   cmake -DSORTIE=<file.cpp> -DESPACE=<namespace> -DFONCTION=<name> -DFICHIERS=<name>=<path>|... -P Embarque.cmake
# The source defines `std::string_view <FONCTION>(std::string_view name) noexcept`, empty for an unknown name.
set(tableaux "")
set(choix "")
set(index 0)
string(REPLACE "|" ";" FICHIERS "${FICHIERS}")
foreach(paire IN LISTS FICHIERS)
  string(FIND "${paire}" "=" egal)
  string(SUBSTRING "${paire}" 0 ${egal} nom)
  math(EXPR debut "${egal} + 1")
  string(SUBSTRING "${paire}" ${debut} -1 chemin)
  file(READ "${chemin}" octets HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," octets "${octets}")
  # A trailing zero keeps an empty file a valid array; it is not part of the text.
  string(APPEND tableaux "const unsigned char fichier${index}[] = {${octets}0};\n")
  string(APPEND choix "    if (nom == \"${nom}\") return {reinterpret_cast<const char*>(fichier${index}), "
                      "sizeof fichier${index} - 1};\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${SORTIE}.tmp" "// Generated at build time by cmake/Embarque.cmake: do not edit.\n#include <string_view>\n\n"
  "namespace ${ESPACE} {\n\nnamespace {\n${tableaux}} // namespace\n\n"
  "std::string_view ${FONCTION}(std::string_view nom) noexcept {\n${choix}    return {};\n}\n\n"
  "} // namespace ${ESPACE}\n")
file(COPY_FILE "${SORTIE}.tmp" "${SORTIE}" ONLY_IF_DIFFERENT)
file(REMOVE "${SORTIE}.tmp")
