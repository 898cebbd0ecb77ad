// The application half of Serilist's small window layer: one global application object whose
// initialisation runs the program.
#ifndef SERILIST_WINAPPLICATION_H
#define SERILIST_WINAPPLICATION_H

#include <windows.h>

class CModalDialog;

class CWinApplication {
public:
    // The one application object of the process registers itself here when it is constructed.
    CWinApplication();
    virtual ~CWinApplication();
    CWinApplication(const CWinApplication&) = delete;
    CWinApplication& operator=(const CWinApplication&) = delete;

    static CWinApplication* Current() { return s_current; }

    // Runs the program. Returns TRUE when a message loop should follow; a program whose whole
    // life is one modal dialog returns FALSE once the dialog has closed.
    virtual BOOL InitInstance() = 0;

    HINSTANCE m_hInstance = nullptr;    // the program's module, which holds its resources
    CModalDialog* m_pMainWnd = nullptr; // the main window while it is open

private:
    static CWinApplication* s_current;
};

#endif
