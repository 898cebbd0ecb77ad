// The calling thread's message queue while a port waits for a busy camera: the application's
// windows keep painting, and its quit request ends the wait.
#include "OsPlatform.h"

#include <windows.h>

OsPumpResult OsPumpThreadMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (message.message == WM_QUIT)
            return OsPumpResult::Quit;
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            // The quit message arrived between the peek and the removal: put it back for the
            // application's own message loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            return OsPumpResult::Quit;
        }
        if (got < 0)
            return OsPumpResult::Continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return OsPumpResult::Continue;
}
