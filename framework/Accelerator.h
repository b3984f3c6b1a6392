#pragma once

#include <string>

namespace framework {

// The letter after the first lone "&" of a caption, upper-cased: the key that
// clicks the control. "&&" stands for a plain ampersand. 0 when there is none.
char AcceleratorOf(const std::string& caption);

} // namespace framework
