using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;

namespace Torvik.Kvcore.Tests
{
    /// <summary>
    /// Calibration files written byte by byte in the driver's format: a 16-byte header ("ZOR-CCF",
    /// two words), then records of a 32-byte header (type, data length, item count, item size, bits
    /// per value, 12 reserved bytes) and their items. Offset items are a byte per pixel (record type
    /// 1), gain items 16 bits per pixel (type 2, 1024 = gain 1); a kind without items gets no record.
    /// </summary>
    internal static class CalibrationWriter
    {
        public static string Write(string folder, uint cameraNumber, IList<byte[]> offsets, IList<ushort[]> gains)
        {
            var file = new MemoryStream();
            var writer = new BinaryWriter(file);
            writer.Write(Encoding.ASCII.GetBytes("ZOR-CCF\0"));
            writer.Write(0x00010002u);
            writer.Write(0u);
            if (offsets.Count > 0)
                Record(writer, 1, offsets.ToList(), 8);
            if (gains.Count > 0)
                Record(writer, 2, gains.Select(map => map.SelectMany(BitConverter.GetBytes).ToArray()).ToList(), 16);
            string path = Path.Combine(folder, CalibrationFile.FileName(cameraNumber));
            File.WriteAllBytes(path, file.ToArray());
            return path;
        }

        private static void Record(BinaryWriter writer, uint type, List<byte[]> items, uint bits)
        {
            int size = items[0].Length;
            writer.Write(type);
            writer.Write(size * items.Count);
            writer.Write((uint)items.Count);
            writer.Write((uint)size);
            writer.Write(bits);
            writer.Write(Enumerable.Repeat((byte)0xa5, 12).ToArray());
            foreach (byte[] item in items)
                writer.Write(item);
        }
    }
}
