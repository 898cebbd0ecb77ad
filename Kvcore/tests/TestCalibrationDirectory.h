// The calibration directory of the native test builds: set by each test instead of the registry
// and environment, with a count of lookups (one per file access) to see when files are read.
#ifndef KV_TEST_CALIBRATION_DIRECTORY_H
#define KV_TEST_CALIBRATION_DIRECTORY_H

// nullptr: the directory cannot be resolved (as one too long for a path).
void KvTestSetCalibrationDirectory(const char* directory);
unsigned KvTestCalibrationDirectoryLookups();

#endif
