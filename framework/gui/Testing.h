#pragma once
// What only the test builds ask of the framework: state the program itself
// never needs, read from inside the process (see tests/support/helpers/Probe.cpp).

#include <cstddef>

namespace framework::testing {

// The forms the application holds.
size_t FormCount() noexcept;
// Placement hooks of error boxes still installed: one per open box.
int PlacementHooksInstalled() noexcept;

} // namespace framework::testing
