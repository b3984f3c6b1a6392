#pragma once
// For the window-free tests: what a failing call says.

#include <functional>
#include <string>

#include "framework/base/Exceptions.h"

// The text of the framework failure that action raises, or "no failure".
inline std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const framework::Exception& failure) {
        return failure.Message();
    }
    return "no failure";
}
