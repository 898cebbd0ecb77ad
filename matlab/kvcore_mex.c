/*
 * kvcore_mex.c - the one MEX file between MATLAB or GNU Octave and the Kvcore driver.
 *
 *   result = kvcore_mex(command, arguments...)
 *
 * The +kvcore classes are its only callers; they turn names into the driver's numbers and its
 * refusals into messages that name what was asked. This file checks every argument before the
 * driver sees it (a MATLAB double becomes a 32-bit integer only when it is one exactly) and
 * raises every failure status as a MATLAB error with the identifier of its status
 * ("kvcore:InvalidValue", ...).
 *
 * Handles never reach MATLAB. The gateway keeps the driver's handles in a table and gives out
 * object ids, numbers that are never given out twice while the MEX file is loaded: an id of a
 * closed object, an id copied before a delete or a number made up is refused
 * ("kvcore:Closed") instead of reaching the driver as a dangling pointer. While any object is
 * open the MEX file is locked in memory (mexLock), so `clear mex` cannot forget the table; when
 * MATLAB or Octave ends, every object still open is closed, which saves each camera's
 * configuration file.
 *
 * Frames: the driver reads and writes rows one after another. A MATLAB matrix is stored column
 * by column, so a frame whose columns are the sensor's rows (size: row bytes x rows) is already
 * in the driver's layout: the raw matrix is handed to the driver as it is, and the driver writes
 * the corrected frame straight into the returned matrix (width x rows). Only the API that MATLAB
 * and Octave share is used (mex.h, mxGetData), and only fixed-width integer types.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "mex.h"

#include "Kvcore.h"

/* ---- Errors ---- */

static const char* StatusName(KvStatus status)
{
    switch (status) {
    case KV_ERROR_DEVICE: return "DeviceError";
    case KV_ERROR_INVALID_ARG: return "InvalidArg";
    case KV_ERROR_NOT_FOUND: return "NotFound";
    case KV_ERROR_INVALID_HANDLE: return "InvalidHandle";
    case KV_ERROR_INVALID_ID: return "InvalidId";
    case KV_ERROR_INVALID_VALUE: return "InvalidValue";
    case KV_ERROR_NOT_AVAILABLE: return "NotAvailable";
    case KV_ERROR_NO_BUFFER: return "NoBuffer";
    case KV_ERROR_BUFFER_TOO_SMALL: return "BufferTooSmall";
    case KV_ERROR_NO_MEMORY: return "NoMemory";
    default: return "Error"; /* a status of a newer driver: still a failure */
    }
}

static const char* StatusMacro(KvStatus status)
{
    switch (status) {
    case KV_ERROR_DEVICE: return "KV_ERROR_DEVICE";
    case KV_ERROR_INVALID_ARG: return "KV_ERROR_INVALID_ARG";
    case KV_ERROR_NOT_FOUND: return "KV_ERROR_NOT_FOUND";
    case KV_ERROR_INVALID_HANDLE: return "KV_ERROR_INVALID_HANDLE";
    case KV_ERROR_INVALID_ID: return "KV_ERROR_INVALID_ID";
    case KV_ERROR_INVALID_VALUE: return "KV_ERROR_INVALID_VALUE";
    case KV_ERROR_NOT_AVAILABLE: return "KV_ERROR_NOT_AVAILABLE";
    case KV_ERROR_NO_BUFFER: return "KV_ERROR_NO_BUFFER";
    case KV_ERROR_BUFFER_TOO_SMALL: return "KV_ERROR_BUFFER_TOO_SMALL";
    case KV_ERROR_NO_MEMORY: return "KV_ERROR_NO_MEMORY";
    default: return "an unknown status";
    }
}

/* Raises a failure status of a driver function: "kvcore:InvalidValue", "KvSetParameter failed
 * with KV_ERROR_INVALID_VALUE (7)". */
