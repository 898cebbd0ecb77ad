#include "WinApplication.h"

CWinApplication* CWinApplication::s_current = nullptr;

CWinApplication::CWinApplication()
{
    s_current = this;
}

CWinApplication::~CWinApplication()
{
    if (s_current == this)
        s_current = nullptr;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CWinApplication* app = CWinApplication::Current();
    if (app == nullptr)
        return 1;
    app->m_hInstance = instance;
    // The layer has no message loop of its own: the program lives in its modal dialog, which
    // runs its own loop, so the answer of InitInstance only ends the program.
    app->InitInstance();
    return 0;
}
