// The main CPU's address map and the control ports.
//
// The 68EC020 core asks for aligned longs with a byte-lane mask (0xFF000000 is the
// byte at the address itself). The address is masked to 24 bits and to a multiple
// of four, so no access can reach past the end of a region.
#include "board/w5_machine.h"

namespace {

constexpr uint32_t merge(uint32_t old, uint32_t data, uint32_t mask) { return (data & mask) | (old & ~mask); }

// Input bit n of the input word as the ports show it: 0 when pressed.
struct port_bits {
    uint32_t word;
    uint32_t operator()(int n) const { return ((word >> n) & 1) ^ 1; }
};

enum class notify { none, playfield, text, chars, pivot };

void notify_video(w5_video& video, notify kind, uint32_t word) {
    switch (kind) {
    case notify::playfield: video.playfield_written(word); break;
    case notify::text: video.text_written(word); break;
    case notify::chars: video.chars_written(word); break;
    case notify::pivot: video.pivot_written(word); break;
    case notify::none: break;
    }
}

// A region of 16-bit words seen through the 32-bit bus.
struct word_region {
    uint16_t* ram;
    uint32_t words;
    notify kind;

    uint32_t read(uint32_t offset, uint32_t mask) const {
        const uint32_t w = offset >> 1;
        uint32_t v = 0;
        if ((mask & 0xFFFF0000) && w < words) v |= uint32_t(ram[w]) << 16;
        if ((mask & 0x0000FFFF) && w + 1 < words) v |= ram[w + 1];
        return v;
    }
    // Stores first, notifies after, half by half: a notification sees the new word.
    void write(w5_video& video, uint32_t offset, uint32_t data, uint32_t mask) const {
        const uint32_t w = offset >> 1;
        if ((mask & 0xFFFF0000) && w < words) {
            ram[w] = uint16_t(merge(ram[w], data >> 16, mask >> 16));
            notify_video(video, kind, w);
        }
        if ((mask & 0x0000FFFF) && w + 1 < words) {
            ram[w + 1] = uint16_t(merge(ram[w + 1], data & 0xFFFF, mask & 0xFFFF));
            notify_video(video, kind, w + 1);
        }
    }
};

}  // namespace

uint32_t w5_machine::main_read(uint32_t address, uint32_t mask) {
    const uint32_t a = address & 0xFFFFFC;
    if (a < 0x200000) {
        const uint32_t i = a >> 2;
        return i < rom_regions.program.size() ? rom_regions.program[i] : 0;
    }
    if (a >= 0x400000 && a < 0x440000) return main_ram[(a >> 2) & 0x7FFF];
    if (a >= 0x440000 && a < 0x448000) return palette_ram[(a - 0x440000) >> 2];
    if (a >= 0x4A0000 && a < 0x4A0018) return control_read((a - 0x4A0000) >> 2);
    if (a >= 0x4A0018 && a < 0x4A0020) return 0xFFFFFFFF;
    if (a >= 0x600000 && a < 0x610000) return word_region{sprite_ram, sprite_ram_words, notify::none}.read(a - 0x600000, mask);
    if (a >= 0x610000 && a < 0x61C000) return word_region{playfield_ram, playfield_ram_words, notify::none}.read(a - 0x610000, mask);
    if (a >= 0x61C000 && a < 0x61E000) return word_region{text_ram, text_ram_words, notify::none}.read(a - 0x61C000, mask);
    if (a >= 0x61E000 && a < 0x620000) return word_region{char_ram, char_ram_words, notify::none}.read(a - 0x61E000, mask);
    if (a >= 0x620000 && a < 0x630000) return word_region{line_ram, line_ram_words, notify::none}.read(a - 0x620000, mask);
    if (a >= 0x630000 && a < 0x640000) return word_region{pivot_ram, pivot_ram_words, notify::none}.read(a - 0x630000, mask);
    if (a >= 0x660000 && a < 0x660020) return 0;
    if (a >= 0xC00000 && a < 0xC00800) {
        const uint32_t n = a - 0xC00000;
        uint32_t v = 0;
        for (uint32_t lane = 0; lane < 4; lane++) {
            const uint32_t lane_mask = 0xFF000000u >> (8 * lane);
            if (mask & lane_mask) v |= uint32_t(shared_ram[n + lane]) << (24 - 8 * lane);
        }
        return v;
    }
    return 0;
}

