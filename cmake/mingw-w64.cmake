# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers.
#
# The posix thread flavour of the compilers: only it has std::thread and std::mutex in GCC 12.
# Everything links statically (libstdc++, libgcc, winpthreads and the cross-built libraries),
# so the programs run from a folder with no DLLs beside them.
#
# CL_WINDOWS_PREFIX names the folder the dependencies were installed into (scripts/build-windows
# passes it); their pkg-config files are the only ones consulted.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-ranlib CACHE FILEPATH "")

if(NOT CL_WINDOWS_PREFIX AND DEFINED ENV{CL_WINDOWS_PREFIX})
  set(CL_WINDOWS_PREFIX $ENV{CL_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${CL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the cross-built libraries, with the libraries they need themselves
# (static linking needs the whole chain: sndfile needs vorbis needs ogg).
if(CL_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${CL_WINDOWS_PREFIX}/lib/pkgconfig:${CL_WINDOWS_PREFIX}/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(PKG_CONFIG_ARGN --static)

# The prefix plays the part /usr plays on Linux: headers named <stb/...> and libraries linked
# by plain name (stb) are found there.
# M_PI and its kin: glibc declares them in every C++ build, the Microsoft headers only on request.
set(CMAKE_C_FLAGS_INIT "-D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-D_USE_MATH_DEFINES")
if(CL_WINDOWS_PREFIX)
  string(APPEND CMAKE_C_FLAGS_INIT " -isystem ${CL_WINDOWS_PREFIX}/include")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${CL_WINDOWS_PREFIX}/include")
  set(prefix_libs "-L${CL_WINDOWS_PREFIX}/lib")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ ${prefix_libs}")
