using System;

namespace Torvik.Kvcore
{
    /// <summary>The status every driver function returns (KV_SUCCESS, KV_ERROR_...).</summary>
    public enum KvStatus
    {
        /// <summary>The operation was carried out.</summary>
        Success = 0,
        /// <summary>The camera's serial port cannot be used, or a transfer failed.</summary>
        Device = 1,
        /// <summary>A required pointer is null, a count is zero, or an argument is out of range.</summary>
        InvalidArg = 2,
        /// <summary>No camera of the last discovery has the key, or the port gave no reference.</summary>
        NotFound = 3,
        /// <summary>The handle is null.</summary>
        InvalidHandle = 5,
        /// <summary>Unknown system parameter, parameter, information item or command; or a read-only parameter.</summary>
        InvalidId = 6,
        /// <summary>The value is rejected.</summary>
        InvalidValue = 7,
        /// <summary>The quantity cannot be given for this camera or its settings.</summary>
        NotAvailable = 8,
        /// <summary>The requested correction map does not exist.</summary>
        NoBuffer = 9,
        /// <summary>The caller's buffer is smaller than the requested map.</summary>
        BufferTooSmall = 10,
        /// <summary>An object, list entry, map or work buffer could not be allocated.</summary>
        NoMemory = 11,
    }

    /// <summary>Acquisition parameters (KV_PARAM_...). Their names are those of kvtool and the configuration file.</summary>
    public enum Parameter
    {
        /// <summary>"Exposure": microseconds, 1 .. Period - 1.</summary>
        Exposure = 0,
        /// <summary>"Period": microseconds.</summary>
        Period = 1,
        /// <summary>"Gain": 0 .. 3.</summary>
        Gain = 2,
        /// <summary>"RecordMode": 0 or 1.</summary>
        RecordMode = 3,
        /// <summary>"SyncInCfg": 0 .. 4.</summary>
        SyncInCfg = 4,
        /// <summary>"ROI-Y0": the first row.</summary>
        RoiY0 = 5,
        /// <summary>"ROI-Y1": the last row.</summary>
        RoiY1 = 6,
        /// <summary>"ROIMode": 0 = row range, 1 = row mask.</summary>
        RoiMode = 7,
        /// <summary>"RowMask": one byte per sensor row, non-zero = selected.</summary>
        RowMask = 8,
        /// <summary>"ExpMode": 0 or 1.</summary>
        ExpMode = 9,
        /// <summary>"PixGain": 0 .. 2.</summary>
        PixGain = 10,
        /// <summary>"OverlapRow": read only.</summary>
        OverlapRow = 11,
        /// <summary>"ModeIndex": read only.</summary>
        ModeIndex = 12,
        /// <summary>"ModeGroup": read only.</summary>
        ModeGroup = 13,
        /// <summary>"TriggerInCfg": 0 .. 3.</summary>
        TriggerInCfg = 14,
        /// <summary>"PostTriggerFrame": frames.</summary>
        PostTriggerFrame = 15,
    }

    /// <summary>Information items (KV_INFO_...); kvtool's names are the lower-case words joined by '-'.</summary>
    public enum InfoItem
    {
        /// <summary>"camera-key".</summary>
        CameraKey = 0,
        /// <summary>"sensor-class".</summary>
        SensorClass = 1,
        /// <summary>"model-code".</summary>
        ModelCode = 2,
        /// <summary>"camera-number".</summary>
        CameraNumber = 3,
        /// <summary>"config-code".</summary>
        ConfigCode = 4,
        /// <summary>"grabber-tag".</summary>
        GrabberTag = 5,
        /// <summary>"width".</summary>
        Width = 6,
        /// <summary>"height".</summary>
        Height = 7,
        /// <summary>"firmware-version".</summary>
        FirmwareVersion = 8,
        /// <summary>"calibration-file".</summary>
        CalibrationFile = 9,
        /// <summary>"row-mask-support".</summary>
        RowMaskSupport = 10,
        /// <summary>"sensor-variant".</summary>
        SensorVariant = 11,
        /// <summary>"reserved".</summary>
        Reserved = 12,
        /// <summary>"reference-columns".</summary>
        ReferenceColumns = 13,
        /// <summary>"class1-flag".</summary>
        Class1Flag = 14,
    }

    /// <summary>Camera commands (KV_CMD_...): "start", "stop", "trigger", "reset".</summary>
    public enum Command
    {
        /// <summary>Prepare and start a recording; with RecordMode 0 also trigger it.</summary>
        Start = 0,
        /// <summary>Stop the recording.</summary>
        Stop = 1,
        /// <summary>Software trigger, unless TriggerInCfg is 3.</summary>
        Trigger = 2,
        /// <summary>Strobe reset; class-2 cameras are set up again.</summary>
        Reset = 3,
    }

    /// <summary>Stages of the image correction (KV_CORRECT_...).</summary>
    [Flags]
    public enum CorrectionFlags : uint
    {
        /// <summary>No stage: the frame is passed through.</summary>
        None = 0,
        /// <summary>The offset stage; for map reads, the offset map.</summary>
        Offset = 1,
        /// <summary>The gain stage, only together with <see cref="Offset"/>; for map reads, the gain map.</summary>
        Gain = 2,
        /// <summary>Replace the repair row by its neighbours.</summary>
        RepairRow = 4,
    }

    /// <summary>Camera Link baud-rate codes: one bit per rate.</summary>
    [Flags]
    public enum BaudRate
    {
        /// <summary>No preference.</summary>
        None = 0,
        /// <summary>9600 baud.</summary>
        B9600 = 1,
        /// <summary>19200 baud.</summary>
        B19200 = 2,
        /// <summary>38400 baud.</summary>
        B38400 = 4,
        /// <summary>57600 baud.</summary>
        B57600 = 8,
        /// <summary>115200 baud.</summary>
        B115200 = 16,
        /// <summary>230400 baud.</summary>
        B230400 = 32,
        /// <summary>460800 baud.</summary>
        B460800 = 64,
        /// <summary>921600 baud.</summary>
        B921600 = 128,
    }
}
