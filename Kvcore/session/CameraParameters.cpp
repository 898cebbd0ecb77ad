// The sixteen acquisition parameters: ranges as they stand at the moment of the call, reads,
// range-checked sets, the tick conversions and the register writes that carry each setting.
#include "CCamera.h"
#include "KvRegisters.h"
#include "KvSensorClass.h"

#include <cstring>

uint32_t CCamera::ExposureToTicks(uint32_t microseconds) const
{
    return KvMicrosecondsToTicks(microseconds, TimingConstants());
}

uint32_t CCamera::PeriodToTicks(uint32_t microseconds) const
{
    // An unknown tick length gives a period of 0 ticks before the unsigned subtraction below,
    // where an overhead taken off a zero conversion would wrap to nearly 2^32.
    if (!KvTickLengthKnown(TimingConstants()))
        return 0;
    return KvMicrosecondsToTicks(microseconds, TimingConstants()) -
           KvPeriodOverheadTicks(m_desc.sensorClass, m_desc.sensorVariant, m_desc.firmwareVersion);
}

uint32_t CCamera::MinimumPeriod() const
{
    return KvMinimumPeriodUs(ActiveRows(), m_expMode == 1, TimingConstants());
}

uint32_t CCamera::ActiveRows() const
{
    // In row-mask mode the rows counted are the non-zero mask bytes, wherever they lie; otherwise
    // both ends of the range belong to it, so rows 100 to 299 make 200.
    if (m_roiMode == 1) {
        uint32_t count = 0;
        for (uint32_t row = 0; row < RowCount(); ++row)
            count += m_rowMask[row] != 0;
        return count;
    }
    return m_roiY1 - m_roiY0 + 1u;
}

uint32_t CCamera::ReadoutTicks() const
{
    return KvReadoutTicks(ActiveRows(), TimingConstants());
}

uint32_t CCamera::IsOverlapped() const
{
    // The limit itself counts as overlapped: readout 600 plus exposure 400 against a period of
    // 1000 gives 1, while ComputeOverlapRow has no row to report for the same numbers.
    return ReadoutTicks() + m_exposureTicks >= m_periodTicks ? 1 : 0;
}

bool CCamera::SupportsRowMask() const
{
    return m_desc.firmwareVersion >= KvSensorClass(m_desc.sensorClass).rowMaskFirmware;
}

// The overlap row exists on sensor class 2 alone, and then only while exposure and readout
// together exceed the period. The output is set to 0 ahead of these checks, because GetParameter
// hands it to its caller even when the status is an error.
KvStatus CCamera::ComputeOverlapRow(uint32_t* value) const
{
    *value = 0;
    if (m_desc.sensorClass != 2)
        return KV_ERROR_NOT_AVAILABLE;
    const uint32_t readout = ReadoutTicks();
    if (m_exposureTicks + readout <= m_periodTicks)
        return KV_ERROR_NOT_AVAILABLE;
    uint32_t row =
        static_cast<uint32_t>(KvOverlapRowRaw(m_periodTicks, m_exposureTicks, ActiveRows(), readout, m_rowOverhead));
    if (m_desc.firmwareVersion > 10 && m_desc.sensorVariant != 3)
        row += 1;
    *value = row;
    return KV_SUCCESS;
}

KvStatus CCamera::GetParameterAttribute(uint32_t parameter, uint32_t* minimum, uint32_t* maximum) const
{
    const KvSensorClassInfo& sensor = KvSensorClass(m_desc.sensorClass);
    const uint32_t height = m_desc.height;
    uint32_t lo = 0, hi = 0;
    switch (parameter) {
    case KV_PARAM_EXPOSURE:
        lo = 1;
        // Exposure has to stay below the current period: a period of 5000 allows 1 to 4999. A
        // caller that wants a longer exposure must therefore raise the period first.
        hi = m_period - 1u;
        break;
    case KV_PARAM_PERIOD:
        lo = MinimumPeriod();
        hi = sensor.periodMaximum;
        break;
    case KV_PARAM_GAIN: hi = 3; break;
    case KV_PARAM_RECORD_MODE: hi = 1; break;
    case KV_PARAM_SYNC_IN_CFG: hi = 4; break;
    case KV_PARAM_ROI_Y0: hi = height - 9u; break;
    case KV_PARAM_ROI_Y1:
        lo = 7;
        hi = height - 1u;
        break;
    case KV_PARAM_ROI_MODE:
    // Without row-mask support the range shrinks to 0..0, which makes SetParameter refuse ROI mode
    // 1.
    case KV_PARAM_ROW_MASK: hi = SupportsRowMask() ? 1 : 0; break;
    case KV_PARAM_EXP_MODE: hi = 1; break;
    case KV_PARAM_PIX_GAIN: hi = 2; break;
    case KV_PARAM_OVERLAP_ROW: hi = height - 1u; break;
    case KV_PARAM_MODE_INDEX: hi = sensor.modeIndexMaximum; break;
    case KV_PARAM_MODE_GROUP: hi = sensor.modeGroupMaximum; break;
    case KV_PARAM_TRIGGER_IN_CFG: hi = 3; break;
    case KV_PARAM_POST_TRIGGER_FRAME: hi = UINT32_MAX; break; // any frame count
    default: return KV_ERROR_INVALID_ID;
    }
    *minimum = lo;
    *maximum = hi;
    return KV_SUCCESS;
}