static void Check(KvStatus status, const char* function)
{
    if (status == KV_SUCCESS)
        return;
    char id[64];
    snprintf(id, sizeof id, "kvcore:%s", StatusName(status));
    mexErrMsgIdAndTxt(id, "%s failed with %s (%d)", function, StatusMacro(status), (int)status);
}

/* A mistake in what MATLAB passed, found before any driver call. */
#define BAD_INPUT(...) mexErrMsgIdAndTxt("kvcore:BadInput", __VA_ARGS__)

/* ---- Arguments ---- */

static void NeedArguments(int nrhs, int wanted, const char* command)
{
    if (nrhs != wanted)
        BAD_INPUT("kvcore_mex %s takes %d arguments, not %d", command, wanted - 1, nrhs - 1);
}

/* A real numeric scalar that is a whole number within [low, high], as a double is exact up to
 * 2^53: a value that a C cast would cut or wrap to another number is refused. */
static double WholeNumber(const mxArray* value, double low, double high, const char* what)
{
    if (!mxIsNumeric(value) || mxIsComplex(value) || mxGetNumberOfElements(value) != 1)
        BAD_INPUT("%s must be a real number", what);
    const double number = mxGetScalar(value);
    if (!(number >= low && number <= high) || number != (double)(int64_t)number)
        BAD_INPUT("%s must be a whole number in %.0f..%.0f, not %g", what, low, high, number);
    return number;
}

static uint32_t Unsigned32(const mxArray* value, const char* what)
{
    return (uint32_t)WholeNumber(value, 0.0, 4294967295.0, what);
}

static int32_t Signed32(const mxArray* value, const char* what)
{
    return (int32_t)WholeNumber(value, -2147483648.0, 2147483647.0, what);
}

static mxArray* Scalar(double value)
{
    return mxCreateDoubleScalar(value);
}

/* ---- The table of open objects ---- */

enum ObjectKind { KIND_CAMERA = 1, KIND_CORRECTION = 2 };

typedef struct OpenObject {
    uint64_t id; /* 0: a free entry */
    enum ObjectKind kind;
    void* handle;
    int32_t variant; /* corrections: the sensor variant, which gives the frame's geometry */
    uint32_t rows;   /* cameras: height (the row mask's length) */
} OpenObject;

/* More than any session needs at once; a full table refuses the next open (kvcore:NoMemory). */
#define MAX_OBJECTS 1024
static OpenObject objects[MAX_OBJECTS];
static size_t openCount;
static uint64_t nextId;

static void CloseObject(OpenObject* object)
{
    if (object->kind == KIND_CAMERA)
        KvCloseCamera((KvCameraHandle)object->handle);
    else
        KvImageClose((KvImageHandle)object->handle);
    memset(object, 0, sizeof *object);
    if (--openCount == 0)
        mexUnlock();
}

/* MATLAB or Octave ends, or the unlocked MEX file is cleared: every object still open is
 * closed, so every camera's configuration file is written. */
static void CloseEverything(void)
{
    for (size_t i = 0; i < MAX_OBJECTS && openCount > 0; ++i)
        if (objects[i].id != 0)
            CloseObject(&objects[i]);
}

static OpenObject* FreeEntry(void)
{
    for (size_t i = 0; i < MAX_OBJECTS; ++i)
        if (objects[i].id == 0)
            return &objects[i];
    mexErrMsgIdAndTxt("kvcore:NoMemory", "%d camera and correction objects are open: delete some first", MAX_OBJECTS);
    return NULL;
}

/* Records an object the driver opened and returns its id to MATLAB. */
static mxArray* Register(OpenObject* entry, enum ObjectKind kind, void* handle)
{
    if (nextId == 0) {
        /* Ids of an earlier load of this MEX file (kept by a user past `clear mex`) must not
         * name objects of this one: start far from where that load started. */
        nextId = ((uint64_t)time(NULL) & 0xFFFFFFu) << 24 | 1u;
        mexAtExit(CloseEverything);
    }
    /* The id's matrix first: once the entry is filled in, nothing may fail before MATLAB has it. */
    mxArray* id = mxCreateNumericMatrix(1, 1, mxUINT64_CLASS, mxREAL);
    entry->id = nextId++;
    entry->kind = kind;
    entry->handle = handle;
    if (openCount++ == 0)
        mexLock();
    *(uint64_t*)mxGetData(id) = entry->id;
    return id;
}

