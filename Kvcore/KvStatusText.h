// The driver's statuses by name, with what each means: the one table the trace and the tools
// print them from. Not installed: applications have Kvcore.h's comments.
#pragma once

#include "Kvcore.h"

struct KvStatusText {
    KvStatus status;
    const char* name;
    const char* meaning;
};

inline constexpr KvStatusText kKvStatusTexts[] = {
    {KV_SUCCESS, "KV_SUCCESS", "the operation was carried out"},
    {KV_ERROR_DEVICE, "KV_ERROR_DEVICE", "the camera's serial port cannot be used, or a transfer failed"},
    {KV_ERROR_INVALID_ARG, "KV_ERROR_INVALID_ARG", "an argument is missing or outside what the call allows"},
    {KV_ERROR_NOT_FOUND, "KV_ERROR_NOT_FOUND", "no camera of the last discovery has this key"},
    {KV_ERROR_INVALID_HANDLE, "KV_ERROR_INVALID_HANDLE", "the handle is null"},
    {KV_ERROR_INVALID_ID, "KV_ERROR_INVALID_ID", "unknown or read-only parameter, item or command"},
    {KV_ERROR_INVALID_VALUE, "KV_ERROR_INVALID_VALUE", "the value is rejected"},
    {KV_ERROR_NOT_AVAILABLE, "KV_ERROR_NOT_AVAILABLE", "not available for this camera or its present settings"},
    {KV_ERROR_NO_BUFFER, "KV_ERROR_NO_BUFFER", "the correction map does not exist"},
    {KV_ERROR_BUFFER_TOO_SMALL, "KV_ERROR_BUFFER_TOO_SMALL", "the buffer is smaller than the map"},
    {KV_ERROR_NO_MEMORY, "KV_ERROR_NO_MEMORY", "out of memory"},
};

// The entry of status; null for a status the driver does not return.
inline const KvStatusText* KvFindStatusText(KvStatus status)
{
    for (const KvStatusText& text : kKvStatusTexts)
        if (text.status == status)
            return &text;
    return nullptr;
}
