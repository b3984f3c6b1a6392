#pragma once
// Reading the executable's own resources without trusting them: every count,
// offset and header is checked against the resource's size before anything,
// GDI above all, sees it. A damaged resource raises Exception with a text that
// names the resource and the damage.

#include <windows.h>

#include <string>

namespace framework {

// A resource's bytes, mapped with the module for as long as it is loaded.
struct ResourceBytes {
    const BYTE* data = nullptr;
    size_t size = 0;
    explicit operator bool() const { return data != nullptr; }
};

// Empty when the module has no such resource.
[[nodiscard]] ResourceBytes FindResourceBytes(HINSTANCE instance, LPCSTR name, LPCSTR type);
// The same for a resource the program cannot do without: raises EResNotFound
// "Resource <name> not found" when there is none.
ResourceBytes RequireResourceBytes(HINSTANCE instance, const std::string& name, LPCSTR type);
// Raises Exception "Resource <name> is damaged: <why>"; why is a FormatText pattern.
[[noreturn]] __attribute__((format(ms_printf, 2, 3))) void ResourceDamaged(const std::string& name,
                                                                           const char* why, ...);

// The layout of an RT_GROUP_ICON resource: a header and then one entry per
// image, both packed as the resource compiler writes them.
#pragma pack(push, 2)
struct IconDirectoryHeader {
    WORD reserved; // 0
    WORD type;     // 1 for icons
    WORD count;
};
struct IconDirectoryEntry {
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id; // of the RT_ICON resource that holds the image
};
#pragma pack(pop)
static_assert(sizeof(IconDirectoryHeader) == 6, "as stored");
static_assert(sizeof(IconDirectoryEntry) == 14, "as stored");

// Picks the image of an icon group that a display of that depth shows: above
// 8 bits per pixel the 256-colour image, at 8 or fewer the 16-colour one.
// Where the group has no image of that depth, the deepest image below it,
// else the shallowest. Returns its RT_ICON number; name is the group's, for
// the error text.
WORD ChooseIconImage(const ResourceBytes& directory, int displayBitsPerPixel,
                     const std::string& name);

// An RT_ICON image as CreateIconFromResourceEx takes it: a bitmap header, its
// colour table and both masks within the resource.
void CheckIconImage(const ResourceBytes& image, const std::string& name);

// A 24-bit uncompressed bottom-up bitmap resource, ready for StretchDIBits,
// at most kMaxBitmapSide pixels each way.
constexpr int kMaxBitmapSide = 32767;
struct BitmapView {
    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    int width = 0;
    int height = 0;
};
BitmapView ReadBitmapResource(const ResourceBytes& resource, const std::string& name);

} // namespace framework
