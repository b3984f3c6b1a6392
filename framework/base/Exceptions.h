#pragma once

#include <string>
#include <utility>

namespace framework {

// The failure kind of the framework: every failure the program reports carries
// the text the user will see.
class Exception {
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    virtual ~Exception() = default;
    const std::string& Message() const { return message_; }
    virtual bool IsAbort() const { return false; }

  private:
    std::string message_;
};

// Raised to leave a handler quietly: the error box drops it without a word.
class EAbort : public Exception {
  public:
    EAbort() : Exception("Operation aborted") {}
    bool IsAbort() const override { return true; }
};

class ERegistryException : public Exception {
  public:
    using Exception::Exception;
};

class EResNotFound : public Exception {
  public:
    using Exception::Exception;
};

} // namespace framework
