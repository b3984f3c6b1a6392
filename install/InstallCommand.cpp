#include "install/InstallCommand.h"

#include "framework/base/Exceptions.h"

namespace install {

namespace {

constexpr const char* kNotWritable =
    "Skirmish Mode could not be installed: HKEY_LOCAL_MACHINE\\Software cannot be opened for "
    "writing. Run this program as an administrator";

// Makes the named subkey of the current key current, creating it when missing.
// A failed open must stop the install: going on would write into the parent.
void EnsureSubkeyAndEnter(framework::TRegistry& registry, const char* name) {
    if (!registry.KeyExists(name))
        registry.CreateKey(name);
    registry.OpenRequiredKey(name, true);
}

} // namespace

void InstallSkirmishMode(const framework::RegistryApi& registryApi, ShowMessageBox showMessageBox) {
    // The registry object closes its open key on every way out.
    framework::TRegistry registry(registryApi);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);

    // Software is only used, never created: without it (or without the right
    // to write it) nothing can be installed.
    if (!registry.KeyExists("Software"))
        throw framework::Exception(kNotWritable);
    // A failed open must stop the install: going on would write into the root.
    registry.OpenRequiredKey("Software", true);

    // One level at a time, each name relative to the key opened before it.
    EnsureSubkeyAndEnter(registry, "Brannovar");
    EnsureSubkeyAndEnter(registry, "Zelvorant");

    // An existing value is left as it is, whatever its type or data, and also
    // when it is too big to be read.
    if (!registry.ValueExists("Skirmish"))
        registry.WriteString("Skirmish", "1");

    showMessageBox(nullptr, kConfirmationText, kConfirmationCaption, MB_OK);
}

} // namespace install
