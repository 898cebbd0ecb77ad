// The dialog half of Serilist's small window layer: a C++ object behind a modal dialog made from
// a dialog template of the program's resources.
#ifndef SERILIST_MODALDIALOG_H
#define SERILIST_MODALDIALOG_H

#include <windows.h>

class CModalDialog {
public:
    CModalDialog(UINT templateId, HWND parent);
    virtual ~CModalDialog() = default;
    CModalDialog(const CModalDialog&) = delete;
    CModalDialog& operator=(const CModalDialog&) = delete;

    // Shows the dialog and returns when it closes: the identifier of the button that closed it
    // (IDOK, IDCANCEL), or -1 when the dialog could not be created.
    INT_PTR DoModal();

    HWND GetSafeHwnd() const { return m_hWnd; }

protected:
    // WM_INITDIALOG. Returns TRUE to let Windows give the focus to the first control.
    virtual BOOL OnInitDialog() { return TRUE; }

    // Every other message reaches this first. A handler returns true and sets *result to what
    // the dialog procedure returns; false leaves the message to the default handling (OK and
    // Cancel close the dialog, the rest goes to the dialog manager).
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);

    HINSTANCE ResourceInstance() const;

    HWND m_hWnd = nullptr;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_templateId;
    HWND m_parent;
};

#endif
