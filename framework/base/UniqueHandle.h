#pragma once

#include <windows.h>

#include <type_traits>
#include <utility>

namespace framework {

// Move-only owner of one Win32 handle. A raw handle anywhere else in the code is
// borrowed. The deleter may carry state (the registry's key closer does); it
// runs from the destructor, so it must be noexcept, and a deleter that cannot
// be made without state is always given.
template <typename Handle, typename Deleter> class UniqueHandle {
    static_assert(std::is_nothrow_invocable_v<const Deleter&, Handle>,
                  "closing a handle cannot fail");

  public:
    UniqueHandle() = default;
    template <typename D = Deleter, typename = std::enable_if_t<std::is_default_constructible_v<D>>>
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(Handle handle, Deleter deleter) noexcept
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

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Handle(); }

    // The caller owns the handle from now on.
    [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, Handle()); }
    void reset(Handle handle = Handle()) noexcept {
        Handle old = std::exchange(handle_, handle);
        if (old != Handle())
            deleter_(old);
    }
    // The slot for an out-parameter, as wil's unique_hkey has it: whatever is
    // held is closed first, and the handle the call writes is owned from the
    // moment the call returns.
    Handle* put() noexcept {
        reset();
        return &handle_;
    }

  private:
    Handle handle_ = Handle();
    Deleter deleter_;
};

} // namespace framework
