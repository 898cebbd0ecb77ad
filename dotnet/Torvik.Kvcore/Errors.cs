using System;

namespace Torvik.Kvcore
{
    /// <summary>
    /// A driver function returned a failure status. Each status has a subclass of its own
    /// (<see cref="InvalidValueException"/> ...); a status this assembly does not know (from a newer
    /// driver) is still a failure and raises this class itself. Mistakes found before the driver is
    /// called are the ordinary .NET exceptions (ArgumentException, ObjectDisposedException, ...).
    /// </summary>
    public class KvException : Exception
    {
        /// <summary>The status the driver returned.</summary>
        public KvStatus Status { get; }

        /// <summary>The driver function that returned it, such as "KvSetParameter".</summary>
        public string Function { get; }

        /// <summary>The status's name in Kvcore.h, such as "KV_ERROR_INVALID_VALUE".</summary>
        public string StatusName => NameOf(Status);

        /// <summary>A failure of function with status, and words that name what was asked (or "").</summary>
        public KvException(KvStatus status, string function, string detail)
            : base(Text(status, function, detail))
        {
            Status = status;
            Function = function;
        }

        private static string Text(KvStatus status, string function, string detail)
        {
            string text = $"{function} failed with {NameOf(status)} ({(int)status})";
            return string.IsNullOrEmpty(detail) ? text : $"{text}: {detail}";
        }

        internal static string NameOf(KvStatus status)
        {
            switch (status)
            {
                case KvStatus.Success: return "KV_SUCCESS";
                case KvStatus.Device: return "KV_ERROR_DEVICE";
                case KvStatus.InvalidArg: return "KV_ERROR_INVALID_ARG";
                case KvStatus.NotFound: return "KV_ERROR_NOT_FOUND";
                case KvStatus.InvalidHandle: return "KV_ERROR_INVALID_HANDLE";
                case KvStatus.InvalidId: return "KV_ERROR_INVALID_ID";
                case KvStatus.InvalidValue: return "KV_ERROR_INVALID_VALUE";
                case KvStatus.NotAvailable: return "KV_ERROR_NOT_AVAILABLE";
                case KvStatus.NoBuffer: return "KV_ERROR_NO_BUFFER";
                case KvStatus.BufferTooSmall: return "KV_ERROR_BUFFER_TOO_SMALL";
                case KvStatus.NoMemory: return "KV_ERROR_NO_MEMORY";
                default: return "an unknown status";
            }
        }

        /// <summary>Throws the exception of status unless it is KV_SUCCESS.</summary>
        internal static void Check(int status, string function, string detail = "")
        {
            if (status != 0)
                throw For((KvStatus)status, function, detail);
        }

        /// <summary>The exception of a failure status.</summary>
        internal static KvException For(KvStatus status, string function, string detail)
        {
            switch (status)
            {
                case KvStatus.Device: return new DeviceException(function, detail);
                case KvStatus.InvalidArg: return new InvalidArgException(function, detail);
                case KvStatus.NotFound: return new NotFoundException(function, detail);
                case KvStatus.InvalidHandle: return new InvalidHandleException(function, detail);
                case KvStatus.InvalidId: return new InvalidIdException(function, detail);
                case KvStatus.InvalidValue: return new InvalidValueException(function, detail);
                case KvStatus.NotAvailable: return new NotAvailableException(function, detail);
                case KvStatus.NoBuffer: return new NoBufferException(function, detail);
                case KvStatus.BufferTooSmall: return new BufferTooSmallException(function, detail);
                case KvStatus.NoMemory: return new NoMemoryException(function, detail);
                default: return new KvException(status, function, detail);
            }
        }
    }

    /// <summary>KV_ERROR_DEVICE: the camera's serial port cannot be used, or a transfer failed.</summary>
    public sealed class DeviceException : KvException
    {
        /// <summary>A failure of function.</summary>
        public DeviceException(string function, string detail) : base(KvStatus.Device, function, detail) { }
    }

    /// <summary>KV_ERROR_INVALID_ARG: an argument is missing or outside what the object allows (a window beyond the sensor).</summary>
    public sealed class InvalidArgException : KvException
    {
        /// <summary>A failure of function.</summary>
        public InvalidArgException(string function, string detail) : base(KvStatus.InvalidArg, function, detail) { }
    }

    /// <summary>KV_ERROR_NOT_FOUND: no camera of the last discovery has the key, or its port gave no reference.</summary>
    public sealed class NotFoundException : KvException
    {
        /// <summary>A failure of function.</summary>
        public NotFoundException(string function, string detail) : base(KvStatus.NotFound, function, detail) { }
    }

    /// <summary>KV_ERROR_INVALID_HANDLE: the handle is null.</summary>
    public sealed class InvalidHandleException : KvException
    {
        /// <summary>A failure of function.</summary>
        public InvalidHandleException(string function, string detail) : base(KvStatus.InvalidHandle, function, detail) { }
    }

    /// <summary>KV_ERROR_INVALID_ID: unknown or read-only parameter, unknown information item or command.</summary>
    public sealed class InvalidIdException : KvException
    {
        /// <summary>A failure of function.</summary>
        public InvalidIdException(string function, string detail) : base(KvStatus.InvalidId, function, detail) { }
    }

    /// <summary>KV_ERROR_INVALID_VALUE: the value is out of range; the message names the parameter and its present range.</summary>
    public sealed class InvalidValueException : KvException
    {
        /// <summary>A failure of function.</summary>
        public InvalidValueException(string function, string detail) : base(KvStatus.InvalidValue, function, detail) { }
    }

    /// <summary>KV_ERROR_NOT_AVAILABLE: the quantity cannot be given for this camera or its present settings.</summary>
    public sealed class NotAvailableException : KvException
    {
        /// <summary>A failure of function.</summary>
        public NotAvailableException(string function, string detail) : base(KvStatus.NotAvailable, function, detail) { }
    }

    /// <summary>KV_ERROR_NO_BUFFER: the requested correction map does not exist.</summary>
    public sealed class NoBufferException : KvException
    {
        /// <summary>A failure of function.</summary>
        public NoBufferException(string function, string detail) : base(KvStatus.NoBuffer, function, detail) { }
    }

    /// <summary>KV_ERROR_BUFFER_TOO_SMALL: the buffer is smaller than the map.</summary>
    public sealed class BufferTooSmallException : KvException
    {
        /// <summary>A failure of function.</summary>
        public BufferTooSmallException(string function, string detail) : base(KvStatus.BufferTooSmall, function, detail) { }
    }

    /// <summary>KV_ERROR_NO_MEMORY: an object, map or work buffer could not be allocated.</summary>
    public sealed class NoMemoryException : KvException
    {
        /// <summary>A failure of function.</summary>
        public NoMemoryException(string function, string detail) : base(KvStatus.NoMemory, function, detail) { }
    }

    /// <summary>
    /// A correction or map read asks for a map that the camera's calibration file does not give. The
    /// driver would report success and use an empty map (zeros: a black frame for a missing gain map)
    /// or the map it loaded before, so the correction is refused before the driver is called.
    /// </summary>
    public sealed class MissingMapException : InvalidOperationException
    {
        /// <summary>The calibration file where the driver looks for the map.</summary>
        public string Path { get; }

        /// <summary>What the file holds, in words ("offset maps 0-1 and no gain map").</summary>
        public string Held { get; }

        /// <summary>A refusal with its message, the file and what it holds.</summary>
        public MissingMapException(string message, string path, string held) : base(message)
        {
            Path = path;
            Held = held;
        }
    }
}
