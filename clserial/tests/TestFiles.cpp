#include "TestFiles.h"

#include <cstdio>

std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\'));
}

TestFolder::TestFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char name[64];
    static int serial = 0;
    std::snprintf(name, sizeof name, "clsertest-%lu-%d", GetCurrentProcessId(), ++serial);
    path_ = std::string(temp) + name;
    CreateDirectoryA(path_.c_str(), nullptr);
}

TestFolder::~TestFolder()
{
    for (const std::string& f : files_)
        DeleteFileA(f.c_str());
    for (const std::string& f : folders_)
        RemoveDirectoryA(f.c_str());
    RemoveDirectoryA(path_.c_str());
}

bool TestFolder::CopyDll(const char* builtName, const char* name)
{
    std::string target = path_ + "\\" + name;
    files_.push_back(target);
    return CopyFileA((ProgramFolder() + "\\" + builtName).c_str(), target.c_str(), FALSE) != 0;
}

bool TestFolder::WriteText(const char* name, const char* text)
{
    std::string target = path_ + "\\" + name;
    files_.push_back(target);
    FILE* file = std::fopen(target.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fputs(text, file);
    return std::fclose(file) == 0;
}

bool TestFolder::MakeSubfolder(const char* name)
{
    std::string target = path_ + "\\" + name;
    folders_.insert(folders_.begin(), target);
    return CreateDirectoryA(target.c_str(), nullptr) != 0;
}

