# The Windows build: wxWidgets and uchardet come from the static builds that
# scripts/windows-deps makes, and every program is one file that needs no DLL
# beyond the system's.
set(REPLACE_WINDOWS_DEPS "" CACHE PATH
  "Prefix of the Windows builds of wxWidgets and uchardet (printed by scripts/windows-deps)")
if(NOT EXISTS "${REPLACE_WINDOWS_DEPS}/bin/wx-config")
  message(FATAL_ERROR "REPLACE_WINDOWS_DEPS must name the folder that scripts/windows-deps prints")
endif()

enable_language(RC)
list(APPEND CMAKE_FIND_ROOT_PATH "${REPLACE_WINDOWS_DEPS}")
set(wxWidgets_CONFIG_EXECUTABLE "${REPLACE_WINDOWS_DEPS}/bin/wx-config")
set(ENV{PKG_CONFIG_LIBDIR} "${REPLACE_WINDOWS_DEPS}/lib/pkgconfig")
# uchardet.pc names its own folder; the sources include <uchardet/uchardet.h>, which
# on Linux is found in the compiler's default folder.
include_directories(SYSTEM "${REPLACE_WINDOWS_DEPS}/include")

# libstdc++, libgcc and winpthread linked in; the shipped programs without symbols.
add_link_options(-static $<$<CONFIG:Release>:-s>)

# ctest and gtest_discover_tests run the Windows programs through Wine.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR AND CMAKE_HOST_UNIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run)
endif()
