// The sensor's bias voltages: one column of m_bias per Gain, clocked into the bias DACs through
// register 8; on class 1 also the deferred upload of the Gain's calibration line.
#include "CCamera.h"
#include "KvBiasDac.h"
#include "KvRegisters.h"
#include "KvSensorClass.h"

void CCamera::ApplyGain()
{
    m_lastVref3 = 0;
    m_calibUploadPending = KV_CALIB_UPLOAD_PENDING;
    if (IsClass1())
        ApplyGainClass1();
    else
        LoadBiasVoltages(m_bias[m_gain]);
}

void CCamera::ApplyGainClass1()
{
    // Reloading the DACs costs 800 register writes: only a changed "V ref 3" (row 2) needs it.
    const uint32_t* column = m_bias[m_gain];
    if (column[2] != m_lastVref3) {
        LoadBiasVoltages(column);
        m_lastVref3 = column[2];
    }
    if (m_calibUploadPending != 0 && m_calibEmpty == 0) {
        m_calibUploadPending = 0;
        if (m_port != nullptr)
            m_port->WriteBlockAndWait(m_serialRef, m_calibLines[2 * m_gain], m_desc.width);
    }
}

void CCamera::LoadBiasVoltages(const uint32_t column[KV_BIAS_ROWS])
{
    const uint32_t biasChannels = KvSensorClass(m_desc.sensorClass).biasChannels;
    for (uint32_t channel = 0; channel < KV_DAC_CHANNELS; ++channel) {
        uint8_t writes[KV_DAC_WRITES_PER_CHANNEL];
        KvDacBitStream(KvDacChannelValue(column, channel, biasChannels, m_dacFullScale), writes);
        for (uint8_t value : writes)
            WriteRegister(REG_DAC_SERIAL, value);
    }
}
