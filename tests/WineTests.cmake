# Every test that starts Wine runs once under each Wine of the run: Debian 12's
# Wine 8 and Wine 10 (scripts/wine10-root.sh), each in its own throwaway
# prefix on its own display (scripts/test.sh). A test's name ends in its Wine
# (".wine8", ".wine10"), so that a failure says which one failed, and the
# labels wine8 and wine10 select one half. A native build on Windows runs each
# test once, as it is named.
#
# The locks "hklm" and "desktop" and the fixture "e2e_desktop" guard the
# registry and the display of one Wine, so each Wine has its own. "busy_cpu"
# and "real_input" are the machine's cores, shared: they become the resource
# idle_cores (tests/CMakeLists.txt).

if(CMAKE_CROSSCOMPILING)
    set(SKIRMISH_TEST_WINES wine8 wine10)
    get_filename_component(skirmish_with_test_wine ${CMAKE_SOURCE_DIR}/scripts/with-test-wine.sh REALPATH)
else()
    set(SKIRMISH_TEST_WINES native)
endif()

# The name, the command's start and the locks and fixtures of one Wine's copy.
function(_skirmish_for_wine wine name_out command_out)
    if(wine STREQUAL "native")
        set(${name_out} "" PARENT_SCOPE)
        set(${command_out} "" PARENT_SCOPE)
    else()
        set(${name_out} ".${wine}" PARENT_SCOPE)
        set(${command_out} ${skirmish_with_test_wine} ${wine} PARENT_SCOPE)
    endif()
endfunction()

function(_skirmish_wine_names wine out)
    set(names)
    foreach(name IN LISTS ARGN)
        if(name STREQUAL BUSY_CPU_LOCK_NAME OR name STREQUAL REAL_INPUT_LOCK_NAME)
            continue()
        elseif(wine STREQUAL "native")
            list(APPEND names ${name})
        else()
            list(APPEND names ${name}.${wine})
        endif()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# The keywords both functions below take.
set(_skirmish_wine_options RUN_SERIAL NO_PRETTY_VALUES)
set(_skirmish_wine_values NAME TIMEOUT)
set(_skirmish_wine_lists COMMAND LABELS LOCKS FIXTURES_REQUIRED FIXTURES_SETUP FIXTURES_CLEANUP)

# The properties of one Wine's copy, from the caller's parsed arguments
# (arg_*): their names in <out>, and each one's value in <out>_<NAME>, a list
# for LABELS, RESOURCE_LOCK and FIXTURES_*.
function(_skirmish_wine_properties wine out)
    set(names LABELS)
    set(values_LABELS ${arg_LABELS})
    if(NOT wine STREQUAL "native")
        list(APPEND values_LABELS ${wine})
    endif()
    _skirmish_wine_names(${wine} values_RESOURCE_LOCK ${arg_LOCKS})
    if(values_RESOURCE_LOCK)
        list(APPEND names RESOURCE_LOCK)
    endif()
    if(BUSY_CPU_LOCK_NAME IN_LIST arg_LOCKS)
        list(APPEND names RESOURCE_GROUPS)
        set(values_RESOURCE_GROUPS idle_cores:2)
    elseif(REAL_INPUT_LOCK_NAME IN_LIST arg_LOCKS)
        list(APPEND names RESOURCE_GROUPS)
        set(values_RESOURCE_GROUPS idle_cores:1)
    endif()
    foreach(kind REQUIRED SETUP CLEANUP)
        _skirmish_wine_names(${wine} values_FIXTURES_${kind} ${arg_FIXTURES_${kind}})
        if(values_FIXTURES_${kind})
            list(APPEND names FIXTURES_${kind})
        endif()
    endforeach()
    if(arg_TIMEOUT)
        list(APPEND names TIMEOUT)
        set(values_TIMEOUT ${arg_TIMEOUT})
    endif()
    if(arg_RUN_SERIAL)
        list(APPEND names RUN_SERIAL)
        set(values_RUN_SERIAL TRUE)
    endif()
    foreach(name IN LISTS names)
        set(${out}_${name} "${values_${name}}" PARENT_SCOPE)
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# CMake 3.25's GoogleTest module beyond its documented interface, which
# discover_wine_tests needs twice: to read a discovery only for a Wine the run
# has made, it takes back the one file gtest_discover_tests appends to the
# folder's TEST_INCLUDE_FILES, <target>[<n>]_include.cmake; and to list a
# Wine's tests from another Wine's list, it reads the list written beside
# that file in PRE_TEST mode, <target>[<n>]_tests.cmake, whose tests are lines
# add_test([=[<name>]=] ...) (cmake/tests/WineDiscovery.cmake.in). Its
# PROPERTIES keyword is no way round the second file: it splits a list value
# into words, even escaped (measured with 3.25). Checked on every configure,
# so that another version stops here rather than mislabel tests at run time.
set(_skirmish_gtest_module_version 3.25)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_VERSION MATCHES "^${_skirmish_gtest_module_version}\\.")
    message(FATAL_ERROR "tests/WineTests.cmake relies on CMake ${_skirmish_gtest_module_version}'s "
        "GoogleTest module (the file gtest_discover_tests adds to TEST_INCLUDE_FILES, and the list "
        "of tests it writes beside it), and this is CMake ${CMAKE_VERSION}. Check both in this "
        "version's Modules/GoogleTest.cmake and GoogleTestAddTests.cmake, then change "
        "_skirmish_gtest_module_version there.")
endif()

