/*
 * Reads, compares and edits registry keys for tests. SnapshotTree saves a key to a temporary file
 * in one call and parses the text into a KeyTree, and DiffTrees turns two such trees into readable
 * lines. The remaining functions work on single keys: they read and write values, swap DACLs and
 * delete whole trees. Most failures end in Fail, which throws, while ReadRawValue hands the status
 * back to its caller.
 */
#include "RegistrySnapshot.h"

#include <sddl.h>

#include <fstream>
#include <set>
#include <stdexcept>

namespace testsupport {

namespace {

// The tests' own key handles; the program's code uses framework::UniqueKey.
class Key {
  public:
    Key() = default;
    ~Key() {
        if (key_)
            ::RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // Overwrites the handle without closing an earlier one, so each Key is opened once only.
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

void Fail(const std::string& what, LONG status) {
    throw std::runtime_error(what + " failed with " + std::to_string(status));
}

// RegSaveKey demands the backup privilege, which a token normally holds in a disabled state. This
// switches it on for the whole process; it cannot grant a privilege that the account lacks.
void EnableBackupPrivilege() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token))
        Fail("OpenProcessToken", (LONG)::GetLastError());
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    ::LookupPrivilegeValueA(nullptr, SE_BACKUP_NAME, &privileges.Privileges[0].Luid);
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    ::CloseHandle(token);
}

// Drops each backslash and keeps the character after it as it is, so A\\B becomes A\B and \"
// becomes a plain quote. A single backslash at the very end has nothing to escape and is kept.
std::string Unescape(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        result += text[i];
    }
    return result;
}

// Parses the server's text format: "[path] stamp" opens a key, "#..." lines
// are metadata (times), "name"=data or @=data are values; a trailing
// backslash continues a value on the next line.
KeyTree ParseSavedTree(std::ifstream& in) {
    KeyTree tree;
    std::string line, current;
    bool inKey = false;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == '\\') {
            std::string more;
            if (!std::getline(in, more))
                break;
            line.pop_back();
            line += more.substr(more.find_first_not_of(' '));
        }
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // Searched from the right, since a key name may itself contain a closing bracket. For
            // [A\\B] 123 the bracket is at index 5, the four characters from index 1 are A\\B, and
            // the path becomes A\B.
            const size_t close = line.rfind(']');
            current = Unescape(line.substr(1, close - 1));
            // A key with subkeys but no values is only implied by its children.
            for (size_t cut = current.find('\\'); cut != std::string::npos;
                 cut = current.find('\\', cut + 1))
                tree[current.substr(0, cut)];
            // The lookup alone creates the entry, so a key without values still appears in the
            // tree and in later diffs.
            tree[current];
            inKey = true;
            continue;
        }
        // Whatever comes before the first key, such as the format's heading, belongs to no key.
        if (!inKey)
            continue;
        std::string name;
        size_t equals;
        if (line[0] == '@') {
            name = "@";
            equals = 1;
        } else if (line[0] == '"') {
            size_t end = 1;
            // Steps over an escaped character as a pair, so that an escaped quote does not end the
            // name. In "a\"b"=1 end moves from 1 to 2, 4 and 5, the name becomes a"b, the equals
            // sign is at 6 and the data starts at 7.
            while (end < line.size() && line[end] != '"')
                end += line[end] == '\\' ? 2 : 1;
            name = Unescape(line.substr(1, end - 1));
            equals = end + 1;
        } else {
            continue;
        }
        // The data keeps the server's own spelling, quotes and escapes included; only names and
        // paths are unescaped.
        tree[current][name] = line.substr(equals + 1);
    }
    return tree;
}

} // namespace

