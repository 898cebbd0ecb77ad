#include "SerilistDlg.h"

#include "AboutDlg.h"
#include "SerilistListing.h"
#include "resource.h"

namespace {

// Light grey marks the transparent pixels of the row picture.
const COLORREF kRowPictureTransparent = RGB(192, 192, 192);

struct ColumnSpec {
    UINT header; // string resource with the header text
    int width;   // pixels
};

const ColumnSpec kColumns[] = {
    {IDS_COLUMN_SERIAL_DLL, 80},
    {IDS_COLUMN_MANUFACTURER, 130},
    {IDS_COLUMN_VERSION, 60},
    {IDS_COLUMN_PORTS, 60},
};

HICON SerilistLoadIcon(HINSTANCE instance, int size)
{
    return static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

} // namespace

CSerilistDlg::CSerilistDlg(HWND parent) : CModalDialog(IDD_SERILIST_DIALOG, parent)
{
    m_iconSmall = SerilistLoadIcon(ResourceInstance(), 16);
    m_iconLarge = SerilistLoadIcon(ResourceInstance(), 32);
}

CSerilistDlg::~CSerilistDlg()
{
    // Once the list view had it, the image list went with the list view's window.
    if (m_imageList != nullptr)
        ImageList_Destroy(m_imageList);
    if (m_iconSmall != nullptr)
        DestroyIcon(m_iconSmall);
    if (m_iconLarge != nullptr)
        DestroyIcon(m_iconLarge);
}

BOOL CSerilistDlg::OnInitDialog()
{
    CModalDialog::OnInitDialog();
    m_list = GetDlgItem(m_hWnd, IDC_SERIAL_DLL_LIST);

    AddAboutItemToSystemMenu();
    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_iconLarge));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_iconSmall));
    CreateImageList();
    InsertColumns();
    FillSerialDllList();
    return TRUE;
}

void CSerilistDlg::AddAboutItemToSystemMenu()
{
    HMENU systemMenu = GetSystemMenu(m_hWnd, FALSE);
    if (systemMenu == nullptr)
        return;
    char text[128];
    if (LoadStringA(ResourceInstance(), IDS_ABOUTBOX, text, sizeof text) <= 0)
        return;
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, text);
}

void CSerilistDlg::CreateImageList()
{
    m_imageList = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2);
    if (m_imageList == nullptr)
        return;
    HBITMAP picture = LoadBitmapA(ResourceInstance(), MAKEINTRESOURCEA(IDB_SERIAL_DLL));
    if (picture != nullptr) {
        // The image list copies the picture; image 0 is the one every row shows.
        ImageList_AddMasked(m_imageList, picture, kRowPictureTransparent);
        DeleteObject(picture);
    }
    if (m_list != nullptr) {
        // The list view (without LVS_SHAREIMAGELISTS) now owns the image list and destroys it
        // with its window.
        ListView_SetImageList(m_list, m_imageList, LVSIL_SMALL);
        m_imageList = nullptr;
    }
}

void CSerilistDlg::InsertColumns()
{
    for (int i = 0; i < static_cast<int>(sizeof kColumns / sizeof kColumns[0]); ++i) {
        char header[64] = "";
        LoadStringA(ResourceInstance(), kColumns[i].header, header, sizeof header);
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = kColumns[i].width;
        column.pszText = header;
        column.iSubItem = i;
        SendMessageA(m_list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

void CSerilistDlg::FillSerialDllList()
{
    SendMessageA(m_list, LVM_DELETEALLITEMS, 0, 0);

    char directory[CL_DIRECTORY_SIZE];
    SerilistFindDirectory(directory);
    char text[CL_DIRECTORY_SIZE + 1];
    SerilistMakeDirectoryText(directory, text, sizeof text);
    SetDlgItemTextA(m_hWnd, IDC_SERIAL_DIRECTORY, text);

    SerilistScan(directory, &CSerilistDlg::InsertRowInto, this);
}

void CSerilistDlg::InsertRowInto(void* dialog, int index, const SerilistRow& row)
{
    static_cast<CSerilistDlg*>(dialog)->InsertRow(index, row);
}

void CSerilistDlg::InsertRow(int index, const SerilistRow& row)
{
    // The list view copies the texts, so the row may go once the calls return.
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = const_cast<char*>(row.fileName);
    item.iImage = 0;
    int inserted = static_cast<int>(SendMessageA(m_list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (inserted < 0)
        return;

    const char* const subItems[] = {row.manufacturer, row.version, row.ports};
    for (int i = 0; i < 3; ++i) {
        LVITEMA sub = {};
        sub.iSubItem = i + 1;
        sub.pszText = const_cast<char*>(subItems[i]);
        SendMessageA(m_list, LVM_SETITEMTEXTA, inserted, reinterpret_cast<LPARAM>(&sub));
    }
}

bool CSerilistDlg::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR* result)
{
    switch (message) {
    case WM_SYSCOMMAND: *result = TRUE; return OnSysCommand(wParam);
    case WM_PAINT: *result = TRUE; return OnPaint();
    case WM_QUERYDRAGICON:
        // One of the messages whose answer a dialog procedure returns directly.
        *result = reinterpret_cast<INT_PTR>(m_iconSmall);
        return true;
    }
    return false;
}

bool CSerilistDlg::OnSysCommand(WPARAM command)
{
    if ((command & 0xFFF0) != IDM_ABOUTBOX)
        return false; // move, minimise, close, ...: the default handling
    CAboutDlg about(m_hWnd);
    about.DoModal();
    return true;
}

bool CSerilistDlg::OnPaint()
{
    if (!IsIconic(m_hWnd))
        return false; // the dialog paints itself as usual

    // Minimised without a taskbar button picture of its own (as under a shell that shows the
    // window itself), the dialog draws its icon in the middle of what is left of it.
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    int iconWidth = GetSystemMetrics(SM_CXICON);
    int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(m_hWnd, &client);
    int x = (client.right - client.left - iconWidth + 1) / 2;
    int y = (client.bottom - client.top - iconHeight + 1) / 2;
    DrawIcon(dc, x, y, m_iconSmall);
    EndPaint(m_hWnd, &paint);
    return true;
}
