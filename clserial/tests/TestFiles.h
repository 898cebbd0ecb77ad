// A fresh folder of copied test DLLs for one test, removed again at its end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    const std::string& Path() const { return path_; }
    // Copies a DLL built beside the test program into the folder under `name`.
    bool CopyDll(const char* builtName, const char* name);
    bool WriteText(const char* name, const char* text);
    bool MakeSubfolder(const char* name);

private:
    std::string path_;
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
};

// The folder of the running test program.
std::string ProgramFolder();

