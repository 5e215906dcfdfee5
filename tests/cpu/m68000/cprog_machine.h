// The compiled C programs (built for the 68000 in tests/cpu/m68ec020/cprog.cmake) on
// the sound CPU: a flat 16 MB memory behind the bus functions, the program image at
// address 0 (its vectors give the stack and the start), run from the reset exception
// in slices of 512 cycles (about the board's) until the program writes its end
// marker. The tests compare the text it leaves with the host build's; the
// benchmarks time the run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_pages.h"
#include "cpu/m68000/m68000.h"

namespace m68k_bench {

class cprog_machine {
public:
    static constexpr uint32_t end_marker = 0x454E4421;    // "END!"
    static constexpr uint32_t error_marker = 0x45525221;  // "ERR!": an exception the program did not expect
    static constexpr uint32_t marker_address = 0xFFFFF0;
    static constexpr uint32_t exit_code_address = 0xFFFFF4;
    static constexpr uint32_t output_address = 0x300000;
    static constexpr int32_t slice = 512;

    // With `pages` the core accesses the memory straight through its pages, as the
    // board has it access its RAM and ROM; without, every access calls the bus functions.
    explicit cprog_machine(bool pages = true) {
        cpu.callbacks = {read, write, this};
        for (uint32_t p = 0; p < 256; p++) read_pages[p] = write_pages[p] = memory.data() + p * 0x8000;
        if (pages) offer_pages(cpu, read_pages, write_pages);
    }

    // The built program `name` (<name>_68000.bin) and its expected text (<name>.expected).
    static std::string binary_path(const std::string& dir, const std::string& name) {
        return dir + "/" + name + "_68000.bin";
    }
    static std::string expected_path(const std::string& dir, const std::string& name) {
        return dir + "/" + name + ".expected";
    }
    static bool read_file(const std::string& path, std::string& out) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        out.clear();
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
        return true;
    }

    // Memory cleared, the image placed at 0, the core started (the reset exception runs
    // first). False for an image that does not fit below the stack.
    bool load(const std::string& image) {
        if (image.empty() || image.size() > 0x100000) return false;
        std::fill(memory.begin(), memory.end(), uint16_t(0));
        for (size_t i = 0; i < image.size(); i++) {
            const uint16_t b = uint8_t(image[i]);
            memory[i >> 1] |= (i & 1) ? b : uint16_t(b << 8);
        }
        cpu.start();
        return true;
    }

    // Runs slices (of `slice_cycles`) until the end or error marker is written or
    // `cycle_limit` passes; returns the cycles run.
    int64_t run(int64_t cycle_limit, int32_t slice_cycles = slice) {
        int64_t used = 0;
        while (marker() == 0 && used < cycle_limit) {
            cpu.cycles = slice_cycles;
            cpu.run();
            used += slice_cycles;
        }
        return used;
    }

    uint32_t peek_long(uint32_t a) const { return uint32_t(word(a)) << 16 | word(a + 2); }
    uint32_t marker() const { return peek_long(marker_address); }
    // The text the program wrote (up to its first 0 byte) and its exit line, as the host
    // build prints them.
    std::string output() const {
        std::string text;
        for (uint32_t a = output_address; a < output_address + 0x100000; a++) {
            const uint8_t b = byte(a);
            if (b == 0) break;
            text += char(b);
        }
        char exit_line[32];
        std::snprintf(exit_line, sizeof exit_line, "exit %08x\n", unsigned(peek_long(exit_code_address)));
        return text + exit_line;
    }

    m68000_device cpu;
    const std::vector<uint16_t>& words() const { return memory; }

private:
    std::vector<uint16_t> memory = std::vector<uint16_t>(1 << 23);
    const uint16_t* read_pages[256];
    uint16_t* write_pages[256];
    uint16_t word(uint32_t a) const { return memory[(a & 0xFFFFFF) >> 1]; }
    uint8_t byte(uint32_t a) const { return uint8_t((a & 1) ? word(a) : word(a) >> 8); }
    static uint16_t read(void* user, uint32_t address, uint16_t) {
        return static_cast<cprog_machine*>(user)->word(address);
    }
    static void write(void* user, uint32_t address, uint16_t data, uint16_t lanes) {
        uint16_t& w = static_cast<cprog_machine*>(user)->memory[(address & 0xFFFFFF) >> 1];
        w = uint16_t((data & lanes) | (w & ~lanes));
    }
};

}  // namespace m68k_bench
