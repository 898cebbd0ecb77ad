// Reading a whole file in tests, on every tree (portable C++ only).
#pragma once

#include <string>

// The whole content of a file ("" when it cannot be read).
std::string ReadFileText(const std::string& path);