void w5_machine::main_write(uint32_t address, uint32_t data, uint32_t mask) {
    const uint32_t a = address & 0xFFFFFC;
    if (a < 0x200000) return;
    if (a >= 0x400000 && a < 0x440000) {
        uint32_t& w = main_ram[(a >> 2) & 0x7FFF];
        w = merge(w, data, mask);
        return;
    }
    if (a >= 0x440000 && a < 0x448000) {
        const uint32_t i = (a - 0x440000) >> 2;
        palette_ram[i] = merge(palette_ram[i], data, mask);
        video.palette_written(i);
        return;
    }
    if (a >= 0x4A0000 && a < 0x4A0020) {
        control_write((a - 0x4A0000) >> 2, data, mask);
        return;
    }
    if (a >= 0x600000 && a < 0x610000) {
        word_region{sprite_ram, sprite_ram_words, notify::none}.write(video, a - 0x600000, data, mask);
        return;
    }
    if (a >= 0x610000 && a < 0x61C000) {
        word_region{playfield_ram, playfield_ram_words, notify::playfield}.write(video, a - 0x610000, data, mask);
        return;
    }
    if (a >= 0x61C000 && a < 0x61E000) {
        word_region{text_ram, text_ram_words, notify::text}.write(video, a - 0x61C000, data, mask);
        return;
    }
    if (a >= 0x61E000 && a < 0x620000) {
        word_region{char_ram, char_ram_words, notify::chars}.write(video, a - 0x61E000, data, mask);
        return;
    }
    if (a >= 0x620000 && a < 0x630000) {
        word_region{line_ram, line_ram_words, notify::none}.write(video, a - 0x620000, data, mask);
        return;
    }
    if (a >= 0x630000 && a < 0x640000) {
        word_region{pivot_ram, pivot_ram_words, notify::pivot}.write(video, a - 0x630000, data, mask);
        return;
    }
    if (a >= 0x660000 && a < 0x660010) {
        word_region{playfield_ctrl, ctrl_words, notify::none}.write(video, a - 0x660000, data, mask);
        return;
    }
    if (a >= 0x660010 && a < 0x660020) {
        word_region{video_ctrl, ctrl_words, notify::none}.write(video, a - 0x660010, data, mask);
        return;
    }
    if (a >= 0xC00000 && a < 0xC00800) {
        const uint32_t n = a - 0xC00000;
        for (uint32_t lane = 0; lane < 4; lane++) {
            const uint32_t lane_mask = 0xFF000000u >> (8 * lane);
            if (mask & lane_mask) shared_ram[n + lane] = uint8_t(data >> (24 - 8 * lane));
        }
        return;
    }
    // The sound CPU's RESET line, whatever the data and mask. The line event's flush
    // timer ends the main CPU's slice, so the sound CPU sees it at this time.
    if (a == 0xC80000) {
        audiocpu_exec.set_input_line(mv::line_reset, mv::line_clear);
        return;
    }
    if (a == 0xC80100) {
        audiocpu_exec.set_input_line(mv::line_reset, mv::line_assert);
        return;
    }
}

uint8_t w5_machine::system_byte() const {
    const port_bits in{input_word};
    return uint8_t((eeprom.do_read() & 1) | in(25) << 1 | 0x0C | in(22) << 4 | in(23) << 5 | 0xC0);
}

uint32_t w5_machine::control_read(uint32_t port) const {
    const port_bits in{input_word};
    switch (port) {
    case 0: {
        const uint32_t sys = system_byte();
        const uint32_t hi = 0xC0 | in(21) << 5 | in(10) << 4 | 0x0C | in(24) << 1 | in(26);
        const uint32_t lo = 0x80 | in(17) << 6 | in(16) << 5 | in(15) << 4 | 0x08 | in(6) << 2 | in(5) << 1 | in(4);
        return sys << 24 | sys << 16 | hi << 8 | lo;
    }
    case 1: {
        const uint32_t lo = in(14) << 7 | in(13) << 6 | in(12) << 5 | in(11) << 4 | in(3) << 3 | in(2) << 2 |
                            in(1) << 1 | in(0);
        return uint32_t(latch1) << 16 | lo;
    }
    case 2:
    case 3: return 0xFFFF0000;
    case 4: {
        const uint32_t b = 0xF8 | in(20) << 2 | in(19) << 1 | in(18);
        return 0xFFFF0000 | b << 8 | 0xFF;
    }
    case 5: return uint32_t(latch2) << 16 | 0xFF00 | 0xF8 | in(9) << 2 | in(8) << 1 | in(7);
    default: return 0xFFFFFFFF;
    }
}

