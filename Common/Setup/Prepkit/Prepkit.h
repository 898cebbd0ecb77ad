/*
 * Prepkit.h - the exports of Prepkit.dll, the helper library that the kit's installer calls.
 *
 * Every export uses the standard 32-bit Windows calling convention (__stdcall: the callee removes
 * the arguments from the stack) under its plain, undecorated name. The number of arguments of
 * each export is fixed, unused ones included, because the callee's stack clean-up depends on it.
 * Texts are narrow (ANSI) and NUL-terminated; results are 32-bit ints (1 or 0, or a count).
 *
 * The library keeps no state between calls and shows no window. Only FirewallAddApplication
 * prints (progress and failure lines on standard output).
 *
 * Common rules for bad input (see docs/decisions.md, Prepkit):
 *  - a null pointer where a text or an output is needed, or a size of 0 or less, gives 0 and
 *    changes nothing;
 *  - a result that does not fit its output (with its terminating zero) gives 0 and leaves the
 *    output untouched; outputs are never truncated;
 *  - texts that do not fit the fixed work areas (260 bytes for paths) give 0.
 */
#ifndef PREPKIT_H
#define PREPKIT_H

#if defined(_WIN32)
#define PK_CALL __stdcall
#else
#define PK_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Environment, paths and calibration files ---- */

/* Writes the machine environment variable ZORCOMMON (REG_SZ) and broadcasts the change.
 * 1 when written; 0 when the environment key cannot be opened for writing or value is null. */
int PK_CALL UpdateEnvValue(const char* value, int unused);

/* Adds `entry` to the machine Path (REG_EXPAND_SZ) unless it is already there, and removes the
 * first entry that starts with %ZORCOMMON%\<folder>. 1 when the Path is as wanted or the key is
 * not writable; 0 when the Path is missing or empty, cannot be read, or an argument is null or
 * does not fit its 260-byte work area (the entry itself, or "%ZORCOMMON%\<folder>"). */
int PK_CALL UpdateEnvPath(const char* entry, const char* folder, int unused);

/* Copies the machine-wide documents folder into output. 1 when read and copied, else 0. */
int PK_CALL GetEnvAppDataPath(char* output, int size);

/* From a path on the installation source, forms <parent>\CameraFiles into folder (written
 * whatever the search finds) and copies the name of the first *.dat file there into fileName
 * (128 bytes). 1 when such a file was found, else 0. */
int PK_CALL GetCameraFilesSrc(const char* sourcePath, char* folder, char* fileName, int folderSize);

/* Copies the registry's calibration-file directory into output. 1 when read and copied, else 0. */
int PK_CALL GetCameraFilesDst(char* output, int size);

/* Counts the calibration files left in the folders that earlier installations used. */
int PK_CALL GetWrongCalibFileNo(void);

/* ---- Installed-software probes: 1 when present, else 0 ---- */

int PK_CALL IsNIDAQInstalled(void);
int PK_CALL IsNIIMAQInstalled(char* output, int size);
/* *version is always written (0 when no version was found). */
int PK_CALL IsMatlabInstalled(int* version, char* rootFolder, int size);
/* *version is written whenever the "Version" value can be read. */
int PK_CALL IsLabVIEWInstalled(int use64BitView, int* version, char* folder, int size);
int PK_CALL IsCEAppMgrInstalled(char* output, int size);
int PK_CALL IsTecplotInstalled(char* output, int size);
int PK_CALL IsSaperaInstalled(char* output, int size);
int PK_CALL IsBitflowInstalled(char* output, int size);
/* Versions are texts of the form d.dd.dd; 1 when a is at least b. 0 for a malformed text. */
int PK_CALL IsVersionOK(const char* a, const char* b, int unused);
/* versionOut is written whenever the "Version" value can be read. */
int PK_CALL IsVarnelInstalled(char* appPath, char* versionOut, int size, int use64BitView);
int PK_CALL IsVarnelDatabasePathSet(char* output, int size);

/* ---- Firewall ---- */

/* Puts the program on the current firewall profile's list of authorized applications unless it
 * is there and enabled. 1 when it is authorized at the end, else 0. */
int PK_CALL FirewallAddApplication(const char* programPath, const char* name);

#ifdef __cplusplus
}
#endif

#endif
