/*
 * Sets up and tears down the session's memory and supplies the register writes the other session
 * code builds on. A new object has no port, and register writes are silently dropped until it has
 * one. The object owns its port and calibration lines, which is why both are released on
 * destruction.
 */
#include "CCamera.h"

#include <cstdlib>
#include <cstring>

CCamera::CCamera()
    : m_port(nullptr), m_serialRef(nullptr), m_calibEmpty(1), m_lastVref3(0),
      m_calibUploadPending(KV_CALIB_UPLOAD_PENDING)
{
    std::memset(&m_desc, 0, sizeof m_desc);
    ClearParameterArea();
    std::memset(m_info, 0, sizeof m_info);
    for (uint8_t*& line : m_calibLines)
        line = nullptr;
}

CCamera::~CCamera()
{
    FreeCalibrationLines();
    delete m_port;
}

void CCamera::ClearParameterArea()
{
    m_exposure = m_exposureTicks = m_period = m_periodTicks = 0;
    m_gain = m_recordMode = m_syncInCfg = m_roiMode = m_roiY0 = m_roiY1 = 0;
    std::memset(m_rowMask, 0, sizeof m_rowMask);
    m_expMode = m_pixGain = m_triggerInCfg = m_postTriggerFrame = 0;
    m_dacFullScale = 0;
    std::memset(m_bias, 0, sizeof m_bias);
    m_clockHz = m_rowOverhead = m_rowClocks = m_clocksPerTick = 0;
    m_sensorSetupWord = 0;
    std::memset(m_class1Timing, 0, sizeof m_class1Timing);
    m_controlReg = 0;
}

void CCamera::FreeCalibrationLines()
{
    // Each pointer is nulled after its release, so a close followed by the destructor frees
    // nothing twice.
    for (uint8_t*& line : m_calibLines) {
        std::free(line);
        line = nullptr;
    }
}

void CCamera::WriteRegister(uint8_t reg, uint8_t value)
{
    if (m_port != nullptr)
        m_port->WriteRegister(m_serialRef, reg, value);
}

void CCamera::WriteRegisterBytes(uint8_t firstReg, uint32_t value, int count)
{
    // For example 0x0FFF with count 2 at register 84 writes 0xFF to 84 and 0x0F to 85.
    for (int i = 0; i < count; ++i)
        WriteRegister(static_cast<uint8_t>(firstReg + i), static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t CCamera::RowCount() const
{
    return m_desc.height < KV_ROW_MASK_SIZE ? m_desc.height : KV_ROW_MASK_SIZE;
}

KvTimingConstants CCamera::TimingConstants() const
{
    return KvTimingConstants{m_clockHz, m_rowOverhead, m_rowClocks, m_clocksPerTick};
}