// The value buffer needs RowCount() bytes for the row mask and four for the other ids. An unknown
// id leaves it untouched, though extra is zeroed by then if given.
KvStatus CCamera::GetParameter(uint32_t parameter, void* value, uint32_t* extra) const
{
    if (extra != nullptr)
        *extra = 0;
    uint32_t v = 0;
    switch (parameter) {
    case KV_PARAM_EXPOSURE: v = m_exposure; break;
    case KV_PARAM_PERIOD: v = m_period; break;
    case KV_PARAM_GAIN: v = m_gain; break;
    case KV_PARAM_RECORD_MODE: v = m_recordMode; break;
    case KV_PARAM_SYNC_IN_CFG: v = m_syncInCfg; break;
    case KV_PARAM_ROI_Y0: v = m_roiY0; break;
    case KV_PARAM_ROI_Y1: v = m_roiY1; break;
    case KV_PARAM_ROI_MODE: v = m_roiMode; break;
    case KV_PARAM_ROW_MASK: std::memcpy(value, m_rowMask, RowCount()); return KV_SUCCESS;
    case KV_PARAM_EXP_MODE: v = m_expMode; break;
    case KV_PARAM_PIX_GAIN: v = m_pixGain; break;
    case KV_PARAM_OVERLAP_ROW: {
        const KvStatus status = ComputeOverlapRow(&v);
        std::memcpy(value, &v, sizeof v);
        return status;
    }
    // Class 1 puts the overlap flag in bit 0 and Gain above it, so Gain 3 while overlapped gives
    // 7. The other classes combine Gain with m_pixGain, where Gain 1 and m_pixGain 2 give 9.
    case KV_PARAM_MODE_INDEX: v = IsClass1() ? IsOverlapped() + 2u * m_gain : m_gain + 4u * m_pixGain; break;
    case KV_PARAM_MODE_GROUP: v = IsClass1() ? IsOverlapped() : m_gain; break;
    case KV_PARAM_TRIGGER_IN_CFG: v = m_triggerInCfg; break;
    case KV_PARAM_POST_TRIGGER_FRAME: v = m_postTriggerFrame; break;
    default: return KV_ERROR_INVALID_ID;
    }
    std::memcpy(value, &v, sizeof v);
    return KV_SUCCESS;
}

KvStatus CCamera::SetParameter(int32_t parameter, uint32_t value, uint32_t valueHigh)
{
    // Every id but the row mask is range-checked first, the read-only ones included; an id
    // outside the table has the range 0..0.
    if (parameter != KV_PARAM_ROW_MASK) {
        uint32_t lo = 0, hi = 0;
        if (parameter >= 0 && parameter < KV_PARAM_COUNT)
            GetParameterAttribute(static_cast<uint32_t>(parameter), &lo, &hi);
        // An unknown id with value 0 passes this test and ends as KV_ERROR_INVALID_ID in the
        // switch below; with another value it already fails here with KV_ERROR_INVALID_VALUE.
        if (value < lo || value > hi)
            return KV_ERROR_INVALID_VALUE;
    }
    switch (parameter) {
    case KV_PARAM_EXPOSURE:
    case KV_PARAM_PERIOD:
        if (parameter == KV_PARAM_EXPOSURE) {
            m_exposure = value;
            m_exposureTicks = ExposureToTicks(value);
        } else {
            m_period = value;
            m_periodTicks = PeriodToTicks(value);
        }
        // The tick field has to be converted before this call, as the register words are computed
        // from the tick fields and not from the microseconds.
        WriteTimingRegisters();
        // On class 1 the gain is applied again after a timing change; new ticks can flip
        // IsOverlapped, which together with Gain forms the mode index of that class.
        if (IsClass1())
            ApplyGainClass1();
        break;
    case KV_PARAM_GAIN:
        m_gain = value;
        ApplyGain();
        break;
    case KV_PARAM_RECORD_MODE:
        m_recordMode = value;
        ApplyRecordMode();
        break;
    case KV_PARAM_SYNC_IN_CFG:
        m_syncInCfg = value;
        ApplySyncIn();
        break;
    case KV_PARAM_ROI_Y0:
        m_roiY0 = value;
        WriteRoiRows();
        break;
    case KV_PARAM_ROI_Y1:
        m_roiY1 = value;
        WriteRoiRows();
        break;
    case KV_PARAM_ROI_MODE:
        m_roiMode = value;
        ApplyRoiMode();
        break;
    case KV_PARAM_ROW_MASK: {
        // The 64-bit address of the caller's mask arrives as two 32-bit halves.
        const uintptr_t address = static_cast<uintptr_t>((static_cast<uint64_t>(valueHigh) << 32) | value);
        if (address == 0)
            return KV_ERROR_INVALID_ARG;
        std::memcpy(m_rowMask, reinterpret_cast<const void*>(address), RowCount());
        WriteRowMask();
        break;
    }
    case KV_PARAM_EXP_MODE:
        m_expMode = value;
        ApplyExpMode();
        break;
    case KV_PARAM_PIX_GAIN:
        m_pixGain = value;
        ApplyPixGain();
        break;
    case KV_PARAM_TRIGGER_IN_CFG:
        m_triggerInCfg = value;
        ApplyTriggerIn();
        break;
    case KV_PARAM_POST_TRIGGER_FRAME: m_postTriggerFrame = value; break;
    default: return KV_ERROR_INVALID_ID; // the read-only ids and unknown ids
    }
    return KV_SUCCESS;
}

