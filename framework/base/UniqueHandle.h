#pragma once

#include <windows.h>

#include <utility>

namespace framework {

// Move-only owner of one Win32 handle. A raw handle anywhere else in the code is
// borrowed. The deleter may carry state (the registry's key closer does).
template <typename Handle, typename Deleter> class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle, Deleter deleter = Deleter())
        : handle_(handle), deleter_(std::move(deleter)) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept
        : handle_(other.release()), deleter_(std::move(other.deleter_)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
            deleter_ = std::move(other.deleter_);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle(); }

    Handle release() { return std::exchange(handle_, Handle()); }
    void reset(Handle handle = Handle()) {
        Handle old = std::exchange(handle_, handle);
        if (old != Handle())
            deleter_(old);
    }
    // The slot for an out-parameter, as wil's unique_hkey has it: whatever is
    // held is closed first, and the handle the call writes is owned from the
    // moment the call returns.
    Handle* put() {
        reset();
        return &handle_;
    }
    Deleter& deleter() { return deleter_; }

  private:
    Handle handle_ = Handle();
    Deleter deleter_;
};

} // namespace framework
