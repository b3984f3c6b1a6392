# How the shipped program is built, in one place: every option that keeps it
# small, the check that lets app/Runtime.cpp replace part of the C++ runtime,
# and the configuration of its own in which the shipped Skirmish.exe is built.
# Included by the root CMakeLists.txt before any target is made.

# ---- Size
# The budget the static test holds the shipped program to: the title picture
# plus this much (tests/static/check_executable.py).
set(SKIRMISH_SIZE_BUDGET_KIB 128)
# Unused code dropped, symbols stripped from release builds (every target of
# the tree: skirmish_build_options, in the root CMakeLists.txt).
target_compile_options(skirmish_build_options INTERFACE -ffunction-sections -fdata-sections)
target_link_options(skirmish_build_options INTERFACE -Wl,--gc-sections $<$<CONFIG:Release>:-s>)
# The program's own code: small (-Os in release builds, after the build
# type's own flags so that it wins), no RTTI, and the library's checked mode,
# which bounds-checks every string and vector access and, as a side effect,
# keeps the library's prebuilt string code out of the executable.
add_library(program_options INTERFACE)
target_compile_options(program_options INTERFACE -fno-rtti $<$<CONFIG:Release>:-Os>)
target_compile_definitions(program_options INTERFACE _GLIBCXX_ASSERTIONS)
# In the program's own configuration (below), also: the win32 thread model,
# whose runtime needs no winpthread (28 KiB less), and link-time optimisation
# in release builds (13 KiB less). The replacements of app/Runtime.cpp take
# off a fifth (162,816 of the 786,944 bytes without them: the demangler and a
# second string implementation; docs/size.md).

# Link options of every build of the program.
function(skirmish_program_link_options target)
    # Address space layout randomisation and no-execute data.
    target_link_options(${target} PRIVATE -Wl,--dynamicbase -Wl,--nxcompat)
    # Terminal-server aware: no compatibility adjustments, as Microsoft's
    # linker marks every program. No SEH: GNU ld writes no SafeSEH table, and
    # nothing linked in registers a frame-based handler (no write to fs:0 in
    # the image; this toolchain's C++ exceptions unwind with DWARF tables).
    target_link_options(${target} PRIVATE -Wl,--tsaware -Wl,--no-seh)
    # What each library adds to the file: tools/size_by_archive.py reads this.
    target_link_options(${target} PRIVATE -Wl,-Map=$<TARGET_FILE:${target}>.map)
endfunction()

# ---- The runtime replacements (app/Runtime.cpp), pinned to GCC 12
# They stand in for parts of GCC 12's libstdc++ and define exactly the
# functions these define there: every one of functexcept.o (std::__throw_*) and
# vterminate.o (the verbose terminate handler), and the checked mode's failure
# report of debug.o (std::__glibcxx_assert_fail). If a library pulls one of
# those objects in for a symbol not replaced, the link fails with duplicate
# definitions. So they are used only with GCC 12 and when a static link of
# them with the library paths that reach those objects succeeds. Otherwise the
# program is built without them, about a quarter larger, and the static test
# (which looks for the library's terminate handler and the size) fails: on
# purpose, so that the program never grows unnoticed. The warning below says
# what to do. SKIRMISH_REPLACE_RUNTIME=OFF takes the fallback on purpose.
option(SKIRMISH_REPLACE_RUNTIME "Replace the C++ runtime's failure functions where the check allows" ON)
include(CheckCXXSourceCompiles)
set(SKIRMISH_RUNTIME_REPLACED OFF)
if(SKIRMISH_REPLACE_RUNTIME AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set(CMAKE_REQUIRED_INCLUDES ${PROJECT_SOURCE_DIR})
    set(CMAKE_REQUIRED_DEFINITIONS -D_GLIBCXX_ASSERTIONS)
    set(CMAKE_REQUIRED_FLAGS -fno-rtti)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static)
    set(CMAKE_REQUIRED_QUIET ON)
    # The check's name carries the compiler, so that another compiler in the
    # same build folder is checked afresh.
    string(MAKE_C_IDENTIFIER "SKIRMISH_RUNTIME_LINKS_${CMAKE_CXX_COMPILER}_${CMAKE_CXX_COMPILER_VERSION}"
        runtime_check)
    check_cxx_source_compiles([[
#include "app/Runtime.cpp"
#include <stdexcept>
#include <string>
#include <vector>
int main(int argc, char** argv) {
    std::string text(argv[0]);
    std::vector<int> numbers(static_cast<unsigned>(argc));
    try {
        text = text.substr(text.size() + 1) + text.at(text.size()); // out of range, formatted
        numbers.at(numbers.size()) = text[text.size() + 1];          // and the checked mode
        throw std::runtime_error(text);
    } catch (...) {
    }
    return static_cast<int>(text.size()) + numbers[0];
}
]] ${runtime_check})
    if(${runtime_check})
        set(SKIRMISH_RUNTIME_REPLACED ON)
    endif()
