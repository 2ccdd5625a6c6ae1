# Writes the header that names the revision the program is built from (a short git hash, empty outside a git
# checkout). Run as a script at every build, so that a commit made since the last configure is named:
#   cmake -DSOURCE=<the checkout> -DSORTIE=<header> -P RevisionConstruction.cmake
# The header is rewritten only when the revision changed: an unchanged tree rebuilds nothing.
execute_process(COMMAND git rev-parse --short HEAD WORKING_DIRECTORY "${SOURCE}"
  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE sansGit)
if(sansGit)
  set(revision "")
endif()
file(WRITE "${SORTIE}.tmp" "// Generated at build time by cmake/RevisionConstruction.cmake: do not edit.\n"
  "#pragma once\n#define AURALIN_CONSTRUCTION \"${revision}\"\n")
file(COPY_FILE "${SORTIE}.tmp" "${SORTIE}" ONLY_IF_DIFFERENT)
file(REMOVE "${SORTIE}.tmp")
