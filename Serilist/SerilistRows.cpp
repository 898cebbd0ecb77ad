#include "SerilistRows.h"

#include <cstdio>

void SerilistMakeRow(const SerilistDllFacts& facts, SerilistRow* row)
{
    std::snprintf(row->fileName, sizeof row->fileName, "%s", facts.fileName);
    std::snprintf(row->manufacturer, sizeof row->manufacturer, "%s", facts.manufacturer);
    // The values are shown as the signed numbers of the list's "%d" columns.
    std::snprintf(row->version, sizeof row->version, "%d", static_cast<int>(facts.version));
    std::snprintf(row->ports, sizeof row->ports, "%d", static_cast<int>(facts.ports));
}

void SerilistMakeDirectoryText(const char* directory, char* text, size_t size)
{
    std::snprintf(text, size, " %s", directory);
}
