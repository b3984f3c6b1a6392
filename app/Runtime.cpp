// Replacements for three parts of the C++ runtime that would otherwise make up
// a fifth of the executable (docs/size.md). They are linked in place of the
// library's own because this object comes first, and only where the
// configure-time check of cmake/SkirmishProgram.cmake shows that they replace
// the library's objects whole: they define exactly the functions of GCC 12's
// libstdc++ that they replace, so another compiler needs them revised.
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
//   which the error box shows like any other, with the library's pattern
//   filled in where it gives one.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>

#include "framework/base/Exceptions.h"

// The names are the library's own, reserved on purpose: these definitions
// take their place.
// NOLINTBEGIN(bugprone-reserved-identifier)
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

// The library's patterns use %s, %zu and %% only, as its own filler does;
// anything else is copied as it stands.
std::string FillPattern(const char* pattern, va_list arguments) {
    std::string text;
    for (const char* at = pattern; *at; ++at) {
        if (at[0] == '%' && at[1] == 's') {
            const char* value = va_arg(arguments, const char*);
            text += value ? value : "(null)";
            ++at;
        } else if (at[0] == '%' && at[1] == 'z' && at[2] == 'u') {
            size_t value = va_arg(arguments, size_t);
            char digits[3 * sizeof value];
            char* first = digits + sizeof digits;
            do {
                *--first = static_cast<char>('0' + value % 10);
                value /= 10;
            } while (value);
            text.append(first, digits + sizeof digits);
            at += 2;
        } else if (at[0] == '%' && at[1] == '%') {
            text += '%';
            ++at;
        } else {
            text += *at;
        }
    }
    return text;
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
void __throw_out_of_range_fmt(const char* pattern, ...) {
    if (!pattern)
        Raise(nullptr);
    va_list arguments;
    va_start(arguments, pattern);
    std::string text = FillPattern(pattern, arguments);
    va_end(arguments);
    throw framework::Exception(std::move(text));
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
// NOLINTEND(bugprone-reserved-identifier)
