// The resources of Serilist.exe as they are stored in the file: the two dialog templates with
// their controls, the strings, the icon sizes, the row picture, the manifest and the version.
#include "KvVersion.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Passing null gives the path of the running test program itself, so the result doesn't depend on
// the current directory. The cut at the last backslash drops that backslash too, which is why
// callers add their own.
std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\'));
}

std::string SerilistPath()
{
    return ProgramFolder() + "\\Serilist.exe";
}

// Serilist.exe loaded for its resources only.
class SerilistResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With these flags the file is mapped for its resources only: none of its code runs and
        // its imports are not resolved. The handle serves the resource functions below, not
        // GetProcAddress.
        m_module =
            LoadLibraryExA(SerilistPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, hence
        // the null check there.
        ASSERT_NE(m_module, nullptr) << "cannot load " << SerilistPath() << ", error " << GetLastError();
    }
    void TearDown() override
    {
        if (m_module != nullptr)
            FreeLibrary(m_module);
    }

    // Returns a copy of the resource's bytes, or an empty vector when the module has no such
    // resource. The arguments are type then name, the reverse of FindResourceA. LockResource needs
    // no matching unlock, since the memory belongs to the module.
    std::vector<unsigned char> Resource(LPCSTR type, LPCSTR name)
    {
        HRSRC found = FindResourceA(m_module, name, type);
        if (found == nullptr)
            return {};
        HGLOBAL loaded = LoadResource(m_module, found);
        auto* data = static_cast<const unsigned char*>(LockResource(loaded));
        return std::vector<unsigned char>(data, data + SizeofResource(m_module, found));
    }

    HMODULE m_module = nullptr;
};

// Reads a DLGTEMPLATEEX and its items.
class TemplateReader {
public:
    // Keeps a reference to the bytes, not a copy, so the vector must outlive the reader.
    explicit TemplateReader(const std::vector<unsigned char>& data) : m_data(data) {}
    bool Fits(size_t size) const { return m_at + size <= m_data.size(); }
    // Reads the next 16-bit value in little-endian order. Past the end it yields 0 but still moves
    // on, so a template cut short shows up as failed comparisons instead of a read outside the
    // vector.
    uint16_t Word()
    {
        uint16_t v = 0;
        if (Fits(2))
            std::memcpy(&v, &m_data[m_at], 2);
        m_at += 2;
        return v;
    }
    uint32_t Dword()
    {
        // The low half is stored first, so the two reads must stay in separate statements: words
        // 0x0001 and 0x0002 give 0x00020001.
        uint32_t v = Word();
        return v | static_cast<uint32_t>(Word()) << 16;
    }
    // A string or an ordinal (0xFFFF, then the number as "#n").
    std::string Text()
    {
        // A first word of 0 is an empty string and uses up just that word. The words 0xFFFF,
        // 0x0082 give "#130".
        uint16_t first = Word();
        if (first == 0xFFFF)
            return "#" + std::to_string(Word());
        std::string text;
        // Ends at the terminating zero, which is consumed, or once the position has passed the end
        // of the data. Characters outside ASCII become '?', so they can't match an expected text
        // by accident.
        for (uint16_t c = first; c != 0 && Fits(0); c = Word())
            text += static_cast<char>(c < 0x80 ? c : '?');
        return text;
    }
    // Rounds the position up to a multiple of four, counted from the start of the resource: 26
    // becomes 28, and 28 stays 28.
    void AlignDword() { m_at = (m_at + 3) & ~static_cast<size_t>(3); }
    void Skip(size_t bytes) { m_at += bytes; }

private:
    const std::vector<unsigned char>& m_data;
    size_t m_at = 0;
};

struct ExpectedControl {
    int id;
    std::string windowClass; // "#130" is the static class atom, "#128" the button class
    std::string text;
    // Position and size in dialog units, as the template stores them, not in pixels.
    short x, y, cx, cy;
    DWORD style;   // bits that must be set
    DWORD exStyle; // exactly
};

struct ExpectedDialog {
    int id;
    std::string caption;
    short cx, cy;
    DWORD style; // exactly
    DWORD exStyle;
    std::vector<ExpectedControl> controls;
};

