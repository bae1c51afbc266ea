# Cross-builds the native 64-bit Windows console programs with Debian's MinGW-w64, in its POSIX
# threads variant (std::thread and std::mutex need it), linked statically and stripped, so that
# each program is one file that runs on any 64-bit Windows without a runtime beside it.
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Tests then run under Wine; VESTIBAR_WINE names the program that starts them (wine64 by default).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No DLL of the compiler's runtime (libstdc++, libgcc, winpthread) beside the programs; stripped.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")

if(NOT DEFINED VESTIBAR_WINE)
  find_program(VESTIBAR_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT VESTIBAR_WINE)
    find_program(VESTIBAR_WINE NAMES wine64 wine)
  endif()
endif()
if(VESTIBAR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VESTIBAR_WINE})
endif()