/* The open object an id names, of the kind wanted. */
static OpenObject* Lookup(const mxArray* value, enum ObjectKind kind)
{
    const char* what = kind == KIND_CAMERA ? "camera" : "correction object";
    if (!mxIsUint64(value) || mxIsComplex(value) || mxGetNumberOfElements(value) != 1)
        BAD_INPUT("the %s id must be a uint64 scalar from kvcore", what);
    const uint64_t id = *(const uint64_t*)mxGetData(value);
    for (size_t i = 0; id != 0 && i < MAX_OBJECTS; ++i)
        if (objects[i].id == id && objects[i].kind == kind)
            return &objects[i];
    mexErrMsgIdAndTxt("kvcore:Closed", "the %s is closed (deleted); open a new one", what);
    return NULL;
}

/* ---- Driver ---- */

static void Version(mxArray** out)
{
    uint16_t major = 0, minor = 0;
    Check(KvGetVersion(&major, &minor), "KvGetVersion");
    out[0] = mxCreateDoubleMatrix(1, 2, mxREAL);
    double* numbers = (double*)mxGetData(out[0]);
    numbers[0] = major;
    numbers[1] = minor;
}

static const char* const DESCRIPTOR_FIELDS[] = {
    "key",   "sensorClass", "sensorVariant",   "modelCode",  "cameraNumber",   "configCode",       "grabberTag",
    "width", "height",      "firmwareVersion", "class1Flag", "portIdentifier", "referenceColumns",
};
#define DESCRIPTOR_FIELD_COUNT ((int)(sizeof DESCRIPTOR_FIELDS / sizeof DESCRIPTOR_FIELDS[0]))

/* kvcore_mex('discover', folder): every camera, as a struct array (1 x N). An empty folder
 * ('' or []) is the machine's Camera Link serial directory. */
static void Discover(const mxArray* folderArgument, mxArray** out)
{
    char* folder = NULL;
    if (!mxIsEmpty(folderArgument)) {
        if (!mxIsChar(folderArgument) || mxGetM(folderArgument) != 1)
            BAD_INPUT("the folder must be a character vector");
        folder = mxArrayToString(folderArgument);
        if (folder == NULL || strlen(folder) != mxGetN(folderArgument))
            BAD_INPUT("the folder must be text without NUL characters");
    }
    /* The driver copies at most the room it is given and says how many: a full array may mean
     * more cameras, so discovery runs again with twice the room (it starts over each time). */
    uint32_t room = 256, count = 0;
    KvCameraDescriptor* found = NULL;
    for (;;) {
        found = mxCalloc(room, sizeof *found);
        count = room;
        Check(KvEnumCameras(folder, found, &count), "KvEnumCameras");
        if (count < room)
            break;
        mxFree(found);
        room *= 2;
    }
    out[0] = mxCreateStructMatrix(1, count, DESCRIPTOR_FIELD_COUNT, (const char**)DESCRIPTOR_FIELDS);
    for (uint32_t i = 0; i < count; ++i) {
        const KvCameraDescriptor* d = &found[i];
        const uint32_t numbers[] = {d->cameraKey,    d->sensorClass,     d->sensorVariant, d->modelCode,
                                    d->cameraNumber, d->configCode,      d->grabberTag,    d->width,
                                    d->height,       d->firmwareVersion, d->class1Flag};
        for (int f = 0; f < (int)(sizeof numbers / sizeof numbers[0]); ++f)
            mxSetFieldByNumber(out[0], i, f, Scalar(numbers[f]));
        char port[sizeof d->portIdentifier + 1];
        memcpy(port, d->portIdentifier, sizeof d->portIdentifier);
        port[sizeof d->portIdentifier] = '\0'; /* the driver terminates it; a copy bounds it anyway */
        mxSetFieldByNumber(out[0], i, 11, mxCreateString(port));
        mxSetFieldByNumber(out[0], i, 12, Scalar(d->sensorVariant == 3 ? KV_REFERENCE_COLUMNS : 0));
    }
    mxFree(found);
    if (folder != NULL)
        mxFree(folder);
}