// Walks the template front to back, in the order its fields are stored. Many reads sit inside the
// checks themselves, so removing or reordering a check shifts every later field.
void ExpectTemplate(const std::vector<unsigned char>& data, const ExpectedDialog& expected)
{
    ASSERT_FALSE(data.empty()) << "no dialog " << expected.id;
    TemplateReader r(data);
    // An extended template starts with version 1 and the signature 0xFFFF. The older format has
    // its style there, and the rest of this function would misread it.
    ASSERT_EQ(r.Word(), 1) << "dialog " << expected.id << ": not an extended template";
    ASSERT_EQ(r.Word(), 0xFFFF);
    r.Dword(); // help id
    EXPECT_EQ(r.Dword(), expected.exStyle) << "dialog " << expected.id;
    DWORD style = r.Dword();
    EXPECT_EQ(style, expected.style) << std::hex << "dialog " << expected.id;
    uint16_t count = r.Word();
    EXPECT_EQ(count, expected.controls.size()) << "dialog " << expected.id;
    short x = static_cast<short>(r.Word()), y = static_cast<short>(r.Word());
    short cx = static_cast<short>(r.Word()), cy = static_cast<short>(r.Word());
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(cx, expected.cx) << "dialog " << expected.id;
    EXPECT_EQ(cy, expected.cy) << "dialog " << expected.id;
    EXPECT_EQ(r.Text(), "") << "menu of dialog " << expected.id;
    EXPECT_EQ(r.Text(), "") << "class of dialog " << expected.id;
    EXPECT_EQ(r.Text(), expected.caption);
    // The font fields follow the caption only when this style bit is set. Without it the reads
    // below would take bytes of the first control, so the check is fatal.
    ASSERT_NE(style & DS_SETFONT, 0u);
    EXPECT_EQ(r.Word(), 8) << "font size of dialog " << expected.id;
    r.Word();  // weight
    r.Skip(2); // italic, character set
    EXPECT_EQ(r.Text(), "MS Shell Dlg") << "font of dialog " << expected.id;

    // A wrong count has already been reported above. The loop then compares only the controls that
    // both sides have.
    for (size_t i = 0; i < count && i < expected.controls.size(); ++i) {
        const ExpectedControl& c = expected.controls[i];
        // Each item starts on a four-byte boundary, while the strings and creation data before it
        // can end on any even offset or byte.
        r.AlignDword();
        r.Dword(); // help id
        DWORD exStyle = r.Dword();
        DWORD controlStyle = r.Dword();
        short rect[4];
        for (short& v : rect)
            v = static_cast<short>(r.Word());
        // The extended format stores the id in 32 bits, so 0xFFFFFFFF compares equal to the -1 of
        // the static controls.
        int id = static_cast<int>(r.Dword());
        std::string windowClass = r.Text();
        std::string text = r.Text();
        // The count is read first and does not include its own two bytes, so skipping that many
        // bytes lands at the end of the item.
        r.Skip(r.Word()); // creation data
        SCOPED_TRACE("dialog " + std::to_string(expected.id) + " control " + std::to_string(i));
        EXPECT_EQ(id, c.id);
        // Window class names compare without regard to case (the resource compiler stores them
        // in upper case).
        EXPECT_EQ(lstrcmpiA(windowClass.c_str(), c.windowClass.c_str()), 0) << windowClass;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(rect[0], c.x);
        EXPECT_EQ(rect[1], c.y);
        EXPECT_EQ(rect[2], c.cx);
        EXPECT_EQ(rect[3], c.cy);
        // Only the listed bits are required; a control may carry others. The extended style on the
        // next line must match exactly.
        EXPECT_EQ(controlStyle & c.style, c.style) << std::hex << controlStyle;
        EXPECT_EQ(exStyle, c.exStyle) << std::hex << exStyle;
    }
}

