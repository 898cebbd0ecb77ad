/*
 * Reads texts, columns and cells out of windows that belong to another process. The list readers
 * build a request whose text pointer is already an address in the other process, copy it into a
 * RemoteBuffer, send the message with a bounded wait and copy the answer back. The structures go
 * over byte for byte and contain pointers, so both processes need the same pointer size.
 */
#include "RemoteProcess.h"

#include <commctrl.h>

namespace {

const UINT kSendTimeoutMs = 5000;
const size_t kTextRoom = 512;

} // namespace

RemoteBuffer::RemoteBuffer(HANDLE process, size_t size)
    : m_process(process), m_address(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))
{}

RemoteBuffer::~RemoteBuffer()
{
    // MEM_RELEASE demands a size of 0 and frees the whole reservation; a failed allocation left
    // null and has nothing to free.
    if (m_address != nullptr)
        VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
}

bool RemoteBuffer::Write(size_t offset, const void* data, size_t size) const
{
    SIZE_T written = 0;
    return WriteProcessMemory(m_process, At(offset), data, size, &written) && written == size;
}

bool RemoteBuffer::Read(size_t offset, void* data, size_t size) const
{
    SIZE_T read = 0;
    return ReadProcessMemory(m_process, At(offset), data, size, &read) && read == size;
}

bool SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    DWORD_PTR answer = 0;
    // Success here means only that the window answered in time; an answer of 0 still returns true,
    // so callers check *result themselves. On failure *result is left untouched.
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer))
        return false;
    if (result != nullptr)
        *result = static_cast<LRESULT>(answer);
    return true;
}

std::string WindowText(HWND window)
{
    char text[kTextRoom] = "";
    if (!SendBounded(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), nullptr))
        return "<no answer>";
    return text;
}

std::string ClassNameOf(HWND window)
{
    char name[128] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool ReadListColumn(HANDLE process, HWND list, int index, ListColumn* column)
{
    // The structure first, its text buffer right behind it.
    RemoteBuffer remote(process, sizeof(LVCOLUMNA) + kTextRoom);
    if (!remote.Valid())
        return false;
    LVCOLUMNA request = {};
    request.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    // Points just past the structure in the other process, so this address must never be
    // dereferenced here.
    request.pszText = static_cast<char*>(remote.At(sizeof(LVCOLUMNA)));
    request.cchTextMax = static_cast<int>(kTextRoom);
    char text[kTextRoom];
    FillMemory(text, sizeof text, 0);
    LRESULT ok = 0;
    if (!remote.Write(0, &request, sizeof request) || !remote.Write(sizeof request, text, sizeof text) ||
        !SendBounded(list, LVM_GETCOLUMNA, index, reinterpret_cast<LPARAM>(remote.At(0)), &ok) || !ok)
        return false;
    LVCOLUMNA answer;
    if (!remote.Read(0, &answer, sizeof answer) || !remote.Read(sizeof answer, text, sizeof text))
        return false;
    // Guarantees a terminator even if the text filled all 512 bytes.
    text[kTextRoom - 1] = '\0';
    column->text = text;
    column->format = answer.fmt;
    column->width = answer.cx;
    return true;
}

bool ReadListCell(HANDLE process, HWND list, int item, int subItem, ListCell* cell)
{
    RemoteBuffer remote(process, sizeof(LVITEMA) + kTextRoom);
    if (!remote.Valid())
        return false;
    LVITEMA request = {};
    // The image index is requested for sub-item 0 alone; other cells report -1.
    request.mask = LVIF_TEXT | (subItem == 0 ? LVIF_IMAGE : 0);
    request.iItem = item;
    request.iSubItem = subItem;
    request.iImage = -1;
    request.pszText = static_cast<char*>(remote.At(sizeof(LVITEMA)));
    request.cchTextMax = static_cast<int>(kTextRoom);
    char text[kTextRoom];
    FillMemory(text, sizeof text, 0);
    LRESULT ok = 0;
    if (!remote.Write(0, &request, sizeof request) || !remote.Write(sizeof request, text, sizeof text) ||
        !SendBounded(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote.At(0)), &ok) || !ok)
        return false;
    LVITEMA answer;
    if (!remote.Read(0, &answer, sizeof answer))
        return false;
    // The list view may answer with a pointer to its own copy of the text instead of filling
    // the buffer; either way the text is read from the address it gave back.
    char* where = answer.pszText;
    if (where == nullptr)
        return false;
    SIZE_T read = 0;
    // A pointer of the list view's own may have fewer than 511 readable bytes behind it, so a
    // failed read that still copied something is accepted.
    if (!ReadProcessMemory(process, where, text, sizeof text - 1, &read) && read == 0)
        return false;
    // The terminator goes after the bytes actually read: 511 at most, so the index stays inside
    // the 512-byte buffer.
    text[read < sizeof text ? read : sizeof text - 1] = '\0';
    cell->text = text;
    cell->image = subItem == 0 ? answer.iImage : -1;
    return true;
}
