// A fresh folder for one test, with copies of the libraries built beside the test program, and
// removed again with everything in it at the test's end. Portable: folders and files through
// std::filesystem, the rest through the test-support seam (TestPlatform.h).
#pragma once

#include <string>

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return path_; }
    // The path of `name` inside the folder.
    std::string PathOf(const std::string& name) const;
    // Copies a library built beside the test program into the folder under `name`.
    bool CopyLibrary(const std::string& builtName, const std::string& name);
    bool WriteText(const std::string& name, const std::string& text);
    bool MakeSubfolder(const std::string& name);
    bool Remove(const std::string& name);

private:
    std::string path_;
};

// The platform's file name of a library: "clserbit" is "clserbit.dll" under Windows and
// "libclserbit.so" under Linux, as the build names its own libraries.
std::string LibraryFileName(const std::string& stem);

// Sets an environment variable (or removes it: value null) for the life of the object and puts
// the earlier value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    void Set(const char* value);

private:
    std::string name_, saved_;
    bool hadValue_ = false;
};
