# Every library the project links, found once for all areas.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavcodec libavutil)

# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio INTERFACE)
target_include_directories(asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
# Asio picks its aligned allocator from macros of the standard headers included before it: fix the choice so
# that every file agrees (ASan reports a mismatch otherwise). Recycled coroutine frames make gcc 12 report
# a false new/delete mismatch; plain frames cost one allocation per coroutine call, off the audio path.
target_compile_definitions(asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_HAS_STD_ALIGNED_ALLOC=1
  ASIO_DISABLE_AWAITABLE_FRAME_RECYCLING)
target_link_libraries(asio INTERFACE Threads::Threads)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
# Asio only detects C++20 coroutines on GCC; clang 14 with libstdc++ supports them as well.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_definitions(asio INTERFACE ASIO_HAS_CO_AWAIT=1 ASIO_HAS_STD_COROUTINE=1)
endif()

# The application's services: capture over PulseAudio, players over D-Bus, artwork over HTTPS, keys over X11.
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
find_package(sdbus-c++ 1.2 REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xkb)

# Qt, for the panel and the program only. Its `emit`/`signals`/`slots` macros clash with Asio's
# cancellation_signal::emit: Qt code is built with QT_NO_KEYWORDS. Only Qt's private GUI module wants
# libxkbcommon's headers, and nothing here uses that module: it is not looked for.
set(CMAKE_DISABLE_FIND_PACKAGE_XKB ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Qml Quick QuickTest Svg DBus)
add_library(auralin_qt INTERFACE)
target_link_libraries(auralin_qt INTERFACE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Qml Qt6::Quick Qt6::Svg
  Qt6::DBus)
target_compile_definitions(auralin_qt INTERFACE QT_NO_KEYWORDS)
