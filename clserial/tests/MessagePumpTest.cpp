// The wait for a busy camera runs the thread's message queue: other messages are dispatched,
// a quit request ends the wait and is left for the application's own loop.
#include "CCLPort.h"
#include "ClProtocol.h"
#include "FakeSerialLine.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

int gAppMessages;

LRESULT CALLBACK CountingWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        ++gAppMessages;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Answers every two-character write with busy and other lengths with nothing, so the wait never
// sees a ready camera and only the quit request can end it.
void AnswerBusy(FakeSerialLine& line, const std::vector<uint8_t>& chars)
{
    if (chars.size() == 2)
        line.input.push_back(STATUS_BUSY);
}

TEST(ClBusyWait, QuitEndsTheWaitAndStaysQueued)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = CountingWindow;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ClBusyWaitTest";
    RegisterClassA(&windowClass);
    // HWND_MESSAGE makes a message-only window: it is never shown but receives posted messages.
    HWND window =
        CreateWindowA("ClBusyWaitTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(nullptr, window);

    FakeSerialLine line;
    line.respond = AnswerBusy;
    CCLPort port;
    BindFakeLine(port);
    const uint8_t data[4] = {1, 2, 3, 4};

    gAppMessages = 0;
    // Posted before the quit request, so the wait must dispatch it first and the counter reaches
    // 1.
    PostMessageA(window, WM_APP, 0, 0);
    PostQuitMessage(42);
    EXPECT_EQ(CL_PORT_FAILED, port.WriteBlockAndWait(line.Ref(), data, 4));
    EXPECT_EQ(1, gAppMessages) << "the message ahead of the quit request is dispatched";

    MSG message;
    // The quit request must still be retrievable with its exit code 42. Removing it also keeps it
    // from ending a wait in a later test on this thread.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), message.message);
    EXPECT_EQ(42u, message.wParam);
    DestroyWindow(window);
}

TEST(ClBusyWait, EmptyQueueKeepsPollingUntilReady)
{
    FakeSerialLine line;
    int polls = 0;
    line.respond = [&polls](FakeSerialLine& l, const std::vector<uint8_t>& chars) {
        // The counter rises before the comparison: polls 1 to 4 answer busy, the fifth answers
        // 0x01 and ends the wait with 0.
        if (chars.size() == 2)
            l.input.push_back(++polls < 5 ? STATUS_BUSY : 0x01);
    };
    CCLPort port;
    BindFakeLine(port);
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, port.WriteBlockAndWait(line.Ref(), data, 4));
    EXPECT_EQ(5, polls);
}

} // namespace
