#include "GcErrorText.h"

#include "ClSerialApi.h"
#include "KvCLProtocol.h"

namespace {

struct GcStatusText {
    int32_t status;
    const char* text;
};

const GcStatusText kTexts[] = {
    {CL_ERR_NO_ERR, "no error"},
    {CL_ERR_BUFFER_TOO_SMALL, "the buffer is too small; the size says how many bytes are needed"},
    {CL_ERR_TIMEOUT, "the serial port timed out"},
    {CL_ERR_INVALID_DEVICEID, "the device ID or template names no Torvik camera"},
    {CL_ERR_INVALID_COOKIE, "no connection with this cookie (never made, or disconnected)"},
    {CL_ERR_INVALID_PTR, "a pointer argument is null"},
    {CL_ERR_PARAM_NOT_SUPPORTED, "the parameter is not supported, or its value is not one the port supports"},
    {CLP_ERR_NO_CAMERA, "no camera answered on the port"},
    {CLP_ERR_WRONG_SIGNATURE, "the port answered, but not with a Torvik camera's information block"},
    {CLP_ERR_SHORT_REPLY, "the camera's information block came cut short"},
    {CLP_ERR_INVALID_ADDRESS, "the address and size are not one register of the camera's register map"},
    {CLP_ERR_READ_ONLY, "the register is read-only"},
    {CLP_ERR_VALUE_REFUSED, "the value is outside the feature's range; nothing was sent to the camera"},
    {CLP_ERR_NOT_AVAILABLE, "the feature has no value with the present settings"},
    {CLP_ERR_TOO_MANY_CONNECTIONS, "every connection of the library is in use"},
    {CLP_ERR_OPEN_FAILED, "the camera answered, but its session could not be set up"},
    {CLP_ERR_LONG_REPLY, "more bytes came than the probe asked for: the port's answer is not a Torvik camera's"},
    {CLP_ERR_SERIAL_FAILED,
     "a read or write of the serial port failed: the camera may not have received the setting, or the value read "
     "is unknown"},
    {CLP_ERR_DRIVER_FAILED, "the camera session failed the call (not a range refusal)"},
};

} // namespace

const char* GcErrorText(int32_t status)
{
    for (const GcStatusText& entry : kTexts)
        if (entry.status == status)
            return entry.text;
    return nullptr;
}
