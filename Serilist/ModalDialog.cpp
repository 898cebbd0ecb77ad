#include "ModalDialog.h"

namespace {

// Dialogs open centred over their owner, or on the screen when they have none, and never
// reach past the screen's work area.
void ModalCenterWindow(HWND window)
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    RECT area = monitor.rcWork;
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &area);
    RECT rect;
    GetWindowRect(window, &rect);
    LONG width = rect.right - rect.left;
    LONG height = rect.bottom - rect.top;
    LONG x = area.left + (area.right - area.left - width) / 2;
    LONG y = area.top + (area.bottom - area.top - height) / 2;
    if (x + width > monitor.rcWork.right)
        x = monitor.rcWork.right - width;
    if (y + height > monitor.rcWork.bottom)
        y = monitor.rcWork.bottom - height;
    if (x < monitor.rcWork.left)
        x = monitor.rcWork.left;
    if (y < monitor.rcWork.top)
        y = monitor.rcWork.top;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

CModalDialog::CModalDialog(UINT templateId, HWND parent) : m_templateId(templateId), m_parent(parent) {}

HINSTANCE CModalDialog::ResourceInstance() const
{
    // The templates, icons, bitmaps and strings are all in the program's own file.
    return GetModuleHandleA(nullptr);
}

INT_PTR CModalDialog::DoModal()
{
    return DialogBoxParamA(ResourceInstance(), MAKEINTRESOURCEA(m_templateId), m_parent, &CModalDialog::DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

bool CModalDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR*)
{
    return false;
}

INT_PTR CALLBACK CModalDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CModalDialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        dialog->m_hWnd = window;
        BOOL setDefaultFocus = dialog->OnInitDialog();
        ModalCenterWindow(window);
        return setDefaultFocus;
    }
    // Messages sent before WM_INITDIALOG (WM_SETFONT, ...) find no object yet.
    auto* dialog = reinterpret_cast<CModalDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    if (dialog == nullptr)
        return FALSE;

    INT_PTR result = FALSE;
    if (dialog->OnMessage(message, wParam, lParam, &result))
        return result;

    switch (message) {
    case WM_COMMAND:
        // OK, Cancel, Escape and the close box end the dialog with the button's identifier.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(window, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_NCDESTROY:
        dialog->m_hWnd = nullptr;
        SetWindowLongPtrA(window, DWLP_USER, 0);
        break;
    }
    return FALSE;
}