KeyTree SnapshotTree(HKEY root, const std::string& path, REGSAM view) {
    // The static initialiser runs on the first snapshot only. If it throws, the variable stays
    // uninitialised and the next call tries again.
    static const bool privileged = (EnableBackupPrivilege(), true);
    (void)privileged;
    Key key;
    LONG status = ::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, key.out());
    if (status != ERROR_SUCCESS)
        Fail("Opening " + path + " for a snapshot", status);

    char folder[MAX_PATH], file[MAX_PATH];
    ::GetTempPathA(MAX_PATH, folder);
    ::GetTempFileNameA(folder, "snp", 0, file);
    ::DeleteFileA(file); // RegSaveKey will not overwrite
    status = ::RegSaveKeyA(key.get(), file, nullptr);
    if (status != ERROR_SUCCESS)
        Fail("Saving " + path, status);
    KeyTree tree;
    {
        // The inner scope closes the stream before the file is deleted, because Windows refuses to
        // delete a file that is still open this way.
        std::ifstream in(file);
        tree = ParseSavedTree(in);
    }
    ::DeleteFileA(file);
    return tree;
}

std::vector<std::string> DiffTrees(const KeyTree& before, const KeyTree& after) {
    // The union of both sides visits each path once, and the set's sorting gives the output its
    // order.
    std::set<std::string> paths;
    for (const auto& entry : before)
        paths.insert(entry.first);
    for (const auto& entry : after)
        paths.insert(entry.first);

    std::vector<std::string> lines;
    // Stands in for the side that lacks a key, so a new key also lists all its values as added and
    // a vanished one lists them as removed. If A:x goes from "1" to "2" and A\B appears with
    // y="3", the lines are ~value for A:x, +key for A\B and +value for A\B:y.
    static const std::map<std::string, std::string> none;
    for (const auto& path : paths) {
        auto was = before.find(path), is = after.find(path);
        if (was == before.end())
            lines.push_back("+key " + path);
        if (is == after.end())
            lines.push_back("-key " + path);
        const auto& oldValues = was == before.end() ? none : was->second;
        const auto& newValues = is == after.end() ? none : is->second;
        std::set<std::string> names;
        for (const auto& v : oldValues)
            names.insert(v.first);
        for (const auto& v : newValues)
            names.insert(v.first);
        for (const auto& name : names) {
            // Each name comes from one of the two maps, so when one lookup fails the other
            // iterator is valid.
            auto o = oldValues.find(name), n = newValues.find(name);
            const std::string where = path + ":" + name + " = ";
            if (o == oldValues.end())
                lines.push_back("+value " + where + n->second);
            else if (n == newValues.end())
                lines.push_back("-value " + where + o->second);
            else if (o->second != n->second)
                lines.push_back("~value " + where + o->second + " -> " + n->second);
        }
    }
    return lines;
}

// Does not throw on registry errors: status holds the result of the last call made, so a test can
// expect a missing key or value as an outcome.
RawValue ReadRawValue(HKEY base, const std::string& path, const std::string& name, REGSAM view) {
    RawValue value;
    Key key;
    value.status = ::RegOpenKeyExA(base, path.c_str(), 0, KEY_READ | view, key.out());
    if (value.status != ERROR_SUCCESS)
        return value;
    // The first query passes no buffer and only learns the size; the second fetches the bytes, and
    // the final resize matches the vector to the size it reported.
    DWORD size = 0;
    value.status =
        ::RegQueryValueExA(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size);
    if (value.status != ERROR_SUCCESS)
        return value;
    value.data.resize(size);
    value.status =
        ::RegQueryValueExA(key.get(), name.c_str(), nullptr, &value.type, value.data.data(), &size);
    value.data.resize(size);
    return value;
}

