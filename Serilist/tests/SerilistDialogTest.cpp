// Runs the real Serilist.exe against a serial directory of simulated cameras named in the
// registry, and reads what its dialog shows from outside, as a person would see it: the
// directory line, the list's columns and rows, the about box of the system menu. Screenshots go
// to the folder in KV_SCREENSHOT_DIR, taken by the script that runs this test.
#include "RemoteProcess.h"
#include "SerialDirectoryFixture.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kDialogCaption[] = "Camera Link Serial Enumerator";
const char kAboutCaption[] = "About Serilist....";
const UINT kAboutCommand = 16;
const int kDirectoryControl = 1000;
const int kListControl = 1001;
const DWORD kWindowWaitMs = 20000;

// The serial DLLs of the test directory: copies of the simulated camera, each set up to report
// its own facts, and the row each must give.
struct DialogCase {
    const char* fileName;
    SimulatedGrabber reports;
    const char* manufacturer;
    const char* version;
    const char* ports;
};

const DialogCase kSerialDlls[] = {
    {"clserzor.dll", {"Zor Frame Grabbers", 3, 2}, "Zor Frame Grabbers", "3", "2"}, // the driver skips it
    {"clseredt.dll", {"", 2, 1}, "EDT, Inc.", "2", "1"},                            // reports no name
    {"clserold.dll", {"Elder Imaging", 0, 4}, "Elder Imaging", "1", "4"},           // version 0 shown as 1
    {"clserbit.dll", {"Bitwise Capture", 3, 16}, "Bitwise Capture", "3", "16"},
};
const char kNotALibrary[] = "clserjunk.dll";
const char kFolder[] = "clserdir.dll";

// The rows Serilist must show: the loadable DLLs in the order of the file enumeration.
std::vector<const DialogCase*> ExpectedRows(const SerialDirectoryFixture& directory)
{
    std::vector<const DialogCase*> rows;
    for (const std::string& name : directory.EnumerationOrder())
        for (const DialogCase& dll : kSerialDlls)
            if (name == dll.fileName)
                rows.push_back(&dll);
    return rows;
}

struct WindowSearch {
    DWORD processId;
    const char* caption;
    const char* className; // null: any class
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof caption);
    if (owner == search->processId && std::string(caption) == search->caption && IsWindowVisible(window) &&
        (search->className == nullptr || ClassNameOf(window) == search->className)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The visible top-level window of the process with the caption (and class), waiting for it to
// appear.
HWND WaitForWindow(DWORD processId, const char* caption, const char* className = nullptr)
{
    for (DWORD waited = 0; waited < kWindowWaitMs; waited += 100) {
        WindowSearch search = {processId, caption, className, nullptr};
        EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr)
            return search.found;
        Sleep(100);
    }
    return nullptr;
}

template <typename Condition>
bool WaitFor(Condition condition)
{
    for (DWORD waited = 0; waited < kWindowWaitMs; waited += 50) {
        if (condition())
            return true;
        Sleep(50);
    }
    return false;
}

std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\'));
}

