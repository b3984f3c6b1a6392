# The program's own configuration: the same cross build as
# i686-w64-mingw32.cmake, with the win32 thread-model compilers. Their runtime
# takes its locks from Win32 directly, where the posix model's exception
# unwinder pulls in the whole winpthread library (about 30 KiB). That model
# has no std::mutex in GCC 12, which GoogleTest needs, so only the program is
# built with it (see cmake/SkirmishProgram.cmake); the tests keep the posix model.
include(${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake)

set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-win32)