TEST_F(SerilistResources, DialogTemplates)
{
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // Controls are compared by position, so they must be listed in the order in which the template
    // stores them.
    ExpectedDialog main = {
        102,
        "Camera Link Serial Enumerator",
        240,
        170,
        DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
        WS_EX_APPWINDOW,
        {
            {-1, "#130", "Camera Link Serial Directory:", 7, 7, 226, 8, child | SS_LEFT, 0},
            {1000, "#130", "", 7, 16, 226, 12, child | SS_CENTERIMAGE, WS_EX_CLIENTEDGE},
            {1001, "SysListView32", "", 7, 34, 226, 129,
             child | LVS_REPORT | LVS_ALIGNLEFT | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP, WS_EX_TRANSPARENT},
        }};
    ExpectedDialog about = {
        100,
        "About Serilist....",
        171,
        82,
        DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        0,
        {
            {-1, "#128", "", 7, 3, 157, 53, child | BS_GROUPBOX, 0},
            {-1, "Static", "#128", 14, 14, 20, 20, child | SS_ICON, 0},
            {-1, "#130", "CameraLink Serial DLL Enumeration Utility", 42, 12, 105, 16, child | SS_NOPREFIX, 0},
            {-1, "#130", "Torvik Camera Kit, version " KV_VERSION_TEXT, 42, 32, 117, 16, child, 0},
            {IDOK, "#128", "OK", 61, 61, 50, 14, child | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
        }};
    for (const ExpectedDialog* expected : {&main, &about}) {
        std::vector<unsigned char> data = Resource(MAKEINTRESOURCEA(5) /* RT_DIALOG */, MAKEINTRESOURCEA(expected->id));
        ExpectTemplate(data, *expected);
    }
}

TEST_F(SerilistResources, Strings)
{
    const struct {
        UINT id;
        const char* text;
    } strings[] = {{1, "Serial DLL"}, {2, "Manufacturer"}, {3, "Version"}, {4, "Ports"}, {101, "&About Serilist..."}};
    for (const auto& s : strings) {
        char text[128];
        // The filler has no zero byte, so a terminator found in the buffer was written by
        // LoadStringA.
        std::memset(text, 0xFF, sizeof text);
        // Returns the length without the terminator, or 0 for a missing string: "Ports" must give
        // 5.
        int length = LoadStringA(m_module, s.id, text, sizeof text);
        EXPECT_EQ(length, static_cast<int>(std::strlen(s.text))) << "string " << s.id;
        EXPECT_STREQ(text, s.text) << "string " << s.id;
    }
}

TEST_F(SerilistResources, IconInFourSizes)
{
    // GRPICONDIR: reserved, type 1, count, then 14-byte entries starting with width and height.
    std::vector<unsigned char> group = Resource(MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, MAKEINTRESOURCEA(128));
    ASSERT_GE(group.size(), 6u);
    unsigned count = group[4] | group[5] << 8;
    // Ties the size to the count before entries are indexed: four icons need 6 + 4 * 14 = 62
    // bytes.
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_EQ(group[6 + 14 * i], group[6 + 14 * i + 1]) << "entry " << i << " is not square";
        sizes.push_back(group[6 + 14 * i]);
    }
    EXPECT_EQ(sizes, (std::vector<int>{48, 32, 24, 16}));
    for (int size : {16, 32}) {
        HICON icon =
            static_cast<HICON>(LoadImageA(m_module, MAKEINTRESOURCEA(128), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        EXPECT_NE(icon, nullptr) << size;
        if (icon != nullptr)
            DestroyIcon(icon);
    }
}

TEST_F(SerilistResources, RowPictureIs16x16TrueColourOnLightGrey)
{
    // LR_CREATEDIBSECTION keeps the stored colour depth and gives access to the pixels. Otherwise
    // the bitmap would be converted to suit the screen, and the depth check below would say
    // nothing about the file.
    HBITMAP picture =
        static_cast<HBITMAP>(LoadImageA(m_module, MAKEINTRESOURCEA(129), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(picture, nullptr);
    DIBSECTION dib;
    // The full structure is filled in only for a DIB section; another bitmap returns a smaller
    // size.
    ASSERT_EQ(GetObjectA(picture, sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmWidth, 16);
    EXPECT_EQ(dib.dsBm.bmHeight, 16);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 24);
    // The corners are background: the transparent colour RGB(192, 192, 192).
    const auto* bits = static_cast<const unsigned char*>(dib.dsBm.bmBits);
    ASSERT_NE(bits, nullptr);
    // Testing all four corners makes it irrelevant whether the rows are stored bottom-up or
    // top-down.
    for (int row : {0, 15})
        for (int column : {0, 15}) {
            // Rows are bmWidthBytes apart, here 16 * 3 = 48. The last corner is at 15 * 48 + 45 =
            // 765, the final pixel of 768 bytes.
            const unsigned char* pixel = bits + row * dib.dsBm.bmWidthBytes + column * 3;
            // A 24-bit pixel is stored blue, green, red, so the indexes run backwards.
            EXPECT_EQ(RGB(pixel[2], pixel[1], pixel[0]), RGB(192, 192, 192)) << row << "," << column;
        }
    DeleteObject(picture);
}

TEST_F(SerilistResources, ManifestAsksForCommonControls6OnAmd64)
{
    std::vector<unsigned char> data = Resource(MAKEINTRESOURCEA(24) /* RT_MANIFEST */, MAKEINTRESOURCEA(1));
    std::string manifest(data.begin(), data.end());
    size_t dependency = manifest.find("Microsoft.Windows.Common-Controls");
    ASSERT_NE(dependency, std::string::npos) << manifest;
    // Searches back from the library's name to the start of the element holding it, so that the
    // version and architecture checked are those of this dependency and not of another identity in
    // the manifest.
    std::string identity = manifest.substr(manifest.rfind("<assemblyIdentity", dependency));
    identity = identity.substr(0, identity.find("/>"));
    EXPECT_NE(identity.find("version=\"6.0.0.0\""), std::string::npos) << identity;
    EXPECT_NE(identity.find("processorArchitecture=\"amd64\""), std::string::npos) << identity;
}

TEST(SerilistVersion, FileVersionIsTheKitVersion)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(SerilistPath().c_str(), &ignored);
    ASSERT_NE(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(SerilistPath().c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The backslash asks for the fixed, language-independent part. The pointer returned leads into
    // block, which must stay alive while info is used.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length));
    EXPECT_EQ(info->dwFileVersionMS, static_cast<DWORD>(MAKELONG(KV_VERSION_MINOR, KV_VERSION_MAJOR)));
    EXPECT_EQ(info->dwFileVersionLS, static_cast<DWORD>(MAKELONG(KV_VERSION_BUILD, KV_VERSION_PATCH)));
    EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_APP));
}

} // namespace
