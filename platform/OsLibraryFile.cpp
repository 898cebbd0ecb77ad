/*
 * Tells from a file's leading bytes whether it is an ELF or a PE image, and for which processor.
 * OsReadLibraryKind does the reading and hands the pieces to OsClassifyLibrary, which opens no
 * file and so also serves an image already in memory. A PE header that can't be reached leaves
 * peSize at 0, and the result is then Unknown.
 */
#include "OsLibraryFile.h"

#include <cstdio>
#include <cstring>

namespace {

uint16_t OsLe16(const uint8_t* p)
{
    // Low byte first whatever the host's order: the bytes 64 86 give 0x8664.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Machine numbers of the two formats (PE: IMAGE_FILE_MACHINE_*; ELF: EM_*).
constexpr uint16_t kPeAmd64 = 0x8664, kPeI386 = 0x014C;
constexpr uint16_t kElfX86_64 = 62;
constexpr size_t kHeadSize = 64;

} // namespace

OsLibraryKind OsClassifyLibrary(const uint8_t* head, size_t headSize, const uint8_t* peHeader, size_t peSize)
{
    // The machine number fills bytes 18 and 19, hence at least 20. The literal is split because
    // the E would otherwise be taken as another hex digit of the escape.
    if (headSize >= 20 && std::memcmp(head,
                                      "\x7f"
                                      "ELF",
                                      4) == 0) {
        const uint8_t elfClass = head[4], byteOrder = head[5];
        // Decided before byte order and machine are looked at, so a 32-bit ELF for any processor
        // is Linux32.
        if (elfClass == 1)
            return OsLibraryKind::Linux32;
        return elfClass == 2 && byteOrder == 1 && OsLe16(head + 18) == kElfX86_64 ? OsLibraryKind::Linux64
                                                                                  : OsLibraryKind::LinuxOther;
    }
    // peSize is tested before peHeader is touched, so a caller without a PE header may pass null
    // and 0.
    if (headSize >= kHeadSize && head[0] == 'M' && head[1] == 'Z' && peSize >= 6 &&
        std::memcmp(peHeader, "PE\0\0", 4) == 0) {
        const uint16_t machine = OsLe16(peHeader + 4);
        return machine == kPeAmd64  ? OsLibraryKind::Windows64
               : machine == kPeI386 ? OsLibraryKind::Windows32
                                    : OsLibraryKind::WindowsOther;
    }
    return OsLibraryKind::Unknown;
}

OsLibraryKind OsReadLibraryKind(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return OsLibraryKind::Unknown;
    uint8_t head[kHeadSize] = {}, pe[6] = {};
    const size_t headSize = std::fread(head, 1, sizeof head, file);
    size_t peSize = 0;
    if (headSize == sizeof head && head[0] == 'M' && head[1] == 'Z') {
        // Little-endian again: 80 00 00 00 gives 128. Where long has 32 bits, an offset of 2^31 or
        // more turns negative and fails the test below.
        const long offset = static_cast<long>(head[60] | head[61] << 8 | head[62] << 16 | uint32_t(head[63]) << 24);
        if (offset > 0 && std::fseek(file, offset, SEEK_SET) == 0)
            peSize = std::fread(pe, 1, sizeof pe, file);
    }
    std::fclose(file);
    return OsClassifyLibrary(head, headSize, pe, peSize);
}

OsLibraryKind OsNativeLibraryKind()
{
#if defined(_WIN32)
    return OsLibraryKind::Windows64;
#else
    return OsLibraryKind::Linux64;
#endif
}

const char* OsLibraryKindText(OsLibraryKind kind)
{
    switch (kind) {
    case OsLibraryKind::Windows64: return "64-bit Windows DLL";
    case OsLibraryKind::Windows32: return "32-bit Windows DLL";
    case OsLibraryKind::WindowsOther: return "Windows DLL for another processor";
    case OsLibraryKind::Linux64: return "64-bit Linux shared object";
    case OsLibraryKind::Linux32: return "32-bit Linux shared object";
    case OsLibraryKind::LinuxOther: return "Linux shared object for another processor";
    case OsLibraryKind::Unknown: break;
    }
    return "neither a Windows DLL nor a Linux shared object";
}
