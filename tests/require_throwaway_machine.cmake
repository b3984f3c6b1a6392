# Run by ctest before it reads a single test on a native Windows build: the
# tests delete HKLM\Software\(WOW6432Node\)Brannovar and change the display
# settings of the machine they run on. They run only where the environment
# says that this machine is a throwaway one (a CI runner or a VM).
if(NOT "$ENV{SKIRMISH_THROWAWAY_MACHINE}" STREQUAL "1")
    message(NOTICE "ctest: refusing to run the tests on this Windows machine.
They delete HKEY_LOCAL_MACHINE\\Software\\(WOW6432Node\\)Brannovar, the game's
own key, and change display settings. Run them only on a throwaway machine (a
CI runner or a virtual machine), and say so in its environment:

    set SKIRMISH_THROWAWAY_MACHINE=1
    ctest --preset windows-mingw

On Linux they run under Wine in a throwaway prefix: bash scripts/test.sh
")
    message(FATAL_ERROR "No test has run.")
endif()
