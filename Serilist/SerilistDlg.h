// The main window: the serial directory and the list of the serial DLLs in it.
#ifndef SERILIST_SERILISTDLG_H
#define SERILIST_SERILISTDLG_H

#include "ModalDialog.h"
#include "SerilistRows.h"

#include <commctrl.h>

class CSerilistDlg : public CModalDialog {
public:
    explicit CSerilistDlg(HWND parent = nullptr);
    ~CSerilistDlg() override;

    // Shows the serial directory and lists its serial DLLs, replacing what the list showed.
    void FillSerialDllList();

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;

private:
    void AddAboutItemToSystemMenu();
    void CreateImageList();
    void InsertColumns();
    void InsertRow(int index, const SerilistRow& row);
    static void InsertRowInto(void* dialog, int index, const SerilistRow& row);
    bool OnSysCommand(WPARAM command);
    bool OnPaint();

    HWND m_list = nullptr;            // control 1001, the report-view list
    HIMAGELIST m_imageList = nullptr; // owned here until the list view takes it over
    HICON m_iconSmall = nullptr;      // icon 128 at 16 x 16: window, minimised and drag picture
    HICON m_iconLarge = nullptr;      // icon 128 at 32 x 32: the window's big icon
};

#endif
