/*
 * Gives a test its own temporary folder and a temporary environment variable, both undone by
 * destructors. The folder's constructor finds a free name and stores the path that every other
 * member builds on; if it finds none, the path stays empty. File system errors are reported
 * through return values instead of exceptions.
 */
#include "TestFiles.h"

#include "OsPlatform.h"
#include "TestPlatform.h"
#include "TextFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

TestFolder::TestFolder()
{
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    // Shared by all folders of this program, so two alive at once do not try the same name.
    static int serial = 0;
    // Another test program may run at the same time: the name carries the process id, and a
    // name already taken is passed over.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "clsertest-%lu-%d", TestProcessId(), ++serial);
        const fs::path candidate = temp / name;
        // False both for a name already taken and for a real error; either way the next number is
        // tried.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
    }
}

TestFolder::~TestFolder()
{
    std::error_code error;
    // An empty path means no folder was made, so there is nothing to remove.
    if (!path_.empty())
        fs::remove_all(path_, error);
}

std::string TestFolder::PathOf(const std::string& name) const
{
    return path_ + kOsPathSeparator + name;
}

bool TestFolder::CopyLibrary(const std::string& builtName, const std::string& name)
{
    std::error_code error;
    return fs::copy_file(TestProgramFolder() + kOsPathSeparator + builtName, PathOf(name),
                         fs::copy_options::overwrite_existing, error);
}

bool TestFolder::WriteText(const std::string& name, const std::string& text)
{
    return WriteFileText(PathOf(name), text);
}

bool TestFolder::MakeSubfolder(const std::string& name)
{
    std::error_code error;
    return fs::create_directory(PathOf(name), error);
}

bool TestFolder::Remove(const std::string& name)
{
    std::error_code error;
    // Removes a file or an empty subfolder; one with contents makes it return false.
    return fs::remove(PathOf(name), error);
}

std::string LibraryFileName(const std::string& stem)
{
    return kOsLibraryPrefix + stem + kOsLibrarySuffix;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name)
{
    // The old value must be read before the next line replaces it.
    hadValue_ = TestGetEnvironment(name, &saved_);
    TestSetEnvironment(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    // A null value removes the variable, which restores the state of one that was not set before.
    TestSetEnvironment(name_.c_str(), hadValue_ ? saved_.c_str() : nullptr);
}

void ScopedEnvironment::Set(const char* value)
{
    // Leaves the saved value alone, so the destructor still restores the one from before the
    // object.
    TestSetEnvironment(name_.c_str(), value);
}
