# Every test that starts Wine runs once under each Wine of the run: Debian 12's
# Wine 8 and Wine 10 (scripts/wine10-root.sh), each in its own throwaway
# prefix on its own display (scripts/test.sh). A test's name ends in its Wine
# (".wine8", ".wine10"), so that a failure says which one failed, and the
# labels wine8 and wine10 select one half. A native build on Windows runs each
# test once, as it is named.
#
# The locks "hklm" and "desktop" and the fixture "e2e_desktop" guard the
# registry and the display of one Wine, so each Wine has its own; "busy_cpu"
# guards the machine's cores and is shared.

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
        if(wine STREQUAL "native" OR name STREQUAL BUSY_CPU_LOCK_NAME)
            list(APPEND names ${name})
        else()
            list(APPEND names ${name}.${wine})
        endif()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# The properties of one Wine's copy, as arguments of set_tests_properties:
# LABELS, RESOURCE_LOCK and FIXTURES_* are lists, so they are quoted.
function(_skirmish_wine_properties wine out)
    cmake_parse_arguments(arg "RUN_SERIAL" "TIMEOUT" "LABELS;LOCKS;FIXTURES_REQUIRED;FIXTURES_SETUP;FIXTURES_CLEANUP" ${ARGN})
    set(labels ${arg_LABELS})
    if(NOT wine STREQUAL "native")
        list(APPEND labels ${wine})
    endif()
    set(properties "LABELS \"${labels}\"")
    _skirmish_wine_names(${wine} locks ${arg_LOCKS})
    if(locks)
        string(APPEND properties " RESOURCE_LOCK \"${locks}\"")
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
    # The property keywords end the command; they go on as they came.
    set(lists LABELS LOCKS FIXTURES_REQUIRED FIXTURES_SETUP FIXTURES_CLEANUP)
    cmake_parse_arguments(arg "RUN_SERIAL" "NAME;TIMEOUT" "COMMAND;${lists}" ${ARGN})
    set(property_arguments)
    if(arg_RUN_SERIAL)
        list(APPEND property_arguments RUN_SERIAL)
    endif()
    if(arg_TIMEOUT)
        list(APPEND property_arguments TIMEOUT ${arg_TIMEOUT})
    endif()
    foreach(keyword IN LISTS lists)
        if(arg_${keyword})
            list(APPEND property_arguments ${keyword} ${arg_${keyword}})
        endif()
    endforeach()
    foreach(wine IN LISTS SKIRMISH_TEST_WINES)
        _skirmish_for_wine(${wine} suffix start)
        add_test(NAME ${arg_NAME}${suffix} COMMAND ${start} ${arg_COMMAND})
        _skirmish_wine_properties(${wine} properties ${property_arguments})
        cmake_language(EVAL CODE "set_tests_properties([==[${arg_NAME}${suffix}]==] PROPERTIES ${properties})")
    endforeach()
endfunction()

# discover_wine_tests(<target> [NO_PRETTY_VALUES] [LABELS ...] [LOCKS ...]
#                     [FIXTURES_REQUIRED ...] [TIMEOUT s] [RUN_SERIAL])
# The GoogleTest tests of target, discovered before the run, for each Wine.
# The properties are set by a file that ctest reads after the discovery, on
# the list of the discovered names: gtest_discover_tests would split a list.
function(discover_wine_tests target)
    cmake_parse_arguments(arg "NO_PRETTY_VALUES" "" "" ${ARGN})
    set(options DISCOVERY_MODE PRE_TEST)
    if(arg_NO_PRETTY_VALUES)
        list(APPEND options NO_PRETTY_VALUES)
    endif()
    get_property(guard TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
    foreach(wine IN LISTS SKIRMISH_TEST_WINES)
        _skirmish_for_wine(${wine} suffix start)
        if(start)
            set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${start} ${guard})
        endif()
        set(found ${target}_tests${suffix})
        string(REPLACE "." "_" found ${found})
        gtest_discover_tests(${target} ${options} TEST_SUFFIX "${suffix}" TEST_LIST ${found})
        _skirmish_wine_properties(${wine} properties ${arg_UNPARSED_ARGUMENTS})
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}${suffix}_properties.cmake)
        file(WRITE ${script}
            "if(${found})\n"
            "  set_tests_properties(\${${found}} PROPERTIES ${properties})\n"
            "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endforeach()
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${guard})
endfunction()
