// The camera session object behind a camera handle: the session's port and serial reference, its
// copy of the descriptor and information block, the sensor's bias voltages and timing constants,
// and the sixteen acquisition parameters. The handle an application holds is its address.
#ifndef KV_CCAMERA_H
#define KV_CCAMERA_H

#include "CCLPort.h"
#include "ClProtocol.h"
#include "KvCalibrationFormat.h"
#include "KvSensorClass.h"
#include "KvTiming.h"
#include "Kvcore.h"

#include <cstdint>

constexpr uint32_t KV_ROW_MASK_SIZE = 2048; // room for the tallest sensor (1728 rows)

// m_calibUploadPending while the calibration line of the present Gain still has to be sent
// (any non-zero value means pending; this is the value the session stores).
constexpr uint32_t KV_CALIB_UPLOAD_PENDING = 0xFFFFFFFFu;

class CCamera {
public:
    CCamera();
    // Frees the calibration lines and destroys the port, which frees its serial DLL.
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // ---- Open and close (CameraSession.cpp) ----
    // Takes ownership of port (even on failure) and brings the camera into its known state.
    // Returns KV_SUCCESS, KV_ERROR_DEVICE (no DLL, no clSerialInit, or the port does not open),
    // KV_ERROR_NOT_FOUND (the port gave no serial reference) or KV_ERROR_NO_MEMORY.
    KvStatus OpenSession(const KvCameraDescriptor& descriptor, CCLPort* port);
    // The open sequence over a line that is already open (serialRef from the port's own
    // clSerialInit, or a line the caller owns and hands in through a port whose entry points
    // serve it). Takes ownership of port; the close calls clSerialClose only when the port has it.
    // Returns KV_SUCCESS or KV_ERROR_NO_MEMORY.
    KvStatus StartSession(const KvCameraDescriptor& descriptor, CCLPort* port, hSerRef serialRef);
    // Saves the configuration file, frees the calibration lines and closes the serial reference.
    KvStatus CloseSession();
    bool IsOpen() const { return m_desc.isOpen != 0; }

    // ---- Configuration file (CameraConfiguration.cpp) ----
    int LoadConfiguration();
    int SaveConfiguration();

    // ---- Parameter model (CameraParameters.cpp); the handle is known to be non-null ----
    KvStatus GetParameterAttribute(uint32_t parameter, uint32_t* minimum, uint32_t* maximum) const;
    KvStatus GetParameter(uint32_t parameter, void* value, uint32_t* extra) const;
    KvStatus SetParameter(int32_t parameter, uint32_t value, uint32_t valueHigh);

    uint32_t ExposureToTicks(uint32_t microseconds) const;
    uint32_t PeriodToTicks(uint32_t microseconds) const;
    uint32_t MinimumPeriod() const;
    uint32_t ActiveRows() const; // 32-bit pattern of a signed row count
    uint32_t ReadoutTicks() const;
    uint32_t IsOverlapped() const;
    KvStatus ComputeOverlapRow(uint32_t* value) const;
    bool SupportsRowMask() const;

    void WriteTimingRegisters();
    void ApplyRecordMode();
    void ApplySyncIn();
    void ApplyExpMode();
    void ApplyRoiMode();
    void ApplyPixGain();
    void ApplyTriggerIn();
    void WriteRoiRows();
    void WriteRowMask();

    // ---- Bias voltages (CameraBias.cpp) ----
    void ApplyGain();
    void ApplyGainClass1();
    void LoadBiasVoltages(const uint32_t column[KV_BIAS_ROWS]);

    // ---- Commands and sensor set-up (CameraCommands.cpp) ----
    KvStatus SendCommand(int32_t command);
    void PulseStrobe();
    void WriteClass1Timing();
    void SetupClass2Sensor();
    void WriteVariant3Table();

    // ---- Information, status and EEPROM (CameraInfo.cpp) ----
    KvStatus GetCameraInfo(int32_t item, int32_t* value, int32_t* value2) const;
    KvStatus GetStatus(int32_t* status);
    KvStatus ReadWriteEEPROM(int32_t write, void* block, int32_t length);

    // ---- Fields, in the order of the session record ----
    CCLPort* m_port;
    hSerRef m_serialRef;
    KvCameraDescriptor m_desc;

    // The parameter area: cleared as one block at every open (ClearParameterArea).
    uint32_t m_exposure;
    uint32_t m_exposureTicks;
    uint32_t m_period;
    uint32_t m_periodTicks;
    uint32_t m_gain;
    uint32_t m_recordMode;
    uint32_t m_syncInCfg;
    uint32_t m_roiMode;
    uint32_t m_roiY0;
    uint32_t m_roiY1;
    uint8_t m_rowMask[KV_ROW_MASK_SIZE];
    uint32_t m_expMode;
    uint32_t m_pixGain;
    uint32_t m_triggerInCfg;
    uint32_t m_postTriggerFrame;
    uint32_t m_dacFullScale;
    uint32_t m_bias[KV_GAIN_COUNT][KV_BIAS_ROWS];
    uint32_t m_clockHz;
    uint32_t m_rowOverhead;
    uint32_t m_rowClocks;
    uint32_t m_clocksPerTick;
    uint32_t m_sensorSetupWord;
    uint32_t m_class1Timing[3];
    uint32_t m_controlReg;
    // End of the parameter area.

    uint8_t m_info[CL_INFO_BLOCK_SIZE];
    uint8_t* m_calibLines[CCF_LINE_COUNT];
    uint32_t m_calibEmpty;
    uint32_t m_lastVref3;
    uint32_t m_calibUploadPending; // KV_CALIB_UPLOAD_PENDING until the line of the Gain is sent, then 0

private:
    void ClearParameterArea();
    void FreeCalibrationLines();
    // One register write; failures are not reported (the camera's state is never read back).
    void WriteRegister(uint8_t reg, uint8_t value);
    // Writes the low `count` bytes of value to consecutive registers, least significant first.
    void WriteRegisterBytes(uint8_t firstReg, uint32_t value, int count);
    void WriteControlRegister();
    bool IsClass1() const { return m_desc.sensorClass == 1; }
    uint32_t RowCount() const; // height, bounded by the row mask's size
    KvTimingConstants TimingConstants() const;
    void SetPortBaudRate();
    void ApplyStoredSettings();
    KvStatus LoadCalibrationLines();
};

#endif
