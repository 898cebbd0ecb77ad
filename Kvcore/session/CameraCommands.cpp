// The recording commands and the sensor set-up sequences of the open and of Reset.
#include "CCamera.h"
#include "ClProtocol.h"
#include "OsPlatform.h"
#include "KvRegisters.h"

namespace {

// Class-2 sensor table: five 16-bit words for registers 84..93, by firmware generation.
const uint16_t kClass2SensorTable[2][5] = {
    {0x0803, 0x0FFF, 0x0803, 0x0000, 0x0003}, // firmware 10 and older
    {0x0803, 0x08FF, 0x0F81, 0x0000, 0x0001}, // firmware 11 and newer
};

// The sensor of variant 3 takes its own values in registers 84..95.
const uint8_t kVariant3Table[12] = {0, 100, 170, 190, 10, 160, 255, 2, 255, 255, 200, 200};

} // namespace

// KV_SUCCESS means only that the command is known: register writes that fail, or find no port, are
// not reported.
KvStatus CCamera::SendCommand(int32_t command)
{
    switch (command) {
    case KV_CMD_START: {
        // Sends a calibration line still pending for the present Gain, and reloads the DACs if "V
        // ref 3" changed, before recording begins.
        if (IsClass1())
            ApplyGainClass1();
        WriteRegister(REG_RECORD_SETUP, 19);
        WriteRegisterBytes(REG_RECORD_START, 0, 4);
        OsSleepMilliseconds(1);
        // The register takes one less than the parameter: 100 is sent as 99. Zero is kept apart
        // because 0 - 1 would wrap and send 0xFFFFFF in the three bytes; 0 and 1 thus both send 0.
        const uint32_t frames = m_postTriggerFrame == 0 ? 0 : m_postTriggerFrame - 1u;
        WriteRegisterBytes(REG_POST_TRIGGER, frames, 3);
        OsSleepMilliseconds(1);
        WriteControlRegister();
        WriteRegister(REG_STATUS, REC_START);
        // Record mode 0 is triggered right after its start, whatever m_triggerInCfg holds; the
        // other modes get no trigger here.
        if (m_recordMode == 0)
            WriteRegister(REG_STATUS, REC_TRIGGER);
        return KV_SUCCESS;
    }
    case KV_CMD_STOP: WriteRegister(REG_STATUS, REC_STOP); return KV_SUCCESS;
    case KV_CMD_TRIGGER:
        if (m_triggerInCfg != 3) // 3: the trigger input alone triggers
            WriteRegister(REG_STATUS, REC_TRIGGER);
        return KV_SUCCESS;
    case KV_CMD_RESET:
        // The strobe comes first, then class 2 gets its sensor tables again. The parameters held
        // in the session are not changed.
        PulseStrobe();
        if (!IsClass1())
            SetupClass2Sensor();
        return KV_SUCCESS;
    default: return KV_ERROR_INVALID_ID;
    }
}

void CCamera::PulseStrobe()
{
    WriteRegister(REG_STROBE, 1);
    OsSleepMilliseconds(1);
    WriteRegister(REG_STROBE, 0);
}

// Only the low byte of each timing word is sent: 0x0123 would arrive as 0x23.
void CCamera::WriteClass1Timing()
{
    WriteRegister(REG_CLASS1_TIMING_A, static_cast<uint8_t>(m_class1Timing[0]));
    WriteRegister(REG_CLASS1_TIMING_B, static_cast<uint8_t>(m_class1Timing[1]));
    WriteRegister(REG_CLASS1_TIMING_C, static_cast<uint8_t>(m_class1Timing[2]));
}

void CCamera::SetupClass2Sensor()
{
    const uint16_t* words = kClass2SensorTable[m_desc.firmwareVersion > 10 ? 1 : 0];
    // Word i fills registers 84 + 2i and 85 + 2i, low byte first, so the fifth word ends at 93.
    for (int i = 0; i < 5; ++i)
        WriteRegisterBytes(static_cast<uint8_t>(REG_SENSOR_TABLE + 2 * i), words[i], 2);
    uint8_t setupWord[4];
    ClPutLe32(m_sensorSetupWord, setupWord);
    if (m_port != nullptr)
        m_port->WriteData(m_serialRef, setupWord, 4);
    // The command follows the four data bytes it refers to; keep this order.
    WriteRegister(REG_COMMAND, CMD_SENSOR_SETUP_WORD);
    // Must stay after the common table: it overwrites registers 84 to 93 just written and adds 94
    // and 95.
    if (m_desc.sensorVariant == 3)
        WriteVariant3Table();
}

void CCamera::WriteVariant3Table()
{
    for (int i = 0; i < 12; ++i)
        WriteRegister(static_cast<uint8_t>(REG_SENSOR_TABLE + i), kVariant3Table[i]);
}
