// A small ELF image for the tests of the library-file reader and for its fuzz target's seeds.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <vector>

// A small ELF64 image whose string table begins exactly where one loadable segment's file bytes
// end and the next segment's begin. The two segments lie apart in the file, so the offset at the
// first one's end holds other text: only the segment that maps the address may be used.
inline std::vector<uint8_t> ElfWithStringsAtASegmentBoundary()
{
    std::vector<uint8_t> image(0x400, 0);
    auto put = [&](size_t at, const auto& value) { std::memcpy(image.data() + at, &value, sizeof value); };
    Elf64_Ehdr header = {};
    const unsigned char ident[] = {0x7f, 'E', 'L', 'F', ELFCLASS64, ELFDATA2LSB, EV_CURRENT};
    std::memcpy(header.e_ident, ident, sizeof ident);
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_phoff = sizeof header;
    header.e_ehsize = sizeof header;
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = 3;
    put(0, header);
    const Elf64_Phdr segments[3] = {
        {PT_LOAD, PF_R, 0x100, 0x1000, 0x1000, 0x100, 0x100, 0x10}, // file 0x100..0x200
        {PT_LOAD, PF_R, 0x300, 0x1100, 0x1100, 0x100, 0x100, 0x10}, // file 0x300..0x400
        {PT_DYNAMIC, PF_R, 0x380, 0x1180, 0x1180, 0x30, 0x30, 0x8}, // inside the second
    };
    for (int i = 0; i < 3; ++i)
        put(sizeof header + i * sizeof(Elf64_Phdr), segments[i]);
    const Elf64_Dyn dynamic[3] = {{DT_NEEDED, {1}}, {DT_STRTAB, {0x1100}}, {DT_NULL, {0}}};
    for (int i = 0; i < 3; ++i)
        put(0x380 + i * sizeof(Elf64_Dyn), dynamic[i]);
    std::memcpy(image.data() + 0x200, "\0libwrong.so", 13);  // the first segment's end in the file
    std::memcpy(image.data() + 0x300, "\0libhelper.so", 14); // where the address maps
    return image;
}
