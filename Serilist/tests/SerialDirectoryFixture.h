// A Camera Link serial directory made for one test: copies of DLLs under serial DLL names (the
// simulated camera with a configuration of its own for each copy), plus files that only look
// like serial DLLs. Removed again, with everything in it, when the object goes.
#ifndef SERILIST_TESTS_SERIALDIRECTORYFIXTURE_H
#define SERILIST_TESTS_SERIALDIRECTORYFIXTURE_H

#include <string>
#include <vector>

// What one copy of the simulated camera is set up to report.
struct SimulatedGrabber {
    const char* manufacturer; // "" reports no name
    unsigned version;         // the Camera Link version it reports
    unsigned ports;
};

class SerialDirectoryFixture {
public:
    // Creates an empty folder under the temporary folder.
    explicit SerialDirectoryFixture(const char* tag);
    ~SerialDirectoryFixture();
    SerialDirectoryFixture(const SerialDirectoryFixture&) = delete;
    SerialDirectoryFixture& operator=(const SerialDirectoryFixture&) = delete;

    bool Ready() const { return !m_directory.empty(); }
    // The folder, without a trailing backslash.
    const std::string& Directory() const { return m_directory; }

    // Copies a DLL built beside the test program into the folder under `fileName`.
    bool AddDllCopy(const char* builtName, const char* fileName);
    // Copies the simulated camera (clsersim.dll) under `fileName` and writes the configuration
    // that copy reads: the file beside it named after it, with the extension ".ini".
    bool AddSimulatedGrabber(const char* fileName, const SimulatedGrabber& grabber);
    // A file named like a serial DLL whose content is text: it does not load.
    bool AddFile(const char* fileName, const char* content);
    // A folder named like a serial DLL.
    bool AddFolder(const char* folderName);

    // The entries matching "clser*.dll" in the order the file enumeration returns them.
    std::vector<std::string> EnumerationOrder() const;

private:
    std::string m_directory;
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;
};

// Sets HKEY_LOCAL_MACHINE\Software\cameralink "CLSERIALPATH" for the life of the object and puts
// back what was there before (or removes the value, and the key if it was made here).
class SerialPathRegistryValue {
public:
    explicit SerialPathRegistryValue(const std::string& value);
    ~SerialPathRegistryValue();
    SerialPathRegistryValue(const SerialPathRegistryValue&) = delete;
    SerialPathRegistryValue& operator=(const SerialPathRegistryValue&) = delete;

    bool Ready() const { return m_set; }

private:
    bool m_set = false;
    bool m_keyCreated = false;
    bool m_hadValue = false;
    unsigned long m_oldType = 0;
    std::vector<unsigned char> m_oldData;
};

#endif