// Asks the running script for a screenshot of the given windows and waits until it is taken.
// Without KV_SCREENSHOT_DIR (the test run by hand) no screenshot is taken.
void TakeScreenshot(const char* name, std::vector<HWND> windows)
{
    const char* folder = std::getenv("KV_SCREENSHOT_DIR");
    if (folder == nullptr || folder[0] == '\0')
        return;
    // The last window is the active one, as a person would see it; give the windows time to
    // paint. The script crops the screen to their rectangle.
    SetForegroundWindow(windows.back());
    Sleep(700);
    RECT area = {0, 0, 0, 0};
    for (HWND window : windows) {
        RECT rect;
        if (GetWindowRect(window, &rect))
            UnionRect(&area, &area, &rect);
    }
    const int margin = 12;
    std::string request = std::string(folder) + "\\" + name + ".request";
    std::string done = std::string(folder) + "\\" + name + ".done";
    FILE* file = std::fopen(request.c_str(), "wb");
    ASSERT_NE(file, nullptr) << request;
    std::fprintf(file, "%ld %ld %ld %ld\n", area.left - margin < 0 ? 0 : area.left - margin,
                 area.top - margin < 0 ? 0 : area.top - margin, area.right - area.left + 2 * margin,
                 area.bottom - area.top + 2 * margin);
    std::fclose(file);
    EXPECT_TRUE(WaitFor([&] { return GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        << "no screenshot taken for " << name;
}

// Serilist.exe, started from beside this test, ended at the latest with the object.
class SerilistProcess {
public:
    SerilistProcess()
    {
        std::string command = "\"" + ProgramFolder() + "\\Serilist.exe\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        m_started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &m_info) != FALSE;
        if (m_started)
            WaitForInputIdle(m_info.hProcess, kWindowWaitMs);
    }
    ~SerilistProcess()
    {
        if (!m_started)
            return;
        if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_info.hProcess, 99);
            WaitForSingleObject(m_info.hProcess, 5000);
        }
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }
    SerilistProcess(const SerilistProcess&) = delete;
    SerilistProcess& operator=(const SerilistProcess&) = delete;

    bool Started() const { return m_started; }
    HANDLE Handle() const { return m_info.hProcess; }
    DWORD Id() const { return m_info.dwProcessId; }

private:
    bool m_started = false;
    PROCESS_INFORMATION m_info = {};
};

void ExpectDialogFrame(HWND dialog)
{
    LONG style = GetWindowLongA(dialog, GWL_STYLE);
    LONG wanted = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME;
    EXPECT_EQ(style & wanted, wanted) << std::hex << "style 0x" << style;
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0) << std::hex << "style 0x" << style;
    EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0) << "not shown in the taskbar";
}

void ExpectColumns(HANDLE process, HWND list)
{
    struct {
        const char* header;
        int width;
    } const columns[] = {{"Serial DLL", 80}, {"Manufacturer", 130}, {"Version", 60}, {"Ports", 60}};

    LRESULT header = 0;
    ASSERT_TRUE(SendBounded(list, LVM_GETHEADER, 0, 0, &header));
    LRESULT count = 0;
    ASSERT_TRUE(SendBounded(reinterpret_cast<HWND>(header), HDM_GETITEMCOUNT, 0, 0, &count));
    EXPECT_EQ(count, 4);
    for (int i = 0; i < 4; ++i) {
        ListColumn column;
        ASSERT_TRUE(ReadListColumn(process, list, i, &column)) << "column " << i;
        EXPECT_EQ(column.text, columns[i].header) << "column " << i;
        EXPECT_EQ(column.width, columns[i].width) << "column " << i;
        EXPECT_EQ(column.format & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT) << "column " << i;
    }
}

void ExpectRows(HANDLE process, HWND list, const std::vector<const DialogCase*>& rows)
{
    LRESULT count = 0;
    ASSERT_TRUE(SendBounded(list, LVM_GETITEMCOUNT, 0, 0, &count));
    ASSERT_EQ(count, static_cast<LRESULT>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const char* wanted[] = {rows[i]->fileName, rows[i]->manufacturer, rows[i]->version, rows[i]->ports};
        for (int column = 0; column < 4; ++column) {
            ListCell cell;
            ASSERT_TRUE(ReadListCell(process, list, i, column, &cell)) << "row " << i << " column " << column;
            EXPECT_EQ(cell.text, wanted[column]) << "row " << i << " column " << column;
            if (column == 0) {
                EXPECT_EQ(cell.image, 0) << "row " << i;
            }
        }
    }
}

std::vector<std::string> ChildTexts(HWND window)
{
    std::vector<std::string> texts;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        texts.push_back(WindowText(child));
    return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& t : texts)
        if (t == text)
            return true;
    return false;
}