endif()
if(NOT SKIRMISH_REPLACE_RUNTIME)
    message(WARNING "SKIRMISH_REPLACE_RUNTIME is OFF: the program is built without app/Runtime.cpp, "
                    "about a quarter larger, and the static size test fails.")
elseif(NOT SKIRMISH_RUNTIME_REPLACED)
    message(WARNING "app/Runtime.cpp is left out with ${CMAKE_CXX_COMPILER_ID} "
                    "${CMAKE_CXX_COMPILER_VERSION}: it replaces functions of GCC 12's libstdc++ "
                    "exactly, so it is used only with GCC 12 and where it links. The program is "
                    "built without it, about a quarter larger, and the static size test fails. The release is built with Debian 12's MinGW-w64 GCC 12 "
                    "(scripts/install-deps.sh installs it): use that one. To move to this "
                    "compiler instead, make app/Runtime.cpp define every function of "
                    "functexcept.o and vterminate.o, and debug.o's __glibcxx_assert_fail, as "
                    "this compiler's libstdc++.a defines them (nm -C --defined-only on it), "
                    "widen the version test in cmake/SkirmishProgram.cmake and run the size "
                    "test (docs/size.md).")
endif()

# ---- The program's own configuration
# The shipped program is built in a configuration of its own: this same
# source tree with the toolchain named here, tests and benchmark off, and
# link-time optimisation in release builds. The cross preset names the
# win32 thread-model compilers (cmake/i686-w64-mingw32-win32.cmake): their
# runtime needs no winpthread, but GoogleTest cannot be built with them and
# one link cannot mix the two models.
# Both configurations read the root CMakeLists.txt and this file, so both get
# the same compile and link options, the reproducible-build ones among them.
# Its Skirmish.exe is copied to where a one-configuration build puts it,
# and the imported target Skirmish stands for it: $<TARGET_FILE:Skirmish>,
# DEPENDS Skirmish and add_dependencies(... Skirmish) work unchanged (only
# install(TARGETS) does not: the root installs $<TARGET_FILE:Skirmish>).
# Test builds of the program (add_skirmish_executable) stay in this one.
function(skirmish_add_own_configuration toolchain)
    include(ExternalProject)
    ExternalProject_Add(skirmish_program
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${CMAKE_BINARY_DIR}/program
        # Its step stamps inside it: removing program/ builds it afresh.
        PREFIX ${CMAKE_BINARY_DIR}/program/steps
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${toolchain}
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DCMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE=ON
            -DSKIRMISH_BUILD_TESTS=OFF
            -DSKIRMISH_BUILD_BENCHMARK=OFF
            -DSKIRMISH_PROGRAM_TOOLCHAIN=
            # Chosen for the shipped program, so passed on to it.
            -DSKIRMISH_REPLACE_RUNTIME=${SKIRMISH_REPLACE_RUNTIME}
        BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target Skirmish
        # Unchanged bytes keep their time stamp, so nothing downstream reruns.
        COMMAND ${CMAKE_COMMAND} -E copy_if_different <BINARY_DIR>/Skirmish.exe
                ${CMAKE_BINARY_DIR}/Skirmish.exe
        BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/Skirmish.exe
        # The sub-build's own build tool decides what is out of date.
        BUILD_ALWAYS ON
        INSTALL_COMMAND "")
    add_executable(Skirmish IMPORTED GLOBAL)
    set_target_properties(Skirmish PROPERTIES IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/Skirmish.exe)
    add_dependencies(Skirmish skirmish_program)
endfunction()
