#pragma once

#include <windows.h>

#include "framework/base/Registry.h"

namespace install {

// How the confirmation reaches the user; MessageBoxA in the program.
using ShowMessageBox = int(WINAPI*)(HWND owner, const char* text, const char* caption, UINT flags);

constexpr const char* kConfirmationText = "Skirmish Mode Successfully Installed!";
constexpr const char* kConfirmationCaption = "Message";

// Makes sure HKEY_LOCAL_MACHINE\Software\Brannovar\Zelvorant exists, writes
// Skirmish = "1" there unless a value of that name is present, and confirms.
// Raises framework::Exception on failure; nothing after the failing step runs.
void InstallSkirmishMode(const framework::RegistryApi& registryApi = framework::SystemRegistryApi(),
                         ShowMessageBox showMessageBox = ::MessageBoxA);

} // namespace install
