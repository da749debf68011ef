# Cross-building for 64-bit Windows with Debian's mingw-w64 (its posix thread model, which
# std::thread and std::mutex need). The libraries the core links are looked for in the prefix that
# tools/windows/build-dependencies.sh fills (FOTOZAM_WINDOWS_PREFIX), Qt where tools/windows/build-qt.sh
# installs it (FOTOZAM_WINDOWS_QT), never in the Linux system's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(FOTOZAM_WINDOWS_PREFIX "$ENV{HOME}/.cache/fotozam-windows/prefix" CACHE PATH
    "Where the Windows builds of the core's libraries are installed")
set(FOTOZAM_WINDOWS_QT "$ENV{HOME}/.cache/fotozam-windows/qt" CACHE PATH "Where the Windows build of Qt is installed")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${FOTOZAM_WINDOWS_PREFIX} ${FOTOZAM_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