void w5_machine::control_write(uint32_t port, uint32_t data, uint32_t mask) {
    switch (port) {
    case 1:
        if (mask > 0x00FFFFFF) {
            latch1 = uint16_t(data >> 16);
            coin_lockout[0] = ((data >> 24) & 1) ^ 1;
            coin_lockout[1] = ((data >> 25) & 1) ^ 1;
        }
        break;
    case 4:
        if (mask & 0xFF) {
            const uint8_t value = uint8_t(data);
            const uint8_t changed = eeprom_lines ^ value;
            eeprom_lines = value;
            if (changed & 0x04) eeprom.di_write((value >> 2) & 1);
            if (changed & 0x08) eeprom.clk_write((value >> 3) & 1);
            if (changed & 0x10) eeprom.cs_write((value >> 4) & 1);
        }
        break;
    case 5:
        if (mask > 0x00FFFFFF) latch2 = uint16_t(data >> 16);
        break;
    default: break;
    }
}

uint32_t main_map_read(uint32_t address, uint32_t mask) { return w5_machine::instance->main_read(address, mask); }

void main_map_write(uint32_t address, uint32_t data, uint32_t mask) {
    w5_machine::instance->main_write(address, data, mask);
}

namespace {

// Instruction fetches from program ROM and work RAM skip the callback: the
// CPU reads them through this page table, built for one machine and its ROM
// buffer. Pages of ROM lie wholly inside the program region; work RAM's
// 128 KB repeats over its 256 KB window, as main_read reads it.
struct fetch_table_state {
    m68ec020_cpu::fetch_page_table table{};
    const w5_machine* machine = nullptr;
    const uint32_t* rom = nullptr;
    size_t rom_words = 0;
};
fetch_table_state fetch_state;

constexpr uint32_t page_longs = 0x10000 / 4;

void refresh_fetch_pages() {
    fetch_table_state& f = fetch_state;
    const w5_machine* m = w5_machine::instance;
    if (!m) {
        if (m68ec020_cpu::fetch_pages == &f.table) m68ec020_cpu::fetch_pages = nullptr;
        f.machine = nullptr;
        return;
    }
    const std::vector<uint32_t>& rom = m->rom_regions.program;
    // Built for this machine and ROM buffer: the pages are still good (a CPU
    // start drops the table without making them wrong).
    if (f.machine == m && f.rom == rom.data() && f.rom_words == rom.size() && f.table.owner == &m->maincpu &&
        f.table.via == m->maincpu.fetch32) {
        m68ec020_cpu::fetch_pages = &f.table;
        return;
    }
    f.machine = m;
    f.rom = rom.data();
    f.rom_words = rom.size();
    f.table.owner = &m->maincpu;
    f.table.via = main_map_fetch;
    f.table.refresh = refresh_fetch_pages;
    for (auto& p : f.table.pages) p = nullptr;
    for (uint32_t page = 0; page < 0x200000 / 0x10000; page++)
        if (size_t(page + 1) * page_longs <= rom.size()) f.table.pages[page] = rom.data() + size_t(page) * page_longs;
    for (uint32_t page = 0x40; page < 0x44; page++)
        f.table.pages[page] = m->main_ram + (size_t(page & 1) * page_longs);
    m68ec020_cpu::fetch_pages = &f.table;
}

}  // namespace

uint32_t main_map_fetch(uint32_t address, uint32_t) {
    w5_machine* m = w5_machine::instance;
    // The first fetch of a started machine installs the table; later ones
    // come here only for pages the table leaves to this callback.
    if (m68ec020_cpu::fetch_pages != &fetch_state.table || fetch_state.table.owner != &m->maincpu)
        refresh_fetch_pages();
    return m->main_read(address, 0xFFFFFFFF);
}
