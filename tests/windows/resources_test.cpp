// What Explorer and the title bar read from the programs of the download, without running
// them: the icon (resource 101, the one the window class loads) at the sizes Windows asks
// for, the version information of the project's version, and the manifest with DPI
// awareness, the current common controls and the UTF-8 code page.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Program {
    // Also the text expected as OriginalFilename, so it must equal the name in the version
    // resource exactly.
    const char* name;
    const char* path; // Linux path of the built program
};

const Program programs[] = {
    {"dof.exe", DOF_EXE},
    {"dof-cli.exe", DOF_CLI_EXE},
    {"imgconv.exe", IMGCONV_EXE},
};

// The Linux path as Wine sees it, on its drive for the root.
std::string windowsPath(const char* path) {
    // "/a/b.exe" becomes "Z:\a\b.exe".
    std::string p = std::string("Z:") + path;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

TEST(Resources, EveryProgramHasTheIconAtEachSize) {
    for (const Program& program : programs) {
        // Both flags map the file as data: none of its code runs, yet the handle works with the
        // resource functions until FreeLibrary.
        HMODULE module = LoadLibraryExA(windowsPath(program.path).c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << program.name;
        // The group holds no pictures, only a directory of sizes and the ids under which the
        // pictures are stored as RT_ICON.
        HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(101), (LPCSTR)RT_GROUP_ICON);
        ASSERT_NE(group, nullptr) << program.name << " has no icon 101";
        BYTE* directory = (BYTE*)LockResource(LoadResource(module, group));
        ASSERT_NE(directory, nullptr);
        for (int size : {16, 32, 48, 256}) {
            // Picks the directory entry that fits the size best and returns its id, or 0 if there
            // is none.
            int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
            ASSERT_NE(id, 0) << program.name << " " << size;
            HRSRC icon = FindResourceA(module, MAKEINTRESOURCEA(id), (LPCSTR)RT_ICON);
            ASSERT_NE(icon, nullptr) << program.name << " " << size;
            HICON handle = CreateIconFromResourceEx(
                (BYTE*)LockResource(LoadResource(module, icon)), SizeofResource(module, icon), TRUE,
                0x00030000, size, size, LR_DEFAULTCOLOR);
            ASSERT_NE(handle, nullptr) << program.name << " " << size;
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(handle, &info));
            BITMAP bitmap{};
            // A monochrome icon has no colour bitmap. Its mask is twice as high but just as wide,
            // so either bitmap gives the width.
            GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, size) << program.name << ": not drawn at " << size;
            // GetIconInfo creates new bitmaps that the caller owns; DestroyIcon does not release
            // them.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
            DestroyIcon(handle);
        }
        FreeLibrary(module);
    }
}

// Looks up one string in the table chosen by language and code page. VerQueryValueA returns a
// pointer into the block, so the text is copied before returning. A missing name gives an empty
// string, which makes the caller's comparison fail with a readable message.
std::string versionString(const std::vector<char>& block, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(block.data(), query.c_str(), (void**)&value, &length) || !value) return "";
    return std::string(value);
}

TEST(Resources, VersionInformationNamesTheProductAndItsVersion) {
    for (const Program& program : programs) {
        std::string path = windowsPath(program.path);
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
        ASSERT_GT(size, 0u) << program.name << " has no version information";
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
        EXPECT_EQ(versionString(block, "ProductName"), "Ombrix depth-of-field demo") << program.name;
        EXPECT_EQ(versionString(block, "ProductVersion"), DOF_VERSION) << program.name;
        EXPECT_EQ(versionString(block, "OriginalFilename"), program.name);
        // Points into the block after the query, so it is valid only while the block lives.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", (void**)&fixed, &length));
        char numbers[64];
        snprintf(numbers, sizeof numbers, "%u.%u.%u", HIWORD(fixed->dwProductVersionMS),
                 LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS));
        EXPECT_STREQ(numbers, DOF_VERSION) << program.name;
    }
}

TEST(Resources, TheManifestDeclaresDpiAwarenessControlsAndUtf8) {
    for (const Program& program : programs) {
        HMODULE module = LoadLibraryExA(windowsPath(program.path).c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << program.name;
        // Manifests have resource type 24 (RT_MANIFEST), and a program's own manifest has id 1.
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
        ASSERT_NE(found, nullptr) << program.name << " has no manifest";
        const char* text = (const char*)LockResource(LoadResource(module, found));
        // Resource text has no terminating zero, so the length must come from SizeofResource.
        std::string manifest(text, SizeofResource(module, found));
        // Start tags are searched without their closing bracket, because a namespace attribute may
        // stand between the name and the value.
        for (const char* part : {"<dpiAware", ">true</dpiAware>", "Microsoft.Windows.Common-Controls",
                                 "<activeCodePage", ">UTF-8</activeCodePage>"})
            EXPECT_NE(manifest.find(part), std::string::npos) << program.name << ": " << part;
        FreeLibrary(module);
    }
}

} // namespace
