// The per-camera configuration file: twelve settings kept from one open of a camera to the next
// in a small XML-looking text file, read line by line with plain text searches.
#ifndef KV_CONFIG_FILE_H
#define KV_CONFIG_FILE_H

#include <cstddef>
#include <cstdint>

// The stored settings in the order of the file's element lines.
enum KvStoredSetting {
    KV_STORED_EXPOSURE,
    KV_STORED_PERIOD,
    KV_STORED_GAIN,
    KV_STORED_RECORD_MODE,
    KV_STORED_SYNC_IN_CFG,
    KV_STORED_EXP_MODE,
    KV_STORED_PIX_GAIN,
    KV_STORED_ROI_MODE,
    KV_STORED_ROI_Y0,
    KV_STORED_ROI_Y1,
    KV_STORED_TRIGGER_IN_CFG,
    KV_STORED_POST_TRIGGER_FRAME,
    KV_STORED_COUNT
};

// The session fields the file reads into and writes from, indexed by KvStoredSetting.
typedef uint32_t* KvStoredFields[KV_STORED_COUNT];

enum { KV_CONFIG_PATH_SIZE = 260 };

// "<directory><separator><cameraNumber as ten digits>.xml" into path (KV_CONFIG_PATH_SIZE bytes). Returns
// false, with path empty, when the directory is null or the path does not fit.
bool KvBuildConfigurationPath(const char* directory, uint32_t cameraNumber, char path[KV_CONFIG_PATH_SIZE]);

// Reads the file at path into the fields it names (no range checks); fields it does not name keep
// their values. Returns 1 when the file opened and its first line names the root element, else 0
// (then nothing is taken).
int KvReadConfigurationFile(const char* path, const KvStoredFields& fields);

// Writes the fourteen-line file, truncating an existing one. Returns 1 when the file was created,
// else 0.
int KvWriteConfigurationFile(const char* path, const KvStoredFields& fields);

// The value of one element line: the decimal number after the line's first ">", up to its last
// "<", as "%d" reads it (blanks and a sign allowed); 0 when there is none. Numbers beyond 32 bits
// wrap modulo 2^32.
uint32_t KvParseElementValue(const char* line);

#endif
