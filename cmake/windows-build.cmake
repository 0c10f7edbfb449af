# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build on this machine: the libraries come from the cache that scripts/windows-deps
# fills, Qt's tools (moc, uic, rcc) from the build machine's Qt of the same version, and the tests
# run under Wine.
set(TARVELIN_WINDOWS_DEPS "" CACHE PATH "The Windows libraries built by scripts/windows-deps")
if(NOT TARVELIN_WINDOWS_DEPS)
  if(DEFINED ENV{TARVELIN_WINDOWS_DEPS})
    set(TARVELIN_WINDOWS_DEPS "$ENV{TARVELIN_WINDOWS_DEPS}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(TARVELIN_WINDOWS_DEPS "$ENV{XDG_CACHE_HOME}/tarvelin/windows-deps")
  else()
    set(TARVELIN_WINDOWS_DEPS "$ENV{HOME}/.cache/tarvelin/windows-deps")
  endif()
endif()
if(NOT EXISTS "${TARVELIN_WINDOWS_DEPS}/stamp")
  message(FATAL_ERROR "No Windows libraries in ${TARVELIN_WINDOWS_DEPS}: run scripts/windows-deps first")
endif()

list(APPEND CMAKE_FIND_ROOT_PATH
  ${TARVELIN_WINDOWS_DEPS}/qt6 ${TARVELIN_WINDOWS_DEPS}/openssl ${TARVELIN_WINDOWS_DEPS}/c-ares
  ${TARVELIN_WINDOWS_DEPS}/googletest)
set(OPENSSL_ROOT_DIR ${TARVELIN_WINDOWS_DEPS}/openssl)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Where a Windows program of this build finds its DLLs when Wine starts it from the build tree.
find_program(TARVELIN_WINE wine REQUIRED)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE stdcxx_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
  OUTPUT_VARIABLE winpthread_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(TARVELIN_MINGW_RUNTIME_DIR "${stdcxx_dll}" DIRECTORY)
get_filename_component(TARVELIN_MINGW_THREAD_DIR "${winpthread_dll}" DIRECTORY)
set(TARVELIN_WINE_DLL_DIRS
  ${TARVELIN_WINDOWS_DEPS}/qt6/bin ${TARVELIN_WINDOWS_DEPS}/openssl/bin
  ${TARVELIN_MINGW_RUNTIME_DIR} ${TARVELIN_MINGW_THREAD_DIR})
# Wine reads WINEPATH as a Windows search path: Unix folders become Z: paths.
set(TARVELIN_WINEPATH "")
foreach(dir ${TARVELIN_WINE_DLL_DIRS})
  string(REPLACE "/" "\\" windows_dir "Z:${dir}")
  list(APPEND TARVELIN_WINEPATH "${windows_dir}")
endforeach()
string(REPLACE ";" "\\;" TARVELIN_WINEPATH "${TARVELIN_WINEPATH}")
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVELIN_WINE})

# Windows 10 and later: the console's VT sequences, the newer socket calls.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# GCC 12 at -O3 warns of overlaps inside libstdc++'s own string code (a known false alarm of
# that version), which would stop a build with warnings as errors.
add_compile_options(-Wno-restrict)
