// Opening a camera brings it into a known state: baud rate, information block, class defaults,
// bias voltages, timing constants, the stored settings, and every setting written to the camera.
// Closing keeps the settings for the next open and releases the port.
#include "CCamera.h"
#include "KvBaudRate.h"
#include "KvCalibrationStore.h"
#include "OsPlatform.h"
#include "KvRegisters.h"
#include "KvSensorClass.h"

#include <cstdlib>
#include <cstring>

namespace {

// Information block fields used at open (offsets in bytes, 16-bit little-endian words).
const size_t kInfoHardwareRevision = 0x0E;
const size_t kInfoBiasArea = 0x18; // 4 columns x 20 words, one column per Gain
const size_t kInfoBiasColumnStride = 0x28;
const size_t kInfoClockFreq10k = 0xB8;
const size_t kInfoRowOverhead = 0xBA;
const size_t kInfoRowClocks = 0xBC;
const size_t kInfoClocksPerTick = 0xC2;
const size_t kInfoClass1Timing = 0xC6; // three words

uint32_t KvInfoWord(const uint8_t* info, size_t offset)
{
    return static_cast<uint32_t>(info[offset] | info[offset + 1] << 8);
}

} // namespace

KvStatus CCamera::OpenSession(const KvCameraDescriptor& descriptor, CCLPort* port)
{
    m_port = port;
    m_desc = descriptor;
    m_serialRef = nullptr;

    if (m_port == nullptr || !m_port->IsBound(m_port->clSerialInit))
        return KV_ERROR_DEVICE;
    hSerRef serialRef = nullptr;
    if (m_port->clSerialInit(m_desc.cameraKey & 0xFF, &serialRef) != CL_ERR_NO_ERR)
        return KV_ERROR_DEVICE;
    if (serialRef == nullptr)
        return KV_ERROR_NOT_FOUND;
    return StartSession(descriptor, port, serialRef);
}

KvStatus CCamera::StartSession(const KvCameraDescriptor& descriptor, CCLPort* port, hSerRef serialRef)
{
    m_port = port;
    m_desc = descriptor;
    m_serialRef = serialRef;

    KvSetPortBaudRate(*m_port, m_serialRef, KvBaudFallback::Open);
    OsSleepMilliseconds(100);
    m_port->ReadInfoBlock(m_serialRef, m_info); // an unreadable block leaves m_info all zero

    ClearParameterArea();
    const KvSensorClassInfo& sensor = KvSensorClass(m_desc.sensorClass);
    m_dacFullScale =
        IsClass1() && KvInfoWord(m_info, kInfoHardwareRevision) > 1 ? sensor.dacFullScaleRevised : sensor.dacFullScale;
    m_exposure = sensor.exposureDefault;
    m_period = sensor.periodDefault;
    m_sensorSetupWord = sensor.sensorSetupWord;

    // The camera's own bias voltages when its block carries any, else the built-in set.
    uint32_t biasSum = 0;
    for (int gain = 0; gain < KV_GAIN_COUNT; ++gain)
        for (int row = 0; row < KV_BIAS_ROWS; ++row)
            biasSum += KvInfoWord(m_info, kInfoBiasArea + kInfoBiasColumnStride * gain + 2 * row);
    const DefaultBiasSet& builtIn = KvDefaultBiasSet(m_desc.sensorClass);
    for (int gain = 0; gain < KV_GAIN_COUNT; ++gain)
        for (int row = 0; row < KV_BIAS_ROWS; ++row)
            m_bias[gain][row] = biasSum != 0
                                    ? KvInfoWord(m_info, kInfoBiasArea + kInfoBiasColumnStride * gain + 2 * row)
                                    : builtIn.value[gain][row].defaultValue;

    m_clockHz = KvInfoWord(m_info, kInfoClockFreq10k) * 10000u;
    m_rowOverhead = KvInfoWord(m_info, kInfoRowOverhead);
    m_rowClocks = KvInfoWord(m_info, kInfoRowClocks);
    m_clocksPerTick = KvInfoWord(m_info, kInfoClocksPerTick);
    if (IsClass1())
        for (int i = 0; i < 3; ++i)
            m_class1Timing[i] = KvInfoWord(m_info, kInfoClass1Timing + 2 * i);

    m_gain = 0;
    m_syncInCfg = 0;
    m_roiMode = 0;
    m_roiY0 = 0;
    m_roiY1 = m_desc.height - 1u;
    std::memset(m_rowMask, 1, sizeof m_rowMask);
    m_controlReg = CTRL_ALWAYS;

    LoadConfiguration();
    ApplyStoredSettings();
    m_exposureTicks = ExposureToTicks(m_exposure);
    m_periodTicks = PeriodToTicks(m_period);

    // Kept as designed: the strobe pulse and the class-2 sensor set-up are sent more than once
    // (strobe, set-up, gain, strobe, set-up, and set-up once more before the timing). The open
    // sequence is kept step for step as the cameras are known to accept it; dropping a repeat
    // would change what a camera receives at open, to save a few register writes.
    PulseStrobe();
    if (!IsClass1())
        SetupClass2Sensor();
    ApplyGain();
    PulseStrobe();
    if (!IsClass1())
        SetupClass2Sensor();
    if (IsClass1())
        WriteClass1Timing();
    else
        SetupClass2Sensor();
    WriteTimingRegisters();
    ApplyRecordMode();
    ApplyExpMode();
    ApplyPixGain();
    ApplySyncIn();
    ApplyTriggerIn();
    ApplyRoiMode();
    if (m_roiMode == 1)
        WriteRowMask();
    else
        WriteRoiRows();

    const KvStatus status = LoadCalibrationLines();
    if (status != KV_SUCCESS) {
        if (m_port->IsBound(m_port->clSerialClose))
            m_port->clSerialClose(m_serialRef);
        m_serialRef = nullptr;
        return status;
    }
    m_desc.isOpen = 1;
    return KV_SUCCESS;
}

void CCamera::ApplyStoredSettings()
{
    // A recording always starts in record mode 1 after an open, and a camera without row-mask
    // support runs on the row range whatever the file says.
    m_recordMode = 1;
    if (!SupportsRowMask())
        m_roiMode = 0;
    // The file is not range-checked: a Gain beyond the four bias columns would select none, so
    // the camera runs, and reports, the default Gain 0 instead.
    if (m_gain >= KV_GAIN_COUNT)
        m_gain = 0;
}

KvStatus CCamera::LoadCalibrationLines()
{
    m_calibEmpty = 1;
    if (!IsClass1())
        return KV_SUCCESS;
    const uint32_t width = m_desc.width;
    for (uint8_t*& line : m_calibLines) {
        line = static_cast<uint8_t*>(std::calloc(width != 0 ? width : 1, 1));
        if (line == nullptr) {
            FreeCalibrationLines();
            return KV_ERROR_NO_MEMORY;
        }
    }
    LoadCalibrationTables(m_desc.cameraNumber, m_calibLines, width);
    for (uint32_t i = 0; i < width; ++i) {
        if (m_calibLines[0][i] != 0) {
            m_calibEmpty = 0;
            break;
        }
    }
    return KV_SUCCESS;
}

KvStatus CCamera::CloseSession()
{
    SaveConfiguration();
    FreeCalibrationLines();
    if (m_serialRef != nullptr && m_port != nullptr && m_port->IsBound(m_port->clSerialClose))
        m_port->clSerialClose(m_serialRef);
    m_serialRef = nullptr;
    m_desc.isOpen = 0;
    return KV_SUCCESS;
}