TEST(SerilistDialog, ShowsTheSerialDllsOfTheRegistryDirectory)
{
    SerialDirectoryFixture directory("serilist-dialog");
    ASSERT_TRUE(directory.Ready());
    for (const DialogCase& dll : kSerialDlls)
        ASSERT_TRUE(directory.AddSimulatedGrabber(dll.fileName, dll.reports)) << dll.fileName;
    ASSERT_TRUE(directory.AddFile(kNotALibrary, "This is a text file, not a library.\r\n"));
    ASSERT_TRUE(directory.AddFolder(kFolder));
    std::vector<const DialogCase*> rows = ExpectedRows(directory);
    ASSERT_EQ(rows.size(), sizeof kSerialDlls / sizeof kSerialDlls[0]);

    // The value ends in a backslash: the dialog shows and scans the folder without it.
    SerialPathRegistryValue serialPath(directory.Directory() + "\\");
    ASSERT_TRUE(serialPath.Ready());

    SerilistProcess serilist;
    ASSERT_TRUE(serilist.Started()) << "cannot start Serilist.exe, error " << GetLastError();
    HWND dialog = WaitForWindow(serilist.Id(), kDialogCaption);
    ASSERT_NE(dialog, nullptr) << "no window \"" << kDialogCaption << "\"";

    ExpectDialogFrame(dialog);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, kDirectoryControl)), " " + directory.Directory());

    HWND list = GetDlgItem(dialog, kListControl);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ClassNameOf(list), WC_LISTVIEWA);
    LONG listStyle = GetWindowLongA(list, GWL_STYLE);
    EXPECT_EQ(listStyle & LVS_TYPEMASK, LVS_REPORT) << std::hex << listStyle;
    EXPECT_NE(listStyle & LVS_NOSORTHEADER, 0) << std::hex << listStyle;
    LRESULT imageList = 0;
    EXPECT_TRUE(SendBounded(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0, &imageList) && imageList != 0);
    ExpectColumns(serilist.Handle(), list);
    ExpectRows(serilist.Handle(), list, rows);

    TakeScreenshot("serilist-dialog", {dialog});
    // The system menu, opened as with Alt+Space, ends with the about item: Up from the first item
    // wraps round to it, Enter chooses it.
    PostMessageA(dialog, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    HWND menu = WaitForWindow(serilist.Id(), "", "#32768");
    ASSERT_NE(menu, nullptr) << "no system menu opened";
    TakeScreenshot("serilist-system-menu", {dialog, menu});
    PostMessageA(dialog, WM_KEYDOWN, VK_UP, 0);
    PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
    HWND aboutByMenu = WaitForWindow(serilist.Id(), kAboutCaption);
    ASSERT_NE(aboutByMenu, nullptr) << "the menu's about item opened no \"" << kAboutCaption << "\"";
    PostMessageA(aboutByMenu, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(aboutByMenu); })) << "OK did not close the about box";

    // The about item of the system menu.
    PostMessageA(dialog, WM_SYSCOMMAND, kAboutCommand, 0);
    HWND about = WaitForWindow(serilist.Id(), kAboutCaption);
    ASSERT_NE(about, nullptr) << "the about command opened no \"" << kAboutCaption << "\"";
    EXPECT_EQ(GetWindow(about, GW_OWNER), dialog);
    std::vector<std::string> aboutTexts = ChildTexts(about);
    EXPECT_TRUE(Contains(aboutTexts, "CameraLink Serial DLL Enumeration Utility"));
    EXPECT_EQ(WindowText(GetDlgItem(about, IDOK)), "OK");
    TakeScreenshot("serilist-about", {dialog, about});
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); })) << "OK did not close the about box";

    // Other system commands keep their usual meaning.
    PostMessageA(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitFor([&] { return IsIconic(dialog) != FALSE; })) << "SC_MINIMIZE";
    PostMessageA(dialog, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitFor([&] { return IsIconic(dialog) == FALSE; })) << "SC_RESTORE";

    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_EQ(WaitForSingleObject(serilist.Handle(), kWindowWaitMs), WAIT_OBJECT_0) << "Serilist did not end";
    DWORD exitCode = 99;
    GetExitCodeProcess(serilist.Handle(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
}

} // namespace
