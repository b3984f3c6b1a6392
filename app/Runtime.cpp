// Replacements for two parts of the C++ runtime that would otherwise make up
// a third of the executable. Both are linked in place of the library's own
// because this object comes first.
//
// - The default terminate handler demangles and prints the type of the
//   exception that escaped, which carries a whole demangler. Nothing escapes
//   this program's handlers, so terminate only has to stop the process.
// - The library's checked mode (on in this build, for bounds checks on every
//   string and vector) reports a failed check through a function that also
//   brings the demangler; a failed check is a bug, so it stops the process.
// - The standard containers report misuse through std::__throw_*; the
//   library's versions build std::logic_error and friends on a second string
//   implementation. Here the same failures raise the framework's exception,
//   which the error box shows like any other.
#include <cstdlib>
#include <new>
#include <typeinfo>

#include "framework/base/Exceptions.h"

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx

namespace std {
void __glibcxx_assert_fail(const char*, int, const char*, const char*) noexcept {
    std::abort();
}

namespace {
[[noreturn]] void Raise(const char* what) {
    throw framework::Exception(what ? what : "");
}
} // namespace

void __throw_bad_alloc() {
    throw std::bad_alloc();
}
void __throw_bad_array_new_length() {
    throw std::bad_alloc();
}
void __throw_bad_cast() {
    throw std::bad_cast();
}
void __throw_bad_typeid() {
    throw std::bad_typeid();
}
void __throw_bad_exception() {
    Raise("bad exception");
}
void __throw_logic_error(const char* what) {
    Raise(what);
}
void __throw_domain_error(const char* what) {
    Raise(what);
}
void __throw_invalid_argument(const char* what) {
    Raise(what);
}
void __throw_length_error(const char* what) {
    Raise(what);
}
void __throw_out_of_range(const char* what) {
    Raise(what);
}
void __throw_out_of_range_fmt(const char* what, ...) {
    Raise(what);
}
void __throw_runtime_error(const char* what) {
    Raise(what);
}
void __throw_range_error(const char* what) {
    Raise(what);
}
void __throw_overflow_error(const char* what) {
    Raise(what);
}
void __throw_underflow_error(const char* what) {
    Raise(what);
}
} // namespace std
