#pragma once

#include <exception>
#include <string>
#include <utility>

namespace framework {

// The failure kind of the framework: every failure the program reports carries
// the text the user will see. A standard exception, so that one catch clause
// covers it and the library's own (out of memory) alike.
class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

  private:
    std::string message_;
};

// Raised to leave a handler quietly: the error box drops it without a word.
class EAbort : public Exception {
  public:
    EAbort() : Exception("Operation aborted") {}
};

// A registry call that failed: the text for the user, and the status the call
// answered (a Windows LONG error code) for a debugger.
class ERegistryException : public Exception {
  public:
    ERegistryException(std::string message, long status)
        : Exception(std::move(message)), status_(status) {}
    long Status() const noexcept { return status_; }

  private:
    long status_;
};

class EResNotFound : public Exception {
  public:
    using Exception::Exception;
};

// The one rule for a system call that fails, as wil's THROW_LAST_ERROR_IF_NULL:
// - Checked right after the call by RaiseIfNull, which returns the value it
//   checked and, when that is null (0, FALSE), raises a failure whose text
//   (what, then name) says which call failed. Nothing is built before the
//   call has failed.
// - The same for calls that report through GetLastError and for those that
//   set no last error (CreateFontW, CreateHalftonePalette and the rest of
//   GDI): the failure carries the text alone, as nothing reads a code; a code
//   left by some earlier call would only mislead.
// - Where a failure is dropped on purpose (a fallback that still works), the
//   comment at that call says why.
[[noreturn]] void RaiseFailure(const char* what, const char* name);
template <typename Value> Value RaiseIfNull(Value value, const char* what, const char* name = "") {
    if (!value)
        RaiseFailure(what, name);
    return value;
}

} // namespace framework
