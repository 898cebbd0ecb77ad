/*
 * Follows an ELF image in memory from its header through the program headers to the dynamic table,
 * then to the strings that hold the dependency names. Structures are copied out through OsReadAt,
 * which checks their bounds. The dynamic table gives the string table as a virtual address, so
 * OsFileOffset goes through the program headers again to find its place in the file.
 */
#include "OsElfNeeded.h"

#include "OsLibraryFile.h"

#include <elf.h>

#include <cstring>

namespace {

template <typename T>
bool OsReadAt(const uint8_t* bytes, size_t size, uint64_t offset, T* out)
{
    // Subtracting instead of adding keeps a huge offset from wrapping: with size 100 and offset
    // 90, a 16-byte T exceeds the 10 bytes left.
    if (offset > size || sizeof(T) > size - offset)
        return false;
    std::memcpy(out, bytes + offset, sizeof(T));
    return true;
}

// The file offset of a virtual address, through the loadable segment that maps it.
bool OsFileOffset(const uint8_t* bytes, size_t size, const Elf64_Ehdr& header, uint64_t address, uint64_t* offset)
{
    for (uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        if (!OsReadAt(bytes, size, header.e_phoff + uint64_t(i) * header.e_phentsize, &segment))
            return false;
        // Bounded by the size in the file, since memory beyond it has no bytes there. Address
        // 0x1230 in a segment at 0x1000 with file offset 0x400 gives 0x630.
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz) {
            *offset = segment.p_offset + (address - segment.p_vaddr);
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::string> OsElfNeededLibraries(const uint8_t* bytes, size_t size)
{
    std::vector<std::string> needed;
    Elf64_Ehdr header;
    // The loops step by e_phentsize but copy a whole Elf64_Phdr, so the two sizes must agree.
    if (OsClassifyLibrary(bytes, size, nullptr, 0) != OsLibraryKind::Linux64 || !OsReadAt(bytes, size, 0, &header) ||
        header.e_phentsize != sizeof(Elf64_Phdr))
        return needed;
    for (uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        if (!OsReadAt(bytes, size, header.e_phoff + uint64_t(i) * header.e_phentsize, &segment))
            return needed;
        if (segment.p_type != PT_DYNAMIC)
            continue;
        // Two passes over the dynamic table: the string table's address may follow the names.
        uint64_t strings = 0;
        std::vector<uint64_t> nameOffsets;
        // The table ends at DT_NULL or at the segment's file size, whichever comes first.
        for (uint64_t at = segment.p_offset; at - segment.p_offset < segment.p_filesz; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            if (!OsReadAt(bytes, size, at, &entry) || entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_STRTAB)
                strings = entry.d_un.d_ptr;
            else if (entry.d_tag == DT_NEEDED)
                nameOffsets.push_back(entry.d_un.d_val);
        }
        uint64_t stringsOffset = 0;
        if (!OsFileOffset(bytes, size, header, strings, &stringsOffset))
            return needed;
        for (uint64_t nameOffset : nameOffsets) {
            // The first test keeps the subtraction from wrapping; the second leaves at least one
            // byte to scan.
            if (stringsOffset > size || nameOffset >= size - stringsOffset)
                continue;
            const char* name = reinterpret_cast<const char*>(bytes + stringsOffset + nameOffset);
            const size_t room = size - stringsOffset - nameOffset;
            const size_t length = strnlen(name, room);
            // When length equals room, no zero byte was found inside the image, and only that name
            // is dropped.
            if (length < room)
                needed.emplace_back(name, length);
        }
        return needed;
    }
    return needed;
}