/* ---- Cameras ---- */

static void OpenCamera(const mxArray* key, mxArray** out)
{
    OpenObject* entry = FreeEntry();
    KvCameraHandle camera = NULL;
    Check(KvOpenCamera(Unsigned32(key, "the camera key"), &camera), "KvOpenCamera");
    int32_t height = 0, unused = 0;
    const KvStatus status = KvGetCameraInfo(camera, KV_INFO_HEIGHT, &height, &unused);
    if (status != KV_SUCCESS) {
        KvCloseCamera(camera);
        Check(status, "KvGetCameraInfo");
    }
    entry->rows = (uint32_t)height;
    out[0] = Register(entry, KIND_CAMERA, camera);
}

static KvCameraHandle CameraOf(const mxArray* id)
{
    return (KvCameraHandle)Lookup(id, KIND_CAMERA)->handle;
}

static void Info(const mxArray* id, const mxArray* item, mxArray** out)
{
    KvCameraHandle camera = CameraOf(id);
    int32_t value = 0, value2 = 0;
    Check(KvGetCameraInfo(camera, Signed32(item, "the information item"), &value, &value2), "KvGetCameraInfo");
    out[0] = Scalar(value);
}

static void Range(const mxArray* id, const mxArray* parameter, mxArray** out)
{
    KvCameraHandle camera = CameraOf(id);
    uint32_t minimum = 0, maximum = 0;
    Check(KvGetParameterAttribute(camera, Unsigned32(parameter, "the parameter"), &minimum, &maximum),
          "KvGetParameterAttribute");
    out[0] = mxCreateDoubleMatrix(1, 2, mxREAL);
    ((double*)mxGetData(out[0]))[0] = minimum;
    ((double*)mxGetData(out[0]))[1] = maximum;
}

static uint32_t ScalarParameter(const mxArray* parameter)
{
    const uint32_t number = Unsigned32(parameter, "the parameter");
    /* The row mask is height bytes, not one number: it has commands of its own. */
    if (number == KV_PARAM_ROW_MASK)
        BAD_INPUT("the row mask is read with 'getmask' and set with 'setmask'");
    return number;
}

static void Get(const mxArray* id, const mxArray* parameter, mxArray** out)
{
    KvCameraHandle camera = CameraOf(id);
    uint32_t value = 0;
    Check(KvGetParameter(camera, ScalarParameter(parameter), &value, NULL), "KvGetParameter");
    out[0] = Scalar(value);
}

static void Set(const mxArray* id, const mxArray* parameter, const mxArray* value)
{
    KvCameraHandle camera = CameraOf(id);
    const uint32_t number = ScalarParameter(parameter);
    Check(KvSetParameter(camera, (int32_t)number, Unsigned32(value, "the value"), 0), "KvSetParameter");
}

/* The row mask as a logical column of height rows. */
static void GetMask(const mxArray* id, mxArray** out)
{
    OpenObject* object = Lookup(id, KIND_CAMERA);
    out[0] = mxCreateLogicalMatrix(object->rows, 1);
    /* mxLogical is one byte in MATLAB and Octave: the driver writes its 0/1 bytes straight in. */
    Check(KvGetParameter((KvCameraHandle)object->handle, KV_PARAM_ROW_MASK, mxGetData(out[0]), NULL), "KvGetParameter");
}

