// The about box: everything it shows is in its template, and its OK button closes it.
#ifndef SERILIST_ABOUTDLG_H
#define SERILIST_ABOUTDLG_H

#include "ModalDialog.h"
#include "resource.h"

class CAboutDlg : public CModalDialog {
public:
    explicit CAboutDlg(HWND parent) : CModalDialog(IDD_ABOUTBOX, parent) {}
};

#endif
