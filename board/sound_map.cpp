// The sound CPU's address map: 16-bit transfers with a lane mask (0xFF00 the even
// byte, 0x00FF the odd one); bits 24-31 of a read address carry the space tag, 1 for
// the CPU space of the interrupt acknowledge.
#include "board/w5_machine.h"

namespace {
constexpr uint16_t upper_lane = 0xFF00;
constexpr uint16_t lower_lane = 0x00FF;
}  // namespace

namespace {
// The pages of memory that nothing else answers for: the RAM at 0x000000-0x03FFFF
// (mirrored) and 0xFF0000 for reads and writes, and for reads the ROM pages at
// 0xC00000-0xC7FFFF that the region fills whole.
void build_sound_pages(w5_machine::sound_page_table& t, uint16_t* ram, const mv::large_buffer<uint16_t>& rom) {
    t.rom = rom.data();
    t.rom_words = rom.size();
    for (const uint16_t*& p : t.read_pages) p = nullptr;
    for (uint16_t*& p : t.write_pages) p = nullptr;
    for (uint32_t p : {0x00u, 0x01u, 0x02u, 0x03u, 0xFFu}) t.read_pages[p] = t.write_pages[p] = ram;
    for (uint32_t p = 0xC0; p < 0xC8; p++) {
        const size_t first = 0x80000 + size_t(p - 0xC0) * 0x8000;
        if (first + 0x8000 <= rom.size()) t.read_pages[p] = rom.data() + first;
    }
}
}  // namespace

void w5_machine::offer_sound_pages() {
    const auto& rom = rom_regions.sound_program;
    if (sound_pages.rom != rom.data() || sound_pages.rom_words != rom.size())
        build_sound_pages(sound_pages, sound_ram, rom);
    audiocpu.read_pages = sound_pages.read_pages;
    audiocpu.write_pages = sound_pages.write_pages;
}

uint16_t w5_machine::sound_read(uint32_t address, uint16_t mask) {
    const uint32_t a = address & 0xFFFFFE;
    if ((address >> 24) == 1) {
        // Only the DUART's level-6 acknowledge answers; every other level reads 0.
        if (a == 0xFFFFFC && (mask & lower_lane)) return duart.irq_acknowledge();
        return 0;
    }
    if (a < 0x040000 || a >= 0xFF0000) return sound_ram[(a >> 1) & 0x7FFF];
    if (a >= 0x140000 && a < 0x141000) {
        if (!(mask & upper_lane)) return 0;
        return uint16_t(shared_ram[(a - 0x140000) >> 1] << 8);
    }
    if (a >= 0x200000 && a < 0x200020) return es5505.read((a - 0x200000) >> 1);
    if (a >= 0x260000 && a < 0x260200) return (mask & lower_lane) ? es5510.host_read((a - 0x260000) >> 1) : 0;
    if (a >= 0x280000 && a < 0x280020) return (mask & lower_lane) ? duart.read((a - 0x280000) >> 1) : 0;
    if (a >= 0xC00000 && a < 0xC80000) {
        const size_t i = 0x80000 + ((a - 0xC00000) >> 1);
        return i < rom_regions.sound_program.size() ? rom_regions.sound_program[i] : 0;
    }
    return 0;
}

void w5_machine::sound_write(uint32_t address, uint16_t data, uint16_t mask) {
    const uint32_t a = address & 0xFFFFFE;
    if (a < 0x040000 || a >= 0xFF0000) {
        uint16_t& w = sound_ram[(a >> 1) & 0x7FFF];
        w = uint16_t((data & mask) | (w & ~mask));
        return;
    }
    if (a >= 0x140000 && a < 0x141000) {
        if (mask & upper_lane) shared_ram[(a - 0x140000) >> 1] = uint8_t(data >> 8);
        return;
    }
    if (a >= 0x200000 && a < 0x200020) {
        es5505.write((a - 0x200000) >> 1, data, mask);
        return;
    }
    if (a >= 0x260000 && a < 0x260200) {
        if (mask & lower_lane) es5510.host_write((a - 0x260000) >> 1, uint8_t(data));
        return;
    }
    if (a >= 0x280000 && a < 0x280020) {
        if (mask & lower_lane) duart.write((a - 0x280000) >> 1, uint8_t(data));
        return;
    }
    if (a >= 0x300000 && a < 0x300040) {
        const uint32_t n = (a - 0x300000) >> 1;
        es5505.bank_registers[n] = data;
        es5505.bank_bases[n] = (uint32_t(data) & es5505.bank_mask) << 20;
        return;
    }
    if (a == 0x340000) {
        if (mask & upper_lane) mb87078_write(1, uint8_t(data >> 8));
        return;
    }
    if (a == 0x340002) {
        if (mask & upper_lane) mb87078_write(0, uint8_t(data >> 8));
        return;
    }
}

uint16_t sound_map_read(void*, uint32_t address, uint16_t mask) {
    return w5_machine::instance->sound_read(address, mask);
}

void sound_map_write(void*, uint32_t address, uint16_t data, uint16_t mask) {
    w5_machine::instance->sound_write(address, data, mask);
}
