#include "SerilistApp.h"

#include "SerilistDlg.h"

#include <commctrl.h>

CSerilistApp theApp;

BOOL CSerilistApp::InitInstance()
{
    // Registers the list view and the other standard control classes of version 6 that the
    // manifest selects, before the first dialog is made from a template that names them.
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CSerilistDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The dialog was the program: no message loop follows.
    return FALSE;
}
