#pragma once

#include <windows.h>

#include <string>

#include "framework/base/UniqueHandle.h"

namespace framework {

// The six Windows registry calls the wrapper is built on. The program always
// uses SystemRegistryApi(); tests put a recording, failing stand-in beneath
// TRegistry to reach failures the real registry cannot be made to produce.
class RegistryApi {
  public:
    virtual ~RegistryApi() = default;
    virtual LONG OpenKeyEx(HKEY base, const char* name, DWORD options, REGSAM access,
                           HKEY* result) const = 0;
    virtual LONG CreateKeyEx(HKEY base, const char* name, DWORD reserved, char* keyClass,
                             DWORD options, REGSAM access, SECURITY_ATTRIBUTES* security,
                             HKEY* result, DWORD* disposition) const = 0;
    virtual LONG QueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                              DWORD* dataSize) const = 0;
    virtual LONG SetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type,
                            const BYTE* data, DWORD dataSize) const = 0;
    virtual LONG FlushKey(HKEY key) const = 0;
    // Runs from destructors: it cannot fail in any way the caller sees.
    virtual LONG CloseKey(HKEY key) const noexcept = 0;
};

const RegistryApi& SystemRegistryApi();

// Closes an owned key through the API that opened it. There is no closer
// without an API, so a UniqueKey is always made with one.
class KeyCloser {
  public:
    explicit KeyCloser(const RegistryApi& api) noexcept : api_(&api) {}
    void operator()(HKEY key) const noexcept { api_->CloseKey(key); }

  private:
    const RegistryApi* api_; // a pointer, so that keys can be moved
};
using UniqueKey = UniqueHandle<HKEY, KeyCloser>;

// A registry session: a root, at most one open current key and that key's
// path. Names are relative to the current key (or to the root while no key is
// open) unless they begin with a backslash, which makes them refer to the root.
class TRegistry {
  public:
    explicit TRegistry(const RegistryApi& api = SystemRegistryApi());
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return rootKey_; }
    void SetRootKey(HKEY root);
    HKEY CurrentKey() const { return currentKey_.get(); }
    const std::string& CurrentPath() const { return currentPath_; }
    bool LazyWrite() const { return lazyWrite_; }
    void SetLazyWrite(bool lazy) { lazyWrite_ = lazy; }

    // True only when the key opens with full access; a key that exists but
    // denies full access counts as absent.
    [[nodiscard]] bool KeyExists(const std::string& name) const;
    // Creates the key (or finds it) without making it current.
    // Raises ERegistryException "Failed to create key <name>".
    void CreateKey(const std::string& name);
    // Makes the named key current. Returns false on failure and changes nothing.
    [[nodiscard]] bool OpenKey(const std::string& name, bool canCreate);
    // The same for a key the caller cannot do without: raises
    // ERegistryException "Failed to open key <name>" instead.
    void OpenRequiredKey(const std::string& name, bool canCreate);
    void CloseKey();
    // True unless the registry answers that there is no such value.
    [[nodiscard]] bool ValueExists(const std::string& name) const;
    // Raises ERegistryException "Failed to set data for '<name>'".
    void WriteString(const std::string& name, const std::string& value);

  private:
    static bool IsRelative(const std::string& name) { return name.empty() || name[0] != '\\'; }
    static std::string WithoutLeadingBackslash(const std::string& name);
    HKEY BaseKeyFor(const std::string& name) const;
    UniqueKey NoKey() const { return UniqueKey(nullptr, KeyCloser(api_)); }
    LONG OpenWithFullAccess(HKEY base, const std::string& name, UniqueKey& result) const;
    LONG CreateWithFullAccess(HKEY base, const std::string& name, UniqueKey& result) const;
    LONG Open(const std::string& name, bool canCreate);

    const RegistryApi& api_;
    // A predefined root is borrowed: it is never closed.
    HKEY rootKey_ = HKEY_CURRENT_USER;
    UniqueKey currentKey_;
    std::string currentPath_;
    bool lazyWrite_ = true;
};

} // namespace framework
