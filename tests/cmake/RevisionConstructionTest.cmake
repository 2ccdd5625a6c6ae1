# The revision header of a build (cmake/RevisionConstruction.cmake), over a git repository of the test's own:
# it names the checkout's revision, is left untouched while the revision stays, names a new commit at the
# next run, and holds an empty revision outside a checkout.
#   cmake -DSCRIPT=<cmake/RevisionConstruction.cmake> -DDOSSIER=<a scratch folder> -P RevisionConstructionTest.cmake
file(REMOVE_RECURSE "${DOSSIER}")
file(MAKE_DIRECTORY "${DOSSIER}/depot" "${DOSSIER}/hors")
# Neither folder may find the checkout the build itself sits in.
set(ENV{GIT_CEILING_DIRECTORIES} "${DOSSIER}")
set(entete "${DOSSIER}/RevisionConstruction.hpp")

function(git)
  execute_process(COMMAND git -c user.name=Essai -c user.email=essai@exemple.invalid ${ARGN}
    WORKING_DIRECTORY "${DOSSIER}/depot" RESULT_VARIABLE echec OUTPUT_QUIET ERROR_VARIABLE erreur)
  if(echec)
    message(FATAL_ERROR "git ${ARGN} : ${erreur}")
  endif()
endfunction()

function(genere source)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DSOURCE=${source}" "-DSORTIE=${entete}" -P "${SCRIPT}" RESULT_VARIABLE echec)
  if(echec)
    message(FATAL_ERROR "${SCRIPT} a échoué")
  endif()
endfunction()

function(attends_revision)
  execute_process(COMMAND git rev-parse --short HEAD WORKING_DIRECTORY "${DOSSIER}/depot"
    OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(STRINGS "${entete}" definition REGEX "^#define AURALIN_CONSTRUCTION ")
  if(NOT definition STREQUAL "#define AURALIN_CONSTRUCTION \"${revision}\"")
    message(FATAL_ERROR "attendu « ${revision} », lu « ${definition} »")
  endif()
endfunction()

git(init -q)
git(commit -q --allow-empty -m premier)
genere("${DOSSIER}/depot")
attends_revision()

# The same revision again: the header keeps its date, and nothing that includes it is compiled again.
execute_process(COMMAND touch -d "2001-01-01 00:00:00" "${entete}")
genere("${DOSSIER}/depot")
file(TIMESTAMP "${entete}" annee "%Y")
if(NOT annee STREQUAL "2001")
  message(FATAL_ERROR "l'en-tête a été réécrit pour la même révision")
endif()

git(commit -q --allow-empty -m second)
genere("${DOSSIER}/depot")
attends_revision()

genere("${DOSSIER}/hors")
file(STRINGS "${entete}" definition REGEX "^#define AURALIN_CONSTRUCTION ")
if(NOT definition STREQUAL "#define AURALIN_CONSTRUCTION \"\"")
  message(FATAL_ERROR "hors d'un dépôt git, lu « ${definition} »")
endif()
file(REMOVE_RECURSE "${DOSSIER}")