# The file that gtest_discover_tests just added for target, taken back from
# the folder's TEST_INCLUDE_FILES into <include_out>, and its list's name.
function(_skirmish_take_discovery target include_out list_out)
    get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    list(POP_BACK includes discovery)
    get_property(counter TARGET ${target} PROPERTY CTEST_DISCOVERED_TEST_COUNTER)
    set(expected "${CMAKE_CURRENT_BINARY_DIR}/${target}[${counter}]_include.cmake")
    if(NOT discovery STREQUAL expected)
        message(FATAL_ERROR "gtest_discover_tests(${target}) added \"${discovery}\", not "
            "\"${expected}\" as CMake ${_skirmish_gtest_module_version}'s does: "
            "see _skirmish_gtest_module_version in tests/WineTests.cmake.")
    endif()
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
    set(${include_out} ${discovery} PARENT_SCOPE)
    string(REPLACE "_include.cmake" "_tests.cmake" list ${discovery})
    set(${list_out} ${list} PARENT_SCOPE)
endfunction()

# add_wine_test(NAME <name> COMMAND <command>... [LABELS ...] [LOCKS ...]
#               [FIXTURES_REQUIRED|SETUP|CLEANUP ...] [TIMEOUT s] [RUN_SERIAL])
# One test for each Wine, named <name>.<wine>, its command run with that Wine.
function(add_wine_test)
    cmake_parse_arguments(arg "${_skirmish_wine_options}" "${_skirmish_wine_values}"
        "${_skirmish_wine_lists}" ${ARGN})
    foreach(wine IN LISTS SKIRMISH_TEST_WINES)
        _skirmish_for_wine(${wine} suffix start)
        add_test(NAME ${arg_NAME}${suffix} COMMAND ${start} ${arg_COMMAND})
        _skirmish_wine_properties(${wine} properties)
        foreach(property IN LISTS properties)
            set_tests_properties(${arg_NAME}${suffix} PROPERTIES ${property} "${properties_${property}}")
        endforeach()
    endforeach()
endfunction()

# discover_wine_tests(<target> [NO_PRETTY_VALUES] [LABELS ...] [LOCKS ...]
#                     [FIXTURES_REQUIRED ...] [TIMEOUT s] [RUN_SERIAL])
# The GoogleTest tests of target, discovered before the run, for each Wine.
# The properties are set by a file that ctest reads after the discovery, on
# the list of the discovered names, as gtest_discover_tests would split a
# list-valued one.
function(discover_wine_tests target)
    cmake_parse_arguments(arg "${_skirmish_wine_options}" "${_skirmish_wine_values}"
        "${_skirmish_wine_lists}" ${ARGN})
    set(options DISCOVERY_MODE PRE_TEST)
    if(arg_NO_PRETTY_VALUES)
        list(APPEND options NO_PRETTY_VALUES)
    endif()
    # First every Wine's discovery, so that each Wine's file below knows where
    # the others write their lists.
    set(lists)
    foreach(wine IN LISTS SKIRMISH_TEST_WINES)
        _skirmish_for_wine(${wine} suffix start)
        # The emulator of this discovery: the Wine's environment, then the guard.
        if(start)
            set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${start}
                ${SKIRMISH_TEST_WINE_GUARD})
        endif()
        set(found ${target}_tests${suffix})
        string(REPLACE "." "_" found ${found})
        gtest_discover_tests(${target} ${options} TEST_SUFFIX "${suffix}" TEST_LIST ${found})
        if(start)
            _skirmish_take_discovery(${target} discovery_${wine} list_${wine})
            list(APPEND lists ${list_${wine}})
        endif()
    endforeach()
    foreach(wine IN LISTS SKIRMISH_TEST_WINES)
        _skirmish_for_wine(${wine} suffix start)
        set(found ${target}_tests${suffix})
        string(REPLACE "." "_" found ${found})
        # Listing the tests starts Wine: only for a Wine the run has made
        # (scripts/test.sh, SKIRMISH_TEST_WINES), so the discovery file is
        # read through a file that asks first.
        if(start)
            set(asks ${CMAKE_CURRENT_BINARY_DIR}/${target}${suffix}_discovery.cmake)
            set(WINE ${wine})
            set(TARGET ${target})
            set(FOUND ${found})
            set(DISCOVERY_FILE ${discovery_${wine}})
            set(LIST_FILE ${list_${wine}})
            set(OTHER_WINES ${SKIRMISH_TEST_WINES})
            list(REMOVE_ITEM OTHER_WINES ${wine})
            set(OTHER_LIST_FILES ${lists})
            list(REMOVE_ITEM OTHER_LIST_FILES ${list_${wine}})
            set(WITH_TEST_WINE ${skirmish_with_test_wine})
            configure_file(${CMAKE_SOURCE_DIR}/cmake/tests/WineDiscovery.cmake.in ${asks}.in @ONLY)
            file(GENERATE OUTPUT ${asks} INPUT ${asks}.in)
            set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${asks})
        endif()
        _skirmish_wine_properties(${wine} properties)
        # Each value in brackets, so that a list stays one value.
        set(arguments)
        foreach(property IN LISTS properties)
            string(APPEND arguments " ${property} [==[${properties_${property}}]==]")
        endforeach()
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}${suffix}_properties.cmake)
        set(TARGET ${target})
        set(FOUND ${found})
        set(PROPERTIES "${arguments}")
        configure_file(${CMAKE_SOURCE_DIR}/cmake/tests/WineTestProperties.cmake.in ${script} @ONLY)
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endforeach()
endfunction()
