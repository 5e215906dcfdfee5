#pragma once
// A bare 68EC020 on 16 MB of flat memory, for the CPU tests.
//
//   m68ec020_bench b;                       // CPU started, tables built, memory zero
//   b.load_program("flow_branches");        // assembled test program at address 0
//   b.boot();                               // reset: SSP and PC from addresses 0 and 4
//   b.run_to_end();                         // until STOP or a write to bench_marker
//   EXPECT_EQ(b.peek32(0x2000), 0x1234u);
//
// or, without a program, a few opcode words placed by hand:
//   b.place(0x1000, {0x7005, 0x4E71});
//   b.start_at(0x1000);                     // supervisor, SR 0x2700, SSP 0x8000
//   int cost = b.step();                    // exactly one instruction; its cycles
//
// Every bus access can be recorded (b.logging = true) with its kind, address,
// lane mask and data. The callbacks have no context, so one bench is current at
// a time (the latest constructed).

#include "cpu/m68ec020/m68ec020.h"
#include "mv/large_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#ifndef M68EC020_PROGRAM_DIR
#define M68EC020_PROGRAM_DIR "."
#endif

// A write here ends run_to_end (programs: `st bench_marker` or any store).
inline constexpr std::uint32_t bench_marker = 0xFFFFF0;

struct bench_access {
    char kind;  // 'r' data read, 'w' data write, 'f' program fetch
    std::uint32_t address;
    std::uint32_t mask;
    std::uint32_t data;
    bool operator==(const bench_access&) const = default;
};

class m68ec020_bench {
public:
    using u32 = std::uint32_t;

    m68ec020_cpu cpu;
    // Fresh zeroed storage that is never written whole: a test touches a few pages
    // of it, and a bench is made for nearly every test.
    mv::large_buffer<std::uint8_t> mem = zeroed_memory();
    std::vector<bench_access> log;
    bool logging = false;
    bool marker_written = false;
    u32 marker_value = 0;
    std::vector<int> acknowledged;     // levels passed to the acknowledge callback
    bool release_on_ack = true;        // the acknowledge lowers the line (a held line)
    // Called after every data write (address, data, mask), as a device would see it.
    void (*write_hook)(m68ec020_bench&, u32 address, u32 data, u32 mask) = nullptr;

    m68ec020_bench() {
        current() = this;
        cpu.read32 = on_read;
        cpu.write32 = on_write;
        cpu.fetch32 = on_fetch;
        cpu.irq_ack_callback = on_ack;
        cpu.start();
    }
    ~m68ec020_bench() {
        if (current() == this) current() = nullptr;
    }
    m68ec020_bench(const m68ec020_bench&) = delete;
    m68ec020_bench& operator=(const m68ec020_bench&) = delete;

    // ---- memory -----------------------------------------------------------------
    std::uint8_t& byte(u32 a) { return mem[a & 0xFFFFFF]; }
    u32 peek8(u32 a) { return byte(a); }
    u32 peek16(u32 a) { return (peek8(a) << 8) | peek8(a + 1); }
    u32 peek32(u32 a) { return (peek16(a) << 16) | peek16(a + 2); }
    void poke8(u32 a, u32 v) { byte(a) = static_cast<std::uint8_t>(v); }
    void poke16(u32 a, u32 v) { poke8(a, v >> 8); poke8(a + 1, v); }
    void poke32(u32 a, u32 v) { poke16(a, v >> 16); poke16(a + 2, v); }
    void place(u32 a, std::initializer_list<u32> words) {
        for (u32 w : words) {
            poke16(a, w);
            a += 2;
        }
    }
    void set_vector(u32 vector, u32 handler) { poke32(cpu.vbr + 4 * vector, handler); }

    // Loads a program assembled by the test build (M68EC020_PROGRAM_DIR/<name>.bin).
    bool load_program(const std::string& name, u32 address = 0) {
        const std::string path = std::string(M68EC020_PROGRAM_DIR) + "/" + name + ".bin";
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        u32 a = address;
        int ch;
        while ((ch = std::fgetc(f)) != EOF && a < 0x1000000) byte(a++) = static_cast<std::uint8_t>(ch);
        std::fclose(f);
        return a > address;
    }

    // ---- running --------------------------------------------------------------------
    // Hardware reset: the next execute takes SSP and PC from addresses 0 and 4.
    void boot() { cpu.reset(); }

    // Starts at pc without a reset exception: supervisor state with the given SR
    // and stack pointers, prefetch empty, no exception pending.
    void start_at(u32 pc, u32 sr = 0x2700, u32 ssp = 0x8000, u32 usp = 0x7000) {
        cpu.reset();
        cpu.reset_cycles = 0;
        cpu.sp_bank[0] = usp;
        cpu.regs[15] = ssp;
        cpu.set_sr(sr);
        cpu.pc = pc;
        cpu.prefetch_addr = 1;  // odd: never equal to a pc
    }

    // One execute call with the given budget; returns the cycles used.
    int run(int budget) {
        cpu.cycles = budget;
        cpu.execute();
        return budget - cpu.cycles;
    }
    // Exactly one instruction (every instruction costs at least one cycle).
    int step() { return run(1); }

    // Runs slices until STOP, a marker write or the cycle limit; true when the
    // program ended by STOP or the marker.
    bool run_to_end(long long limit = 1000000) {
        marker_written = false;
        long long used = 0;
        while (used < limit) {
            used += run(1000);
            if (marker_written || (cpu.stop_state & 1)) return true;
        }
        return false;
    }

    void clear_log() { log.clear(); }

    static m68ec020_bench*& current() {
        static m68ec020_bench* c = nullptr;
        return c;
    }

private:
    static mv::large_buffer<std::uint8_t> zeroed_memory() {
        mv::large_buffer<std::uint8_t> m;
        if (!m.size_uninitialised(0x1000000)) std::fill(m.begin(), m.end(), std::uint8_t(0));
        return m;
    }
    // The bus callbacks read and write the memory directly: the tests are built
    // unoptimised, and the compiled C programs make millions of accesses.
    static u32 load_long(u32 a) {
        const std::uint8_t* p = current()->mem.data() + (a & 0xFFFFFC);
        return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
    }
    static u32 on_read(u32 address, u32 mask) {
        m68ec020_bench& b = *current();
        const u32 v = load_long(address);
        if (b.logging) b.log.push_back({'r', address, mask, v & mask});
        return v;
    }
    static void on_write(u32 address, u32 data, u32 mask) {
        m68ec020_bench& b = *current();
        if (b.logging) b.log.push_back({'w', address, mask, data & mask});
        std::uint8_t* p = b.mem.data() + (address & 0xFFFFFC);
        for (u32 lane = 0; lane < 4; ++lane) {
            const u32 shift = 24 - 8 * lane;
            if ((mask >> shift) & 0xFF) p[lane] = static_cast<std::uint8_t>(data >> shift);
        }
        if (b.write_hook) b.write_hook(b, address, data, mask);
        if ((address & 0xFFFFFC) == bench_marker) {
            b.marker_written = true;
            b.marker_value = data & mask;
            b.cpu.cycles = 0;  // ends the slice after this instruction
        }
    }
    static u32 on_fetch(u32 address, u32 /*full_address*/) {
        m68ec020_bench& b = *current();
        const u32 v = load_long(address);
        if (b.logging) b.log.push_back({'f', address, 0xFFFFFFFF, v});
        return v;
    }
    static void on_ack(int line) {
        m68ec020_bench& b = *current();
        b.acknowledged.push_back(line);
        if (b.release_on_ack) b.cpu.set_input_line(line, 0);
    }
};
