// Identification items from the session's descriptor copy, the status bit, and the EEPROM.
#include "CCamera.h"
#include "ClProtocol.h"
#include "KvCalibrationStore.h"
#include "KvEepromTransfer.h"

// Both pointers must be non-null. An unknown item still sets *value2 to 0 but leaves *value as the
// caller had it.
KvStatus CCamera::GetCameraInfo(int32_t item, int32_t* value, int32_t* value2) const
{
    *value2 = 0;
    uint32_t v = 0;
    switch (item) {
    case KV_INFO_CAMERA_KEY: v = m_desc.cameraKey; break;
    case KV_INFO_SENSOR_CLASS: v = m_desc.sensorClass; break;
    case KV_INFO_MODEL_CODE: v = m_desc.modelCode; break;
    case KV_INFO_CAMERA_NUMBER: v = m_desc.cameraNumber; break;
    case KV_INFO_CONFIG_CODE: v = m_desc.configCode; break;
    case KV_INFO_GRABBER_TAG: v = m_desc.grabberTag; break;
    case KV_INFO_WIDTH: v = m_desc.width; break;
    case KV_INFO_HEIGHT: v = m_desc.height; break;
    case KV_INFO_FIRMWARE_VERSION: v = m_desc.firmwareVersion; break;
    // Looked up anew at each call, unlike the items copied from the descriptor, so the answer can
    // change during a session.
    case KV_INFO_CALIBRATION_FILE: v = CalibrationFileExists(m_desc.cameraNumber) != 0 ? 1 : 0; break;
    case KV_INFO_ROW_MASK_SUPPORT: v = SupportsRowMask() ? 1 : 0; break;
    case KV_INFO_SENSOR_VARIANT: v = m_desc.sensorVariant; break;
    case KV_INFO_RESERVED: v = 0; break;
    case KV_INFO_REFERENCE_COLUMNS: v = m_desc.sensorVariant == 3 ? KV_REFERENCE_COLUMNS : 0; break;
    case KV_INFO_CLASS1_FLAG: v = m_desc.class1Flag; break;
    default: return KV_ERROR_INVALID_ID;
    }
    *value = static_cast<int32_t>(v);
    return KV_SUCCESS;
}

KvStatus CCamera::GetStatus(int32_t* status)
{
    uint8_t value = 0;
    // Only bit 0 of the register counts: 0x06 gives 0 and 0x07 gives 1. A missing port or a failed
    // read also gives 1, and the method still returns KV_SUCCESS, so callers cannot tell silence
    // from a set bit.
    const bool answered = m_port != nullptr && m_port->ReadRegister(m_serialRef, REG_STATUS, &value) == 0;
    *status = answered ? (value & 1) : 1;
    return KV_SUCCESS;
}

// The length is checked for writes only. A read may pass 0, as the grabber test does with its
// 504-byte buffers, so the caller must provide enough room itself.
KvStatus CCamera::ReadWriteEEPROM(int32_t write, void* block, int32_t length)
{
    if (m_port == nullptr)
        return KV_ERROR_DEVICE;
    if (block == nullptr)
        return KV_ERROR_INVALID_ARG;
    // Only 512 bytes fit the EEPROM image: a longer block is refused before anything is sent.
    if (write != 0 && (length < 0 || length > static_cast<int32_t>(CL_INFO_WIRE_SIZE)))
        return KV_ERROR_INVALID_ARG;
    const int32_t result = KvTransferEeprom(*m_port, m_serialRef, write, static_cast<uint8_t*>(block), length);
    // Every failure of the transfer, whatever its code, comes out as KV_ERROR_DEVICE.
    return result == 0 ? KV_SUCCESS : KV_ERROR_DEVICE;
}