/* Sets the row mask from a vector of height logicals or numbers (non-zero selects the row). */
static void SetMask(const mxArray* id, const mxArray* rows)
{
    OpenObject* object = Lookup(id, KIND_CAMERA);
    if ((!mxIsLogical(rows) && !mxIsNumeric(rows)) || mxIsComplex(rows))
        BAD_INPUT("the row mask takes logicals or real numbers");
    if (mxGetNumberOfDimensions(rows) != 2 || (mxGetM(rows) != 1 && mxGetN(rows) != 1) ||
        mxGetNumberOfElements(rows) != object->rows)
        BAD_INPUT("the row mask is a vector of %u entries (one per row), not %u x %u", (unsigned)object->rows,
                  (unsigned)mxGetM(rows), (unsigned)mxGetN(rows));
    uint8_t* mask = mxMalloc(object->rows);
    if (mxIsDouble(rows)) {
        const double* values = (const double*)mxGetData(rows);
        for (uint32_t i = 0; i < object->rows; ++i)
            mask[i] = values[i] != 0.0;
    } else {
        /* Any other class: one element is non-zero when any of its bytes is. */
        const size_t size = mxGetElementSize(rows);
        const uint8_t* bytes = mxGetData(rows);
        for (uint32_t i = 0; i < object->rows; ++i) {
            uint8_t any = 0;
            for (size_t b = 0; b < size; ++b)
                any |= bytes[i * size + b];
            mask[i] = any != 0;
        }
    }
    const uintptr_t address = (uintptr_t)mask;
    Check(KvSetParameter((KvCameraHandle)object->handle, KV_PARAM_ROW_MASK, (uint32_t)address,
                         (uint32_t)((uint64_t)address >> 32)),
          "KvSetParameter");
    mxFree(mask);
}

static void Command(const mxArray* id, const mxArray* command)
{
    KvCameraHandle camera = CameraOf(id);
    Check(KvSendCommand(camera, Signed32(command, "the command")), "KvSendCommand");
}

static void Status(const mxArray* id, mxArray** out)
{
    int32_t status = 0;
    Check(KvGetStatus(CameraOf(id), &status), "KvGetStatus");
    out[0] = Scalar(status);
}

/* The information block as the camera reads it back: a uint8 column of 504 bytes. */
#define EEPROM_BLOCK_SIZE 512
#define EEPROM_READ_SIZE 504
static void ReadEeprom(const mxArray* id, mxArray** out)
{
    KvCameraHandle camera = CameraOf(id);
    uint8_t block[EEPROM_BLOCK_SIZE] = {0};
    Check(KvReadWriteEEPROM(camera, 0, block, EEPROM_BLOCK_SIZE), "KvReadWriteEEPROM");
    out[0] = mxCreateNumericMatrix(EEPROM_READ_SIZE, 1, mxUINT8_CLASS, mxREAL);
    memcpy(mxGetData(out[0]), block, EEPROM_READ_SIZE);
}

/* ---- Corrections ---- */

static void SensorOf(int32_t variant, uint32_t* width, uint32_t* height, uint32_t* reference)
{
    *width = variant == 1 ? 1280 : variant == 3 ? 2288 : 2320;
    *height = variant == 1 ? 1024 : 1728;
    *reference = variant == 3 ? KV_REFERENCE_COLUMNS : 0;
}

static void OpenCorrection(const mxArray* number, const mxArray* variantArgument, mxArray** out)
{
    OpenObject* entry = FreeEntry();
    const uint32_t camera = Unsigned32(number, "the camera number");
    const int32_t variant = Signed32(variantArgument, "the sensor variant");
    if (variant < 1 || variant > 3)
        BAD_INPUT("the sensor variant is 1, 2 or 3, not %d", (int)variant);
    KvImageHandle image = NULL;
    Check(KvImageOpen(camera, variant, &image), "KvImageOpen");
    entry->variant = variant;
    out[0] = Register(entry, KIND_CORRECTION, image);
}

