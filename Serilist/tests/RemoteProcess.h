// Reading another process's windows: a list view answers LVM_GETITEMTEXT and LVM_GETCOLUMN only
// through memory of its own process, so the structures and text buffers live there.
#ifndef SERILIST_TESTS_REMOTEPROCESS_H
#define SERILIST_TESTS_REMOTEPROCESS_H

#include <windows.h>

#include <string>

// A block of read-write memory in another process, freed with the object.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, size_t size);
    ~RemoteBuffer();
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    bool Valid() const { return m_address != nullptr; }
    // The address as the other process sees it, offset bytes into the block.
    void* At(size_t offset) const { return static_cast<char*>(m_address) + offset; }
    bool Write(size_t offset, const void* data, size_t size) const;
    bool Read(size_t offset, void* data, size_t size) const;

private:
    HANDLE m_process;
    void* m_address;
};

// SendMessageTimeout with a bounded wait, so that a hung program fails the test instead of
// hanging it. Returns false when the message could not be delivered in time.
bool SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The window text through WM_GETTEXT (which Windows copies between processes itself).
std::string WindowText(HWND window);

std::string ClassNameOf(HWND window);

struct ListColumn {
    std::string text;
    int format = -1;
    int width = -1;
};

// Column `index` of a list view in another process.
bool ReadListColumn(HANDLE process, HWND list, int index, ListColumn* column);

struct ListCell {
    std::string text;
    int image = -1; // the item's image index (column 0 only)
};

// Item `item`, sub-item `subItem` of a list view in another process.
bool ReadListCell(HANDLE process, HWND list, int item, int subItem, ListCell* cell);

#endif