void CCamera::WriteTimingRegisters()
{
    KvTimingInputs in;
    in.periodTicks = m_periodTicks;
    in.exposureTicks = m_exposureTicks;
    in.readoutTicks = ReadoutTicks();
    in.activeRows = ActiveRows();
    in.rowClocks = m_rowClocks;
    in.expModeOne = m_expMode == 1;
    in.class1 = IsClass1();
    const KvTimingWords words = KvComputeTimingWords(in);
    WriteRegisterBytes(REG_IDLE_TICKS, words.idle, 4);
    WriteRegisterBytes(REG_PERIOD_TICKS, words.count, 4);
    if (m_desc.firmwareVersion >= 18)
        WriteRegisterBytes(REG_ROW_GAP, static_cast<uint32_t>(words.gap), 3);
}

void CCamera::WriteControlRegister()
{
    // m_controlReg holds the bits of several settings at once. The Apply methods change their own
    // bits in it and send the whole byte, so the other settings stay as they were without a read
    // from the camera.
    WriteRegister(REG_CONTROL, static_cast<uint8_t>(m_controlReg));
}

void CCamera::ApplyRecordMode()
{
    m_controlReg = m_recordMode != 0 ? m_controlReg | CTRL_RECORD : m_controlReg & ~CTRL_RECORD;
    WriteControlRegister();
}

void CCamera::ApplyExpMode()
{
    m_controlReg = m_expMode == 1 ? m_controlReg | CTRL_EXP_MODE : m_controlReg & ~CTRL_EXP_MODE;
    WriteControlRegister();
}

void CCamera::ApplyRoiMode()
{
    m_controlReg = m_roiMode == 1 ? m_controlReg | CTRL_ROW_MASK : m_controlReg & ~CTRL_ROW_MASK;
    WriteControlRegister();
}

void CCamera::ApplySyncIn()
{
    // Setting 0 clears only CTRL_SYNC_ON and leaves the edge and level bits as they were. Settings
    // 1 and 2 clear CTRL_SYNC_EDGE, 3 and 4 set it; 2 and 4 set CTRL_SYNC_LEVEL, 1 and 3 clear it.
    if (m_syncInCfg == 0) {
        m_controlReg &= ~CTRL_SYNC_ON;
    } else {
        m_controlReg |= CTRL_SYNC_ON;
        if (m_syncInCfg == 1 || m_syncInCfg == 2)
            m_controlReg &= ~CTRL_SYNC_EDGE;
        else
            m_controlReg |= CTRL_SYNC_EDGE;
        if (m_syncInCfg == 2 || m_syncInCfg == 4)
            m_controlReg |= CTRL_SYNC_LEVEL;
        else
            m_controlReg &= ~CTRL_SYNC_LEVEL;
    }
    WriteControlRegister();
}

void CCamera::ApplyPixGain()
{
    // The register counts the other way round: settings 0, 1 and 2 are sent as 2, 1 and 0.
    WriteRegister(REG_PIX_GAIN, static_cast<uint8_t>(2u - m_pixGain));
}

void CCamera::ApplyTriggerIn()
{
    // Setting 3 matches neither branch and is sent as 0; setting 0 is sent as 1, and settings 1
    // and 2 share code 5.
    uint8_t code = 0;
    if (m_triggerInCfg == 0)
        code = 1;
    else if (m_triggerInCfg == 1 || m_triggerInCfg == 2)
        code = 5;
    WriteRegister(REG_TRIGGER_IN, code);
}

void CCamera::WriteRoiRows()
{
    WriteRegisterBytes(REG_ROI_FIRST, m_roiY0, 2);
    WriteRegisterBytes(REG_ROI_LAST, m_roiY1, 2);
}

void CCamera::WriteRowMask()
{
    WriteRegister(REG_ROW_LIST_START, 1);
    uint32_t count = 0;
    for (uint32_t row = 0; row < RowCount(); ++row) {
        if (m_rowMask[row] != 0) {
            // Each selected row is sent as a low byte, then a high byte: row 300 goes out as 44,
            // then 1.
            WriteRegister(REG_ROW_LIST_LOW, static_cast<uint8_t>(row));
            WriteRegister(REG_ROW_LIST_HIGH, static_cast<uint8_t>(row >> 8));
            ++count;
        }
    }
    // The selected rows are now numbered 0 .. count - 1 on the camera's side.
    WriteRegisterBytes(REG_ROI_FIRST, 0, 2);
    WriteRegisterBytes(REG_ROI_LAST, count - 1u, 2);
}