/* Whether a matrix is a real 2-D uint8 matrix of rows x columns. */
static int IsFrame(const mxArray* frame, size_t rows, size_t columns)
{
    return mxIsUint8(frame) && !mxIsComplex(frame) && mxGetNumberOfDimensions(frame) == 2 && mxGetM(frame) == rows &&
           mxGetN(frame) == columns;
}

/* kvcore_mex('correct', id, raw, flags, offsetIndex, gainIndex, repairRow, left, top, width,
 * height, lowerRowsOffset): the corrected window, width x height (one column per sensor row).
 * raw is (reference columns + width) x height: its columns are the window's raw rows. */
static void Correct(const mxArray** in, mxArray** out)
{
    OpenObject* object = Lookup(in[1], KIND_CORRECTION);
    const uint32_t flags = Unsigned32(in[3], "the flags");
    const uint32_t offsetIndex = Unsigned32(in[4], "the offset index");
    const uint32_t gainIndex = Unsigned32(in[5], "the gain index");
    const uint32_t repairRow = Unsigned32(in[6], "the repair row");
    const uint32_t left = Unsigned32(in[7], "the window's left");
    const uint32_t top = Unsigned32(in[8], "the window's top");
    const uint32_t width = Unsigned32(in[9], "the window's width");
    const uint32_t height = Unsigned32(in[10], "the window's height");
    const int32_t lowerRowsOffset = Signed32(in[11], "the lower rows' offset");
    uint32_t sensorWidth, sensorHeight, reference;
    SensorOf(object->variant, &sensorWidth, &sensorHeight, &reference);
    /* Within the sensor, so that the sizes below cannot overflow; the driver checks the window
     * against the sensor itself as well (kvcore:InvalidArg, nothing written). */
    if (width > sensorWidth || height > sensorHeight)
        Check(KV_ERROR_INVALID_ARG, "KvImageCorrectData");
    const mxArray* raw = in[2];
    if (!IsFrame(raw, (size_t)reference + width, height))
        BAD_INPUT("the raw frame must be a uint8 matrix of %u x %u (reference columns and pixels of a row, by "
                  "rows), not %s %u x %u",
                  (unsigned)(reference + width), (unsigned)height, mxGetClassName(raw), (unsigned)mxGetM(raw),
                  (unsigned)mxGetN(raw));
    /* Every pixel is written by a successful correction: no need to clear the matrix first. */
    out[0] = mxCreateUninitNumericMatrix(width, height, mxUINT8_CLASS, mxREAL);
    const KvStatus status =
        KvImageCorrectData((KvImageHandle)object->handle, mxGetData(raw), mxGetData(out[0]), offsetIndex, gainIndex,
                           repairRow, left, top, width, height, flags, lowerRowsOffset);
    if (status != KV_SUCCESS) {
        mxDestroyArray(out[0]);
        out[0] = NULL;
        Check(status, "KvImageCorrectData");
    }
}

/* kvcore_mex('map', id, kind, index): the offset map (kind 1, uint8) or gain map (kind 2,
 * uint16) of item index, width x height (one column per sensor row). */
static void Map(const mxArray* id, const mxArray* kindArgument, const mxArray* index, mxArray** out)
{
    OpenObject* object = Lookup(id, KIND_CORRECTION);
    const uint32_t kind = Unsigned32(kindArgument, "the map kind");
    if (kind != KV_CORRECT_OFFSET && kind != KV_CORRECT_GAIN)
        BAD_INPUT("the map kind is 1 (offset) or 2 (gain), not %u", (unsigned)kind);
    const uint32_t item = Unsigned32(index, "the map index");
    uint32_t width, height, reference;
    SensorOf(object->variant, &width, &height, &reference);
    const mxClassID type = kind == KV_CORRECT_OFFSET ? mxUINT8_CLASS : mxUINT16_CLASS;
    out[0] = mxCreateNumericMatrix(width, height, type, mxREAL);
    const size_t bytes = (size_t)width * height * mxGetElementSize(out[0]);
    const KvStatus status =
        KvImageGetCorrectionBuffer((KvImageHandle)object->handle, item, kind, mxGetData(out[0]), (uint32_t)bytes);
    if (status != KV_SUCCESS) {
        mxDestroyArray(out[0]);
        out[0] = NULL;
        Check(status, "KvImageGetCorrectionBuffer");
    }
}