// A failed query counts as false.
bool RunsUnderWow64() {
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

void DeleteTreeIfPresent(HKEY base, const std::string& path, REGSAM view) {
    // Undo any denying DACL first, or the delete itself is refused.
    Key probe;
    // Asks only for READ_CONTROL, which a DACL that denies other rights may still allow. A key
    // that cannot be opened even so is treated as absent.
    if (::RegOpenKeyExA(base, path.c_str(), 0, READ_CONTROL | view, probe.out()) != ERROR_SUCCESS)
        return;
    // Gives everyone full access, inheritable by subkeys.
    SetKeyDacl(base, path, "D:(A;OICI;KA;;;WD)", view);
    // Splits off the last component, because deletion goes through the parent: Software\Vendor\App
    // gives the parent Software\Vendor and the leaf App. A path without a backslash is itself the
    // leaf.
    const std::string::size_type cut = path.rfind('\\');
    Key parent;
    std::string parentPath = cut == std::string::npos ? "" : path.substr(0, cut);
    std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
    LONG status = ::RegOpenKeyExA(base, parentPath.c_str(), 0, KEY_ALL_ACCESS | view, parent.out());
    if (status != ERROR_SUCCESS)
        Fail("Opening " + parentPath, status);
    status = ::RegDeleteTreeA(parent.get(), leaf.c_str());
    if (status != ERROR_SUCCESS)
        Fail("Deleting " + path, status);
    // RegDeleteTreeA may already have removed the leaf along with its contents, so not finding it
    // here counts as success.
    status = ::RegDeleteKeyExA(parent.get(), leaf.c_str(), view, 0);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        Fail("Deleting " + path, status);
}

void SetKeyDacl(HKEY base, const std::string& path, const char* sddl, REGSAM view) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                                nullptr))
        Fail(std::string("Parsing ") + sddl, (LONG)::GetLastError());
    Key key;
    // WRITE_DAC is the only right requested, so the DACL can be replaced on a key that denies
    // reading or writing its values.
    LONG status = ::RegOpenKeyExA(base, path.c_str(), 0, WRITE_DAC | view, key.out());
    if (status == ERROR_SUCCESS)
        status = ::RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor);
    ::LocalFree(descriptor);
    // Thrown only once the descriptor has been freed, so a failure does not leak it.
    if (status != ERROR_SUCCESS)
        Fail("Setting the DACL of " + path, status);
}

// The result is a self-relative security descriptor, a single block without outside pointers, so
// it can be kept as plain bytes and later passed to RestoreKeyDacl.
std::vector<BYTE> GetKeyDacl(HKEY base, const std::string& path, REGSAM view) {
    Key key;
    LONG status = ::RegOpenKeyExA(base, path.c_str(), 0, READ_CONTROL | view, key.out());
    if (status != ERROR_SUCCESS)
        Fail("Opening " + path, status);
    DWORD size = 0;
    ::RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    // The call above only reports the size needed. At least one byte is allocated, so data()
    // points to real storage for the second call.
    std::vector<BYTE> descriptor(size ? size : 1);
    status = ::RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor.data(), &size);
    if (status != ERROR_SUCCESS)
        Fail("Reading the DACL of " + path, status);
    return descriptor;
}

void RestoreKeyDacl(HKEY base, const std::string& path, const std::vector<BYTE>& descriptor,
                    REGSAM view) {
    Key key;
    LONG status = ::RegOpenKeyExA(base, path.c_str(), 0, WRITE_DAC | view, key.out());
    if (status == ERROR_SUCCESS)
        status = ::RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION,
                                     (PSECURITY_DESCRIPTOR)descriptor.data());
    if (status != ERROR_SUCCESS)
        Fail("Restoring the DACL of " + path, status);
}

void WriteValue(HKEY base, const std::string& path, const std::string& name, DWORD type,
                const std::vector<BYTE>& data, REGSAM view) {
    Key key;
    // Opens the key or creates it with any missing parents. It is non-volatile, so that
    // SnapshotTree can see what was written.
    LONG status = ::RegCreateKeyExA(base, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS | view, nullptr, key.out(), nullptr);
    if (status == ERROR_SUCCESS)
        status =
            ::RegSetValueExA(key.get(), name.c_str(), 0, type, data.data(), (DWORD)data.size());
    if (status != ERROR_SUCCESS)
        Fail("Writing " + path + ":" + name, status);
}

// Reads one byte past size(), where c_str() guarantees the zero: the text 1 becomes the bytes 31
// 00.
std::vector<BYTE> StringBytes(const std::string& text) {
    return std::vector<BYTE>(text.c_str(), text.c_str() + text.size() + 1);
}

// Copies the value in memory order, which is little-endian on Windows: 1 becomes 01 00 00 00.
std::vector<BYTE> DwordBytes(DWORD value) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
    return std::vector<BYTE>(bytes, bytes + sizeof value);
}

} // namespace testsupport
