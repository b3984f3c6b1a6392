#include "framework/base/Registry.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"

namespace framework {

namespace {

class Win32RegistryApi final : public RegistryApi {
  public:
    LONG OpenKeyEx(HKEY base, const char* name, DWORD options, REGSAM access,
                   HKEY* result) const override {
        return ::RegOpenKeyExA(base, name, options, access, result);
    }
    LONG CreateKeyEx(HKEY base, const char* name, DWORD reserved, char* keyClass, DWORD options,
                     REGSAM access, SECURITY_ATTRIBUTES* security, HKEY* result,
                     DWORD* disposition) const override {
        return ::RegCreateKeyExA(base, name, reserved, keyClass, options, access, security, result,
                                 disposition);
    }
    LONG QueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize) const override {
        return ::RegQueryValueExA(key, name, reserved, type, data, dataSize);
    }
    LONG SetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize) const override {
        return ::RegSetValueExA(key, name, reserved, type, data, dataSize);
    }
    LONG FlushKey(HKEY key) const override { return ::RegFlushKey(key); }
    LONG CloseKey(HKEY key) const noexcept override { return ::RegCloseKey(key); }
};

// Constant-initialised: no guarded local static, no thread-safety machinery.
const Win32RegistryApi g_systemRegistryApi;

// The one way a registry status becomes a failure: the text says what failed
// (what is a pattern with one %s, for name), the status stays with it.
[[noreturn]] void RaiseRegistryFailure(LONG status, const char* what, const std::string& name) {
    throw ERegistryException(FormatText(what, name.c_str()), status);
}

} // namespace

const RegistryApi& SystemRegistryApi() {
    return g_systemRegistryApi;
}

TRegistry::TRegistry(const RegistryApi& api) : api_(api), currentKey_(nullptr, KeyCloser(api)) {}

TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::SetRootKey(HKEY root) {
    if (root == rootKey_)
        return;
    CloseKey();
    rootKey_ = root;
}

std::string TRegistry::WithoutLeadingBackslash(const std::string& name) {
    return IsRelative(name) ? name : name.substr(1);
}

HKEY TRegistry::BaseKeyFor(const std::string& name) const {
    if (IsRelative(name) && currentKey_)
        return currentKey_.get();
    return rootKey_;
}

// Both receive the key straight into its owner, so that nothing done after the
// call returns (building a path can throw) can lose it.
LONG TRegistry::OpenWithFullAccess(HKEY base, const std::string& name, UniqueKey& result) const {
    return api_.OpenKeyEx(base, WithoutLeadingBackslash(name).c_str(), 0, KEY_ALL_ACCESS,
                          result.put());
}

LONG TRegistry::CreateWithFullAccess(HKEY base, const std::string& name, UniqueKey& result) const {
    DWORD disposition = 0;
    return api_.CreateKeyEx(base, WithoutLeadingBackslash(name).c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, result.put(),
                            &disposition);
}

bool TRegistry::KeyExists(const std::string& name) const {
    UniqueKey probe = NoKey();
    return OpenWithFullAccess(BaseKeyFor(name), name, probe) == ERROR_SUCCESS;
}

void TRegistry::CreateKey(const std::string& name) {
    UniqueKey created = NoKey();
    const LONG status = CreateWithFullAccess(BaseKeyFor(name), name, created);
    if (status != ERROR_SUCCESS)
        RaiseRegistryFailure(status, "Failed to create key %s", name);
}

bool TRegistry::OpenKey(const std::string& name, bool canCreate) {
    return Open(name, canCreate) == ERROR_SUCCESS;
}

void TRegistry::OpenRequiredKey(const std::string& name, bool canCreate) {
    const LONG status = Open(name, canCreate);
    if (status != ERROR_SUCCESS)
        RaiseRegistryFailure(status, "Failed to open key %s", name);
}

LONG TRegistry::Open(const std::string& name, bool canCreate) {
    const HKEY base = BaseKeyFor(name);
    UniqueKey opened = NoKey();
    const LONG status = (!canCreate || name.empty()) ? OpenWithFullAccess(base, name, opened)
                                                     : CreateWithFullAccess(base, name, opened);
    if (status != ERROR_SUCCESS)
        return status;

    // The path is worked out before the old key goes, since it depends on
    // whether a key was open.
    std::string path = (currentKey_ && IsRelative(name)) ? currentPath_ + "\\" + name
                                                         : WithoutLeadingBackslash(name);
    CloseKey();
    currentKey_ = std::move(opened);
    currentPath_ = std::move(path);
    return ERROR_SUCCESS;
}

void TRegistry::CloseKey() {
    if (!currentKey_)
        return;
    if (!lazyWrite_)
        api_.FlushKey(currentKey_.get());
    currentKey_.reset();
    currentPath_.clear();
}

bool TRegistry::ValueExists(const std::string& name) const {
    // Only "no such value" means absent. Any other answer comes from a value that
    // is there but could not be read: Wine, for one, answers
    // ERROR_NOT_ENOUGH_MEMORY for a string of about 1.4 GB even when no data is
    // asked for. Counting such a value as absent would overwrite it.
    return api_.QueryValueEx(currentKey_.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) !=
           ERROR_FILE_NOT_FOUND;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    // The byte count includes the terminating zero.
    const auto* data = reinterpret_cast<const BYTE*>(value.c_str());
    const LONG status = api_.SetValueEx(currentKey_.get(), name.c_str(), 0, REG_SZ, data,
                                        static_cast<DWORD>(value.size()) + 1);
    if (status != ERROR_SUCCESS)
        RaiseRegistryFailure(status, "Failed to set data for '%s'", name);
}

} // namespace framework
