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

# The properties of one Wine's copy, as arguments of set_tests_properties,
# from the caller's parsed arguments (arg_*): LABELS, RESOURCE_LOCK and
# FIXTURES_* are lists, so they are quoted.
function(_skirmish_wine_properties wine out)
    set(labels ${arg_LABELS})
    if(NOT wine STREQUAL "native")
        list(APPEND labels ${wine})
    endif()
    set(properties "LABELS \"${labels}\"")
    _skirmish_wine_names(${wine} locks ${arg_LOCKS})
    if(locks)
        string(APPEND properties " RESOURCE_LOCK \"${locks}\"")
    endif()
    if(BUSY_CPU_LOCK_NAME IN_LIST arg_LOCKS)
        string(APPEND properties " RESOURCE_GROUPS idle_cores:2")
    elseif(REAL_INPUT_LOCK_NAME IN_LIST arg_LOCKS)
        string(APPEND properties " RESOURCE_GROUPS idle_cores:1")
    endif()
    foreach(kind REQUIRED SETUP CLEANUP)
        _skirmish_wine_names(${wine} fixtures ${arg_FIXTURES_${kind}})
        if(fixtures)
            string(APPEND properties " FIXTURES_${kind} \"${fixtures}\"")
        endif()
    endforeach()
    if(arg_TIMEOUT)
        string(APPEND properties " TIMEOUT ${arg_TIMEOUT}")
    endif()
    if(arg_RUN_SERIAL)
        string(APPEND properties " RUN_SERIAL TRUE")
    endif()
    set(${out} "${properties}" PARENT_SCOPE)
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
        cmake_language(EVAL CODE "set_tests_properties([==[${arg_NAME}${suffix}]==] PROPERTIES ${properties})")
    endforeach()
endfunction()

# discover_wine_tests(<target> [NO_PRETTY_VALUES] [LABELS ...] [LOCKS ...]
#                     [FIXTURES_REQUIRED ...] [TIMEOUT s] [RUN_SERIAL])
# The GoogleTest tests of target, discovered before the run, for each Wine.
# The properties are set by a file that ctest reads after the discovery, on
# the list of the discovered names: gtest_discover_tests would split a list.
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
        get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
        list(POP_BACK includes discovery_${wine})
        set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
        # What gtest_discover_tests writes its list into, beside its file.
        string(REPLACE "_include.cmake" "_tests.cmake" list_${wine} ${discovery_${wine}})
        list(APPEND lists ${list_${wine}})
    endforeach()
    foreach(wine IN LISTS SKIRMISH_TEST_WINES)
        _skirmish_for_wine(${wine} suffix start)
        string(TOUPPER ${wine} wine_upper)
        set(found ${target}_tests${suffix})
        string(REPLACE "." "_" found ${found})
        # Listing the tests starts Wine: only for a Wine the run has made
        # (scripts/test.sh, SKIRMISH_TEST_WINES), so the discovery file is
        # read through a file that asks first.
        if(start)
            set(asks ${CMAKE_CURRENT_BINARY_DIR}/${target}${suffix}_discovery.cmake)
            set(WINE ${wine})
            set(WINE_UPPER ${wine_upper})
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
        else()
            set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${discovery_${wine}})
        endif()
        _skirmish_wine_properties(${wine} properties)
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}${suffix}_properties.cmake)
        set(TARGET ${target})
        set(FOUND ${found})
        set(PROPERTIES "${properties}")
        configure_file(${CMAKE_SOURCE_DIR}/cmake/tests/WineTestProperties.cmake.in ${script} @ONLY)
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endforeach()
endfunction()
