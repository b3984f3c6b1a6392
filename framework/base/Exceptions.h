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

// A system call that failed and said why through GetLastError: the text for
// the user, and the code the call left (a Windows error code) for a debugger.
class EOSError : public Exception {
  public:
    EOSError(std::string message, unsigned long code)
        : Exception(std::move(message)), code_(code) {}
    unsigned long ErrorCode() const noexcept { return code_; }

  private:
    unsigned long code_;
};

// The one way a call that reports through GetLastError becomes a failure, as
// wil's THROW_LAST_ERROR_IF: right after the call, when it failed, raises
// EOSError with the text (what, then name) and the call's last error. Nothing
// is built before the call has failed.
[[noreturn]] void RaiseLastError(const char* what, const char* name = "");
inline void RaiseLastErrorIf(bool failed, const char* what, const char* name = "") {
    if (failed)
        RaiseLastError(what, name);
}

} // namespace framework
