// A camera's calibration file, found by camera number in the calibration directory and read
// afresh on every call (no handle survives a call, nothing is cached here).
//
// Used by the camera session (calibration lines at open, information item 9) and the image
// correction (offset and gain maps).
#ifndef KV_CALIBRATION_STORE_H
#define KV_CALIBRATION_STORE_H

#include "KvCalibrationFormat.h"

#include <cstdint>

constexpr int KV_CALIBRATION_NAME_SIZE = 128;
constexpr int KV_CALIBRATION_PATH_SIZE = 260; // the Windows path limit, terminating zero included

// "vemto_tq_%08d.dat" below 1,000,000, else "vemto_%02d_%04d_%04d.dat" from the number's
// digit groups (4294967295 gives vemto_42_9496_7295.dat).
void MakeCalibrationFileName(uint32_t cameraNumber, char name[KV_CALIBRATION_NAME_SIZE]);

// Writes "<calibration directory>\<file name>". False when the path does not fit 260 bytes;
// every operation below then treats the file as absent.
bool MakeCalibrationFilePath(uint32_t cameraNumber, char path[KV_CALIBRATION_PATH_SIZE]);

// 1 when the camera's calibration file path exists, else 0.
int CalibrationFileExists(uint32_t cameraNumber);

// valid 1 when the file opens and its magic matches; recordCount: its leading valid records.
void ScanCalibrationFile(uint32_t cameraNumber, CalibrationFileSummary* summary);

// Reads one offset-map (CCF_RECORD_OFFSET) or gain-map (CCF_RECORD_GAIN) item into destination
// of destinationSize bytes. Returns 1 when found, 0 when absent (destination untouched).
// See LoadCalibrationItemFrom for the storage forms.
int LoadCalibrationItem(uint32_t cameraNumber, uint32_t type, uint32_t index, uint32_t destinationSize,
                        void* destination);

// Reads the calibration lines of lineSize bytes into the eight buffers (each lineSize bytes,
// none null); lines the file does not hold become copies of line 0. Returns 1 when a line
// record of that size was found, else 0 with the buffers untouched.
int LoadCalibrationTables(uint32_t cameraNumber, uint8_t* const lines[CCF_LINE_COUNT], uint32_t lineSize);

#endif
