#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Every key below a root, by path relative to it, with its values as the
// registry server writes them out ("1" for a REG_SZ of "1", dword:00000001...).
using KeyTree = std::map<std::string, std::map<std::string, std::string>>;

// The whole tree below root\path in one server call (RegSaveKey): walking it key
// by key takes seconds under Wine, saving it milliseconds. Volatile keys are
// not saved, as the server keeps them only in memory.
// view: 0, KEY_WOW64_32KEY or KEY_WOW64_64KEY.
KeyTree SnapshotTree(HKEY root, const std::string& path, REGSAM view);

// Lines such as "+key A\B", "-value A\B:Name = dword:00000001",
// "+value A:Name = \"1\"", "~value A:Name = \"0\" -> \"1\"", in path order.
std::vector<std::string> DiffTrees(const KeyTree& before, const KeyTree& after);

// A value exactly as an ANSI program reads it back.
struct RawValue {
    LONG status = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
RawValue ReadRawValue(HKEY base, const std::string& path, const std::string& name, REGSAM view = 0);

// True for a 32-bit process on 64-bit Windows: its HKLM\Software is then
// HKLM\Software\Wow6432Node of the 64-bit view.
bool RunsUnderWow64();

// Scratch keys and security for tests. All names are relative to base.
void DeleteTreeIfPresent(HKEY base, const std::string& path, REGSAM view = 0);
// Sets the key's DACL from an SDDL string such as "D:(D;;0x4;;;WD)(A;;KA;;;WD)".
void SetKeyDacl(HKEY base, const std::string& path, const char* sddl, REGSAM view = 0);
std::vector<BYTE> GetKeyDacl(HKEY base, const std::string& path, REGSAM view = 0);
void RestoreKeyDacl(HKEY base, const std::string& path, const std::vector<BYTE>& descriptor,
                    REGSAM view = 0);
void WriteValue(HKEY base, const std::string& path, const std::string& name, DWORD type,
                const std::vector<BYTE>& data, REGSAM view = 0);
std::vector<BYTE> StringBytes(const std::string& text); // with the terminating zero
std::vector<BYTE> DwordBytes(DWORD value);

} // namespace testsupport
