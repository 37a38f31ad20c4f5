// What the two Windows programs carry for Windows itself: the version resource that
// Explorer's properties show, the application manifest, the icon, and that the
// dialog then opens and closes as before. Reads the programs of the build, or those
// of the folder that SOLVANE_PROGRAM_DIR names (the unpacked Windows zip).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "gui_session_win32.h"
#include "util/version.h"

namespace {

struct Program {
    const char* file;
    const wchar_t* description;
};

const Program kPrograms[] = {
    {"SolvaneUploader.exe", L"Solvane Uploader"},
    {"solvane-upload.exe", L"Solvane Uploader command line"},
};

std::wstring pathOf(const Program& program) {
    return windowsPathOf(programFolder() + "/" + program.file);
}

std::vector<BYTE> versionBlock(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<BYTE> block(size);
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data())) {
        return {};
    }
    return block;
}

// A value of the string table that the block's first translation names.
std::wstring versionString(std::vector<BYTE>& block, const wchar_t* name) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation)) {
        return L"<no translation>";
    }
    wchar_t query[128];
    swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->codePage, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&value), &length) ||
        value == nullptr) {
        return L"<missing>";
    }
    return value;
}

// A program's resources, read without running it.
class ResourceFile {
  public:
    explicit ResourceFile(const std::wstring& path)
        : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~ResourceFile() {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;

    bool loaded() const { return module_ != nullptr; }

    // The bytes of one resource; empty if the program has none such.
    std::string bytes(const wchar_t* type, int id) const {
        HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        HGLOBAL handle = found != nullptr ? LoadResource(module_, found) : nullptr;
        const void* data = handle != nullptr ? LockResource(handle) : nullptr;
        if (data == nullptr) {
            return {};
        }
        return std::string(static_cast<const char*>(data), SizeofResource(module_, found));
    }

  private:
    HMODULE module_;
};

TEST(WindowsPrograms, CarryTheProjectVersionProductAndMaker) {
    const std::wstring version = L"" SOLVANE_VERSION_TEXT;
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.file);
        std::vector<BYTE> block = versionBlock(pathOf(program));
        ASSERT_FALSE(block.empty()) << "no version resource";

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        const DWORD high = MAKELONG(SOLVANE_VERSION_MINOR, SOLVANE_VERSION_MAJOR);
        const DWORD low = MAKELONG(0, SOLVANE_VERSION_PATCH);
        EXPECT_EQ(fixed->dwFileVersionMS, high);
        EXPECT_EQ(fixed->dwFileVersionLS, low);
        EXPECT_EQ(fixed->dwProductVersionMS, high);
        EXPECT_EQ(fixed->dwProductVersionLS, low);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

        const struct {
            const wchar_t* name;
            std::wstring expected;
        } strings[] = {
            {L"ProductName", L"Solvane Uploader"},
            {L"CompanyName", L"Solvane"},
            {L"FileDescription", program.description},
            {L"FileVersion", version},
            {L"ProductVersion", version},
            {L"OriginalFilename", wide(program.file)},
        };
        for (const auto& string : strings) {
            EXPECT_EQ(versionString(block, string.name), string.expected) << string.name;
        }
    }
}

TEST(WindowsPrograms, CarryTheApplicationManifest) {
    const char* required[] = {
        // No elevation prompt.
        "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        // System DPI awareness.
        "<dpiAware>true</dpiAware>",
        // Common controls 6.
        "name=\"Microsoft.Windows.Common-Controls\"",
        "version=\"6.0.0.0\"",
        // Windows 7, 8, 8.1, 10 and 11.
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",
        "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",
        "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
    };
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.file);
        ResourceFile file(pathOf(program));
        ASSERT_TRUE(file.loaded());
        const std::string manifest = file.bytes(RT_MANIFEST, 1);
        ASSERT_FALSE(manifest.empty()) << "no manifest (RT_MANIFEST 1)";
        for (const char* text : required) {
            EXPECT_NE(manifest.find(text), std::string::npos) << text;
        }
    }
}

TEST(WindowsPrograms, CarryTheIconInEachSize) {
#pragma pack(push, 2)
    struct GroupEntry {
        BYTE width;  // 0 stands for 256
        BYTE height;
        BYTE colourCount;
        BYTE reserved;
        WORD planes;
        WORD bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    const std::set<int> expectedSizes = {16, 24, 32, 48, 64, 256};
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.file);
        ResourceFile file(pathOf(program));
        ASSERT_TRUE(file.loaded());
        const std::string group = file.bytes(RT_GROUP_ICON, 1);
        ASSERT_GE(group.size(), 6u) << "no icon group 1";
        WORD count = 0;
        memcpy(&count, group.data() + 4, sizeof(count));
        ASSERT_EQ(group.size(), 6u + count * sizeof(GroupEntry));
        std::set<int> sizes;
        for (WORD i = 0; i < count; ++i) {
            GroupEntry entry;
            memcpy(&entry, group.data() + 6 + i * sizeof(GroupEntry), sizeof(entry));
            const int width = entry.width == 0 ? 256 : entry.width;
            EXPECT_EQ(entry.bitCount, 32) << width;
            EXPECT_FALSE(file.bytes(RT_ICON, entry.id).empty()) << width;
            sizes.insert(width);
        }
        EXPECT_EQ(sizes, expectedSizes);
    }
}

// The dialog of the programs under test opens and closes as before.
TEST(WindowsPrograms, DialogOpensAndCloses) {
    UploaderProcess uploader;
    HWND main = uploader.mainDialog();
    ASSERT_NE(main, nullptr);
    // scripts/screenshots.sh takes the picture of the dialog from the Windows zip.
    const char* folder = std::getenv("SOLVANE_SCREENSHOT_DIR");
    if (folder != nullptr) {
        EXPECT_TRUE(shoot(main, folder, "windows-zip-dialog"));
    }
    clickButton(main, IDC_EXIT);
    EXPECT_TRUE(waitUntilGone(main));
    EXPECT_EQ(uploader.exitCode(), 0);
}

}  // namespace
