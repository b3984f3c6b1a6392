#pragma once
// What only the test builds ask of the framework: state the program itself
// never needs, read from inside the process (tests/support/helpers/Probe.cpp).
// Named apart from GoogleTest's ::testing.

#include <cstddef>

namespace framework::probe {

// The forms the application holds.
size_t FormCount() noexcept;

} // namespace framework::probe
