// The program: initialises the common controls and shows the serial DLL list as a modal dialog.
#ifndef SERILIST_SERILISTAPP_H
#define SERILIST_SERILISTAPP_H

#include "WinApplication.h"

class CSerilistApp : public CWinApplication {
public:
    BOOL InitInstance() override;
};

extern CSerilistApp theApp;

#endif