static void Close(const mxArray* id, enum ObjectKind kind)
{
    CloseObject(Lookup(id, kind));
}

/* ---- Entry ---- */

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    (void)nlhs;
    if (nrhs < 1 || !mxIsChar(prhs[0]))
        BAD_INPUT("kvcore_mex takes a command name first; use the kvcore package's classes");
    char command[32];
    if (mxGetString(prhs[0], command, sizeof command) != 0)
        BAD_INPUT("unknown kvcore_mex command");

    if (strcmp(command, "version") == 0) {
        NeedArguments(nrhs, 1, command);
        Version(plhs);
    } else if (strcmp(command, "discover") == 0) {
        NeedArguments(nrhs, 2, command);
        Discover(prhs[1], plhs);
    } else if (strcmp(command, "getbaud") == 0) {
        NeedArguments(nrhs, 1, command);
        int32_t code = 0;
        Check(KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE, &code), "KvGetSystemParameter");
        plhs[0] = Scalar(code);
    } else if (strcmp(command, "setbaud") == 0) {
        NeedArguments(nrhs, 2, command);
        Check(KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, Signed32(prhs[1], "the baud-rate code")),
              "KvSetSystemParameter");
    } else if (strcmp(command, "open") == 0) {
        NeedArguments(nrhs, 2, command);
        OpenCamera(prhs[1], plhs);
    } else if (strcmp(command, "close") == 0) {
        NeedArguments(nrhs, 2, command);
        Close(prhs[1], KIND_CAMERA);
    } else if (strcmp(command, "info") == 0) {
        NeedArguments(nrhs, 3, command);
        Info(prhs[1], prhs[2], plhs);
    } else if (strcmp(command, "range") == 0) {
        NeedArguments(nrhs, 3, command);
        Range(prhs[1], prhs[2], plhs);
    } else if (strcmp(command, "get") == 0) {
        NeedArguments(nrhs, 3, command);
        Get(prhs[1], prhs[2], plhs);
    } else if (strcmp(command, "set") == 0) {
        NeedArguments(nrhs, 4, command);
        Set(prhs[1], prhs[2], prhs[3]);
    } else if (strcmp(command, "getmask") == 0) {
        NeedArguments(nrhs, 2, command);
        GetMask(prhs[1], plhs);
    } else if (strcmp(command, "setmask") == 0) {
        NeedArguments(nrhs, 3, command);
        SetMask(prhs[1], prhs[2]);
    } else if (strcmp(command, "command") == 0) {
        NeedArguments(nrhs, 3, command);
        Command(prhs[1], prhs[2]);
    } else if (strcmp(command, "status") == 0) {
        NeedArguments(nrhs, 2, command);
        Status(prhs[1], plhs);
    } else if (strcmp(command, "eeprom") == 0) {
        NeedArguments(nrhs, 2, command);
        ReadEeprom(prhs[1], plhs);
    } else if (strcmp(command, "imageopen") == 0) {
        NeedArguments(nrhs, 3, command);
        OpenCorrection(prhs[1], prhs[2], plhs);
    } else if (strcmp(command, "imageclose") == 0) {
        NeedArguments(nrhs, 2, command);
        Close(prhs[1], KIND_CORRECTION);
    } else if (strcmp(command, "correct") == 0) {
        NeedArguments(nrhs, 12, command);
        Correct(prhs, plhs);
    } else if (strcmp(command, "map") == 0) {
        NeedArguments(nrhs, 4, command);
        Map(prhs[1], prhs[2], prhs[3], plhs);
    } else {
        BAD_INPUT("unknown kvcore_mex command '%s'", command);
    }
}
