// Reading and writing whole files in tests, on every tree (portable C++ only).
#pragma once

#include <string>

// The whole content of a file ("" when it cannot be read).
std::string ReadFileText(const std::string& path);

// Writes text as the file's whole content, byte for byte; false when it cannot be written.
bool WriteFileText(const std::string& path, const std::string& text);
