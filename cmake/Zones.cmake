# One static library per area of the tree, built from every source file of its folder, so that adding a
# file never means editing a list.

add_library(auralin_options INTERFACE)
target_include_directories(auralin_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(auralin_options INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${AURALIN_WERROR}>:-Werror>)
# In a unity source every file is an included one, and gcc then takes a coroutine frame's lambda for a
# header's type without linkage.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(auralin_options INTERFACE -Wno-subobject-linkage)
endif()
if(AURALIN_SANITIZERS)
  target_compile_options(auralin_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(auralin_options INTERFACE -fsanitize=address,undefined)
endif()
if(AURALIN_TSAN)
  # Asio's std::atomic_thread_fence, which ThreadSanitizer does not model, makes gcc warn.
  target_compile_options(auralin_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  target_link_options(auralin_options INTERFACE -fsanitize=thread)
endif()
if(AURALIN_FUZZ)
  # UBSan's "function" check makes clang 14 fail on coroutines ("cannot represent a difference across
  # sections"); the test build, under gcc, keeps it.
  target_compile_options(auralin_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize=function -fno-sanitize-recover=all)
  target_link_options(auralin_options INTERFACE -fsanitize=address,undefined)
endif()

# auralin_zone(<target> DEPENDS <targets>...): the library of the current folder.
function(auralin_zone cible)
  cmake_parse_arguments(ZONE "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB entetes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  if(sources)
    add_library(${cible} STATIC ${sources} ${entetes})
    target_link_libraries(${cible} PUBLIC auralin_options ${ZONE_DEPENDS})
  else()
    add_library(${cible} INTERFACE ${entetes})
    target_link_libraries(${cible} INTERFACE auralin_options ${ZONE_DEPENDS})
  endif()
endfunction()

# auralin_tests(<area> [SEULS] DEPENDS <targets>...): the tests of the current folder. Files ending in
# "Integration.cpp" talk to real peers and carry the label "integration"; the others are "unit". Files whose
# name holds "Concurrence" (multi-threaded stress tests) make a program of their own, tests_<area>_concurrence,
# so that the ThreadSanitizer build compiles only them besides the code under test. SEULS runs the integration
# tests one at a time with nothing beside them, for peers whose own timing fails on a loaded machine (a sound
# server's graph falls behind and its session manager settles moves late).
function(auralin_tests zone)
  cmake_parse_arguments(TESTS "SEULS" "" "DEPENDS" ${ARGN})
  file(GLOB tous CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(unit ${tous})
  set(concurrence ${tous})
  set(integration ${tous})
  list(FILTER unit EXCLUDE REGEX "(Integration\\.cpp|Concurrence[^/]*)$")
  list(FILTER concurrence INCLUDE REGEX "Concurrence[^/]*$")
  list(FILTER concurrence EXCLUDE REGEX "Integration\\.cpp$")
  list(FILTER integration INCLUDE REGEX "Integration\\.cpp$")
  foreach(genre unit concurrence integration)
    set(fichiers ${${genre}})
    if(genre STREQUAL "unit")
      set(cible tests_${zone})
      set(etiquette unit)
    elseif(genre STREQUAL "concurrence")
      set(cible tests_${zone}_concurrence)
      set(etiquette unit)
    else()
      set(cible tests_${zone}_integration)
      set(etiquette integration)
    endif()
    if(fichiers)
      add_executable(${cible} ${fichiers})
      target_link_libraries(${cible} PRIVATE ${TESTS_DEPENDS} auralin_tests_commun)
      set(seuls FALSE)
      if(TESTS_SEULS AND genre STREQUAL "integration")
        set(seuls TRUE)
      endif()
      gtest_discover_tests(${cible} DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        PROPERTIES LABELS ${etiquette} ENVIRONMENT "AURALIN_RACINE=${PROJECT_SOURCE_DIR}" RUN_SERIAL ${seuls})
    endif()
  endforeach()
endfunction()
