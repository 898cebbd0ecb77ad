/*
 * Turns a camera number into the path of its calibration file and lets the format readers work on
 * that file. A scan or load opens the file through a local CCalibrationFile, checks IsOpen, and
 * passes Bytes() to the matching reader, which calls back into ReadFileAt for each piece it needs.
 * The file is closed when the operation returns, so nothing stays open between calls. A file that
 * cannot be opened leaves a trace note and gives the caller 0 or an empty summary.
 */
#include "KvCalibrationStore.h"

#include "KvTrace.h"
#include "OsPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Calibration files may exceed 2 GB, and the C library's fseek takes a 32-bit long on Windows.
#if defined(_WIN32)
int Seek64(std::FILE* file, int64_t offset, int origin)
{
    return _fseeki64(file, offset, origin);
}
int64_t Tell64(std::FILE* file)
{
    return _ftelli64(file);
}
#else
int Seek64(std::FILE* file, int64_t offset, int origin)
{
    return fseeko(file, off_t(offset), origin);
}
int64_t Tell64(std::FILE* file)
{
    return int64_t(ftello(file));
}
#endif

// The cast keeps the value: the readers ask for offsets within the file's size, which itself came
// from a non-negative int64_t.
int SeekTo(std::FILE* file, uint64_t offset)
{
    return Seek64(file, int64_t(offset), SEEK_SET);
}

// The read callback of CalibrationBytes, with the FILE as context. It seeks before every read, so
// calls may come in any order, and a short read counts as failure.
bool ReadFileAt(void* context, uint64_t offset, void* buffer, size_t length)
{
    std::FILE* file = static_cast<std::FILE*>(context);
    return SeekTo(file, offset) == 0 && std::fread(buffer, 1, length, file) == length;
}

// A calibration file opened read-only for the length of one operation.
class CCalibrationFile {
public:
    // On any failure m_file ends up null, which is what IsOpen reports; the trace note tells the
    // reasons apart.
    explicit CCalibrationFile(uint32_t cameraNumber)
    {
        if (!MakeCalibrationFilePath(cameraNumber, m_path)) {
            KvTraceNote("calibration file of camera %u not looked for: no calibration directory, or the path is longer "
                        "than %d characters",
                        cameraNumber, static_cast<int>(KV_CALIBRATION_PATH_SIZE) - 1);
            return;
        }
        m_file = std::fopen(m_path, "rb");
        if (m_file == nullptr) {
            KvTraceNote("calibration file %s not opened: %s", m_path, std::strerror(errno));
            return;
        }
        // This leaves the position at the end of the file, which does no harm because ReadFileAt
        // seeks first.
        int64_t size = Seek64(m_file, 0, SEEK_END) == 0 ? Tell64(m_file) : -1;
        if (size < 0) {
            KvTraceNote("calibration file %s not read: its size cannot be told", m_path);
            std::fclose(m_file);
            // Keeps the destructor from closing the file a second time.
            m_file = nullptr;
            return;
        }
        // The context is the bare FILE pointer, so Bytes() may be used only while this object
        // lives.
        m_bytes = {uint64_t(size), ReadFileAt, m_file};
    }
    ~CCalibrationFile()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    // A copy would close the same FILE twice.
    CCalibrationFile(const CCalibrationFile&) = delete;
    CCalibrationFile& operator=(const CCalibrationFile&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    const CalibrationBytes& Bytes() const { return m_bytes; }
    const char* Path() const { return m_path; }

private:
    char m_path[KV_CALIBRATION_PATH_SIZE] = {};
    std::FILE* m_file = nullptr;
    CalibrationBytes m_bytes = {0, nullptr, nullptr};
};

} // namespace

// Numbers below 1000000 are padded to eight digits: 123456 gives vemto_tq_00123456.dat. Larger
// ones are split into groups of two, four and four digits: 1234567 gives vemto_00_0123_4567.dat.
// The largest 32-bit number has ten digits, so the groups hold every value.
void MakeCalibrationFileName(uint32_t cameraNumber, char name[KV_CALIBRATION_NAME_SIZE])
{
    if (cameraNumber < 1000000u)
        std::snprintf(name, KV_CALIBRATION_NAME_SIZE, "vemto_tq_%08u.dat", cameraNumber);
    else
        std::snprintf(name, KV_CALIBRATION_NAME_SIZE, "vemto_%02u_%04u_%04u.dat", cameraNumber / 100000000u,
                      cameraNumber / 10000u % 10000u, cameraNumber % 10000u);
}

bool MakeCalibrationFilePath(uint32_t cameraNumber, char path[KV_CALIBRATION_PATH_SIZE])
{
    char directory[KV_CALIBRATION_PATH_SIZE];
    char name[KV_CALIBRATION_NAME_SIZE];
    if (GetCalibrationDirectory(CALDIR_CALIBRATION, directory, sizeof directory) != 0)
        return false;
    MakeCalibrationFileName(cameraNumber, name);
    return OsJoinPath(path, KV_CALIBRATION_PATH_SIZE, directory, name);
}

// Tells only that the file is there; whether it opens and has the right magic is for
// ScanCalibrationFile to find out.
int CalibrationFileExists(uint32_t cameraNumber)
{
    char path[KV_CALIBRATION_PATH_SIZE];
    return MakeCalibrationFilePath(cameraNumber, path) && OsFileExists(path) ? 1 : 0;
}

void ScanCalibrationFile(uint32_t cameraNumber, CalibrationFileSummary* summary)
{
    // Cleared before the open, so a file that does not open reads as not valid with no records.
    summary->valid = 0;
    summary->recordCount = 0;
    CCalibrationFile file(cameraNumber);
    if (file.IsOpen())
        ScanCalibrationBytes(file.Bytes(), summary);
}

// Returns 0 both when the file does not open and when no record fits; only the trace tells the two
// apart.
int LoadCalibrationItem(uint32_t cameraNumber, uint32_t type, uint32_t index, uint32_t destinationSize,
                        void* destination)
{
    CCalibrationFile file(cameraNumber);
    if (!file.IsOpen())
        return 0;
    const int found = LoadCalibrationItemFrom(file.Bytes(), type, index, destinationSize, destination);
    KvTraceNote("calibration file %s: %s map %u %s", file.Path(), type == CCF_RECORD_OFFSET ? "offset" : "gain", index,
                found ? "found" : "missing (or not of the window's size): the correction uses an empty one");
    return found;
}

// A record whose items are not lineSize bytes long is passed over, so a file with lines of another
// width also counts as missing.
int LoadCalibrationTables(uint32_t cameraNumber, uint8_t* const lines[CCF_LINE_COUNT], uint32_t lineSize)
{
    CCalibrationFile file(cameraNumber);
    if (!file.IsOpen())
        return 0;
    const int found = LoadCalibrationTablesFrom(file.Bytes(), lines, lineSize);
    KvTraceNote("calibration file %s: calibration lines %s", file.Path(), found ? "found" : "missing");
    return found;
}
