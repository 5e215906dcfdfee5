#pragma once
// The board's main CPU: an interpreter of the 68EC020 instruction set.
//
// The object is a plain record (no base class, no virtual functions) whose
// layout is fixed: the machine state stores its image byte for byte, so the
// members below are in image order and must not be moved (see the offset
// checks in m68ec020_cpu.cpp). Hot helpers (bus accessors, the instruction
// path, operand fetches) are inline here; instruction families build on them
// through m68ec020_ops.h.

#include <cstddef>
#include <cstdint>

// The small helpers that every handler runs (operand fetch, bus access, flag
// arithmetic) are forced inline: the compiler would otherwise call them out of
// line from the larger handlers, which costs more than the helpers themselves.
#define M68EC020_INLINE [[gnu::always_inline]] inline

struct m68ec020_cpu {
    using u8 = std::uint8_t;
    using u16 = std::uint16_t;
    using u32 = std::uint32_t;
    using u64 = std::uint64_t;
    using i32 = std::int32_t;

    // Bus and board callbacks: plain function pointers without a context; the
    // board reaches its machine through its process-wide pointer.
    using read32_fn = u32 (*)(u32 address, u32 lane_mask);
    using write32_fn = void (*)(u32 address, u32 data, u32 lane_mask);
    using fetch32_fn = u32 (*)(u32 address, u32 full_address);
    using vector_fn = int (*)(int level, u32 address_half);
    using irq_ack_fn = void (*)(int line);
    using reset_out_fn = void (*)(int state);
    using native_routine = void (*)(m68ec020_cpu*);
    using predecode_fn = native_routine (*)(u32 pc);
    // An instruction handler: reads its fields from ir, fetches its own
    // extension words; the loop charges the base cycles afterwards. A plain
    // function taking the object, so that dispatch is one indirect call with
    // nothing to adjust.
    using opcode_handler = void (*)(m68ec020_cpu&);

    static constexpr std::size_t state_size = 1840;   // bytes of the machine-state image
    static constexpr u32 cpu_type_ec020 = 8;
    static constexpr int address_error_throw = 10;    // the only value thrown by a fault

    // ---- image layout: keep the order ----------------------------------------
    predecode_fn predecode_hook;
    u64 interpreted_count;
    read32_fn read32;
    write32_fn write32;
    fetch32_fn fetch32;
    vector_fn vector_callback;
    irq_ack_fn irq_ack_callback;
    reset_out_fn reset_callback;
    u8 lines_are_levels;
    u8 pad_041;
    u8 has_fpu;
    u8 pad_043;
    u32 cpu_type;
    u32 regs[16];          // D0-D7, A0-A7; A7 is the active stack pointer
    u32 insn_start;
    u32 pc;
    u32 sp_bank[7];        // 0 USP, 4 ISP, 6 MSP
    u32 vbr;
    u32 sfc;
    u32 dfc;
    u32 cacr;
    u32 caar;
    u32 ir;
    u32 reserved_0c4[3];
    u32 flag_t1;           // 0x8000 when set
    u32 flag_t0;           // 0x4000 when set
    u32 flag_s;            // 4 when set
    u32 flag_m;            // 2 when set
    u32 flag_x;            // bit 8
    u32 flag_n;            // bit 7
    u32 flag_nz;           // Z is set when the word is 0
    u32 flag_v;            // bit 7
    u32 flag_c;            // bit 8
    u32 int_mask;          // mask level << 8
    u32 irq_level;         // input level << 8
    u32 stop_state;        // bit 0: stopped by STOP
    u32 prefetch_addr;
    u32 prefetch_data;
    u32 sr_mask;
    u32 instr_mode;
    u32 run_mode;          // 0 running, 1 in address-error processing, 2 after it
    u8 has_pmmu;
    u8 reserved_115[8];
    u8 save_regs_for_restart;
    u8 reserved_11e;
    u8 restart_pending;
    i32 extra_bcc_b_not_taken;
    i32 extra_bcc_w_not_taken;
    i32 extra_dbcc_taken;
    i32 extra_dbcc_expired;
    i32 extra_scc_true;
    i32 extra_movem_w;
    i32 extra_movem_l;
    i32 extra_shift;
    i32 reset_insn_cycles;
    i32 initial_cycles;
    i32 cycles;            // left in the current slice; the scheduler points at it
    i32 reset_cycles;      // non-zero: reset exception pending
    u32 trace_pending;
    u32 address_error_pending;
    u32 fault_address;
    u32 fault_access;
    u32 fault_fc;
    u32 input_lines;
    u32 nmi_pending;
    u32 pad_16c;
    const u16* handler_index;
    const u8* insn_cycles;
    const u8* exception_cycles;
    u8 reserved_188[270];
    u16 access_fc;
    u16 access_read;
    u8 access_size;        // 0 long, 1 byte, 2 word
    u8 pad_29b;
    u32 bus_error_address;
    u16 bus_error;
    u16 bus_error_fc;
    u16 bus_error_read;
    u16 bus_error_size;
    u8 pad_2a8[8];
    u32 icache_tag[128];
    u32 icache_data[128];
    u8 icache_valid[128];
    // ---- end of image -----------------------------------------------------------

    // Process-wide dispatch (the 68EC020 column only), built on the first start.
    static u16 handler_index_tables[65536];
    static u8 insn_cycle_tables[65536];
    static const u8 exception_cycle_tables[256];
    static const opcode_handler* opcode_handlers;
    static bool tables_built;
    static const u8 index_ea_cycles[64];

    // Program space without the fetch callback: a board may install a table of
    // 64 KB pages of the 24-bit space, each the page's longs as fetch32 would
    // give them, or null where fetch32 must answer (I/O, partial regions).
    // Process-wide, since the object's own layout is the machine-state image:
    // only the CPU object `owner` uses it, and only while its fetch32 is `via`.
    // `refresh` brings it up to date as each slice starts (the board may have
    // moved its memory); start() of the owner drops it.
    struct fetch_page_table {
        const m68ec020_cpu* owner;
        fetch32_fn via;
        void (*refresh)();
        const u32* pages[256];
    };
    static const fetch_page_table* fetch_pages;

    // The fetch page that the running slice reads program space from without a
    // callback: good for the whole slice, since the page is the memory itself.
    // Only execute opens the window, for its own object, and closes it before it
    // returns, so reads from outside a slice take the page table's checks.
    struct program_window {
        u32 page_base;         // 24-bit address of the page
        u32 page_size;         // bytes of the page; 0: no page
        const u32* page;
        const m68ec020_cpu* owner;
    };
    static program_window window;
    u32 program_long_miss(u32 address);

    // ---- board interface ----------------------------------------------------------
    m68ec020_cpu();
    void start();
    void reset() { apply_reset(); }
    void execute();
    template <bool Hooked>
    void run_instructions();
    void set_input_line(int line, int state);

    // Constants of the 68EC020 model that the model set-up stores: the eight
    // cycle adjustments (extra_bcc_b_not_taken to extra_shift, in member order),
    // the RESET instruction's cost and the implemented status-register bits. The
    // execute loop relies on them: with other adjustments a slice need not end.
    static constexpr i32 ec020_cycle_adjustments[8] = {-2, 0, 0, 4, 0, 4, 4, 1};
    static constexpr i32 ec020_reset_insn_cycles = 518;
    static constexpr u32 ec020_sr_mask = 0xF71F;

    // Machine-state image: save copies the object; load takes every byte but the
    // callbacks, hooks, instruction count and table pointers. An image that is not
    // of this model (model word and flags, status-register mask, cycle constants)
    // or whose stop state is not 0 or 1 is refused: false, the object unchanged.
    // Otherwise every value that indexes, shifts or counts is put back into range.
    void save_image(u8 (&out)[state_size]) const;
    [[nodiscard]] bool load_image(const u8 (&in)[state_size]);

    // ---- model set-up and reset -----------------------------------------------
    void clear_state();
    void init_common();
    void init_ec020();
    void init_hook() {}
    void apply_reset();
    static void build_opcode_tables();

    // ---- status register -------------------------------------------------------
    // Bank slot of the active stack pointer: 0 USP, 4 ISP, 6 MSP.
    u32 bank_index() const {
        const u32 s = flag_s & 4;
        return s | ((s >> 1) & flag_m & 2);
    }
    u32 get_ccr() const {
        return ((flag_x >> 4) & 0x10) | ((flag_n >> 4) & 8) | (flag_nz ? 0 : 4) | ((flag_v >> 6) & 2) |
               ((flag_c >> 8) & 1);
    }
    u32 get_sr() const {
        return flag_t1 | flag_t0 | int_mask | ((flag_s | flag_m) << 11) | get_ccr();
    }
    void set_ccr(u32 value) {
        flag_x = (value << 4) & 0x100;
        flag_n = (value << 4) & 0x80;
        flag_nz = (value & 4) ? 0 : 1;
        flag_v = (value << 6) & 0x80;
        flag_c = (value << 8) & 0x100;
    }
    void set_sr(u32 value);
    u32 data_fc() const { return (flag_s & 4) | 1; }
    u32 program_fc() const { return (flag_s & 4) | 2; }

    // Condition cc of opcode bits 11-8 on the split flag words.
    template <unsigned cc>
    bool test_condition() const {
        static_assert(cc < 16);
        if constexpr (cc == 0) return true;
        else if constexpr (cc == 1) return false;
        else if constexpr (cc == 2) return !(flag_c & 0x100) && flag_nz;
        else if constexpr (cc == 3) return (flag_c & 0x100) || !flag_nz;
        else if constexpr (cc == 4) return !(flag_c & 0x100);
        else if constexpr (cc == 5) return flag_c & 0x100;
        else if constexpr (cc == 6) return flag_nz;
        else if constexpr (cc == 7) return !flag_nz;
        else if constexpr (cc == 8) return !(flag_v & 0x80);
        else if constexpr (cc == 9) return flag_v & 0x80;
        else if constexpr (cc == 10) return !(flag_n & 0x80);
        else if constexpr (cc == 11) return flag_n & 0x80;
        else if constexpr (cc == 12) return !((flag_n ^ flag_v) & 0x80);
        else if constexpr (cc == 13) return (flag_n ^ flag_v) & 0x80;
        else if constexpr (cc == 14) return !((flag_n ^ flag_v) & 0x80) && flag_nz;
        else return ((flag_n ^ flag_v) & 0x80) || !flag_nz;
    }
    bool test_condition(unsigned cc) const;

    // ---- access latch ------------------------------------------------------------
    M68EC020_INLINE void latch(u32 fc, u32 read, u32 size) {
        access_fc = static_cast<u16>(fc);
        access_read = static_cast<u16>(read);
        access_size = static_cast<u8>(size);
    }

    // ---- data bus: any alignment, split into aligned longs, never faults --------
    M68EC020_INLINE u32 read_8(u32 address) {
        const u32 a = address & 0xFFFFFF;
        const u32 k = a & 3;
        return (read32(a - k, 0xFF000000u >> (8 * k)) >> (24 - 8 * k)) & 0xFF;
    }
    M68EC020_INLINE u32 read_16(u32 address) {
        const u32 a = address & 0xFFFFFF;
        const u32 k = a & 3;
        if (k != 3) return (read32(a - k, 0xFFFF0000u >> (8 * k)) >> (16 - 8 * k)) & 0xFFFF;
        return read_16_split(a);
    }
    M68EC020_INLINE u32 read_32(u32 address) {
        const u32 a = address & 0xFFFFFF;
        if ((a & 3) == 0) return read32(a, 0xFFFFFFFFu);
        return read_32_split(a);
    }
    M68EC020_INLINE void write_8(u32 address, u32 value) {
        const u32 a = address & 0xFFFFFF;
        const u32 k = a & 3;
        write32(a - k, (value & 0xFF) * 0x01010101u, 0xFF000000u >> (8 * k));
    }
    M68EC020_INLINE void write_16(u32 address, u32 value) {
        const u32 a = address & 0xFFFFFF;
        const u32 k = a & 3;
        const u32 v = value & 0xFFFF;
        if (k == 3) return write_16_split(a, v);
        write32(a - k, k == 1 ? v << 8 : v * 0x10001u, 0xFFFF0000u >> (8 * k));
    }
    M68EC020_INLINE void write_32(u32 address, u32 value) {
        const u32 a = address & 0xFFFFFF;
        if ((a & 3) == 0) return write32(a, value, 0xFFFFFFFFu);
        write_32_split(a, value);
    }
    // The accesses that cross into the next long (two bus calls), a is 24-bit.
    [[gnu::noinline]] u32 read_16_split(u32 a) {
        const u32 hi = read32(a - 3, 0x000000FF) & 0xFF;
        const u32 lo = read32((a + 1) & 0xFFFFFF, 0xFF000000u) >> 24;
        return (hi << 8) | lo;
    }
    [[gnu::noinline]] u32 read_32_split(u32 a) {
        const u32 k = a & 3;
        const u32 first = read32(a - k, 0xFFFFFFFFu >> (8 * k));
        const u32 second = read32((a - k + 4) & 0xFFFFFF, 0xFFFFFFFFu << (32 - 8 * k));
        return (first << (8 * k)) | (second >> (32 - 8 * k));
    }
    [[gnu::noinline]] void write_16_split(u32 a, u32 v) {
        write32(a - 3, v >> 8, 0x000000FF);
        write32((a + 1) & 0xFFFFFF, v << 24, 0xFF000000u);
    }
    [[gnu::noinline]] void write_32_split(u32 a, u32 value) {
        const u32 k = a & 3;
        write32(a - k, value >> (8 * k), 0xFFFFFFFFu >> (8 * k));
        write32((a - k + 4) & 0xFFFFFF, value << (32 - 8 * k), 0xFFFFFFFFu << (32 - 8 * k));
    }
    u32 read_16_fc(u32 address, u32 fc) { latch(fc, 1, 2); return read_16(address); }
    u32 read_32_fc(u32 address, u32 fc) { latch(fc, 1, 0); return read_32(address); }
    void write_16_fc(u32 address, u32 fc, u32 value) { latch(fc, 0, 2); write_16(address, value); }
    void write_32_fc(u32 address, u32 fc, u32 value) { latch(fc, 0, 0); write_32(address, value); }
    void write_data_8(u32 address, u32 value) { latch(data_fc(), 0, 1); write_8(address, value); }

    // ---- program space -----------------------------------------------------------
    // The aligned long of program space that holds the address.
    M68EC020_INLINE u32 program_long(u32 address) {
        const u32 a = address & 0xFFFFFC;
        const u32 offset = a - window.page_base;
        if (offset < window.page_size) return window.page[offset >> 2];
        if (!fetch_pages) return fetch32(a, address);
        return program_long_miss(address);
    }
    M68EC020_INLINE u32 read_program_16(u32 address) {
        const u32 v = program_long(address);
        return (address & 2) ? (v & 0xFFFF) : (v >> 16);
    }
    u32 read_program_32(u32 address) {
        if (!(address & 1)) return (read_program_16(address) << 16) | read_program_16(address + 2);
        const u32 w0 = read_program_16(address - 1);
        const u32 w1 = read_program_16(address + 1);
        const u32 w2 = read_program_16(address + 3);
        return ((w0 & 0xFF) << 24) | (w1 << 8) | (w2 >> 8);
    }
    // Byte and word of program space at any address (PC-relative operands).
    u32 read_program_8(u32 address) {
        const u32 w = read_program_16(address & ~1u);
        return (address & 1) ? (w & 0xFF) : (w >> 8);
    }
    u32 read_program_16_any(u32 address) {
        if (!(address & 1)) return read_program_16(address);
        return ((read_program_16(address - 1) & 0xFF) << 8) | (read_program_16(address + 1) >> 8);
    }

    // Instruction path: the 64-entry instruction cache in front of program space.
    // With the cache off the read is inline; the cache's look-up is not (its miss,
    // and a frozen cache, go on through icache_miss).
    M68EC020_INLINE u32 read_program_cached_16(u32 address) {
        if (!(cacr & 1)) return read_program_16(address);
        return read_icache_16(address);
    }
    [[gnu::noinline]] u32 read_icache_16(u32 address) {
        const u32 i = (address >> 2) & 63;
        const u32 tag = ((flag_s & 4) << 22) | (address >> 8);
        if (icache_valid[i] && icache_tag[i] == tag)
            return (address & 2) ? (icache_data[i] & 0xFFFF) : (icache_data[i] >> 16);
        return icache_miss(address);
    }
    u32 icache_miss(u32 address);
    void invalidate_icache() {
        for (u32& t : icache_tag) t = 0xFFFFFFFFu;
    }

    // ---- instruction stream --------------------------------------------------------
    [[noreturn]] void raise_address_error(u32 address, u32 access, u32 fc);
    M68EC020_INLINE u32 fetch_imm_16() {
        latch(program_fc(), 1, 2);
        if (pc & 1) raise_address_error(pc, 16, program_fc());
        if (prefetch_addr != pc) refill_prefetch();
        const u32 result = prefetch_data & 0xFFFF;
        pc += 2;
        prefetch_data = read_program_cached_16(pc);
        prefetch_addr = pc;
        return result;
    }
    // The prefetch does not hold the word at pc (after a jump, or a fetch from
    // outside the loop): it is read now.
    [[gnu::noinline]] void refill_prefetch() {
        prefetch_data = read_program_cached_16(pc);
        prefetch_addr = pc;
    }
    // The words at address and address + 2 through the instruction path: both
    // halves of one long when they share it, read at the same moment either way.
    M68EC020_INLINE void read_program_pair(u32 address, u32& first, u32& second) {
        if (!(cacr & 1) && !(address & 2)) {
            const u32 v = program_long(address);
            first = v >> 16;
            second = v & 0xFFFF;
            return;
        }
        first = read_program_cached_16(address);
        second = read_program_cached_16(address + 2);
    }
    u32 fetch_imm_32() {
        latch(program_fc(), 1, 0);
        if (pc & 1) raise_address_error(pc, 16, program_fc());
        if (prefetch_addr != pc) refill_prefetch();
        const u32 hi = prefetch_data & 0xFFFF;
        u32 lo;
        u32 next;
        read_program_pair(pc + 2, lo, next);
        pc += 4;
        prefetch_data = next;
        prefetch_addr = pc;
        return (hi << 16) | lo;
    }

    // ---- effective-address helpers shared by every family ------------------------
    u32& areg(u32 n) { return regs[8 + (n & 7)]; }
    u32& dreg(u32 n) { return regs[n & 7]; }
    u32 ea_disp() {
        const u32 base = regs[8 + (ir & 7)];
        return base + static_cast<u32>(static_cast<std::int16_t>(fetch_imm_16()));
    }
    u32 ea_idx() { return ea_index(regs[8 + (ir & 7)]); }
    u32 ea_index(u32 base);

    u32 read_inc_16() { u32& an = regs[8 + (ir & 7)]; const u32 a = an; an += 2; return read_16_fc(a, data_fc()); }
    u32 read_inc_32() { u32& an = regs[8 + (ir & 7)]; const u32 a = an; an += 4; return read_32_fc(a, data_fc()); }
    u32 read_dec_16() { u32& an = regs[8 + (ir & 7)]; an -= 2; return read_16_fc(an, data_fc()); }
    u32 read_dec_32() { u32& an = regs[8 + (ir & 7)]; an -= 4; return read_32_fc(an, data_fc()); }
    void push_16(u32 value) { regs[15] -= 2; write_16_fc(regs[15], data_fc(), value); }
    void push_32(u32 value) { regs[15] -= 4; write_32_fc(regs[15], data_fc(), value); }
    u32 pull_16() { const u32 a = regs[15]; regs[15] += 2; return read_16_fc(a, data_fc()); }
    u32 pull_32() { const u32 a = regs[15]; regs[15] += 4; return read_32_fc(a, data_fc()); }

    // ---- exceptions (m68ec020_exceptions.cpp) -------------------------------------
    u32 begin_exception();
    void push_frame_0(u32 frame_pc, u32 sr, u32 vector);
    void push_frame_1(u32 frame_pc, u32 sr, u32 vector);
    void push_frame_2(u32 frame_pc, u32 sr, u32 vector, u32 address);
    void push_frame_b(u32 frame_pc, u32 sr, u32 vector, u32 fault, u32 ssw);
    void illegal_exception();
    void privilege_exception();
    void line_a_exception();
    void line_f_exception();
    void trap_exception(u32 vector);
    void trap_n_exception(u32 n);
    void format_error_exception();
    void take_interrupt(u32 level);
    void check_interrupts();
    u32 acknowledge_interrupt(u32 address);
    void take_reset_exception();
    void trace_exception();
    void address_error_exception();
    int bkpt_acknowledge() { return -1; }
    // The charge of an exception that replaces its instruction (its base cycles
    // are taken back, so the instruction costs exactly the exception).
    i32 replacing_exception_cost(u32 vector) const {
        return static_cast<i32>(exception_cycles[vector & 0xFF]) - static_cast<i32>(insn_cycles[ir & 0xFFFF]);
    }

    // The handler of the ILLEGAL row, also the default of every unassigned opcode.
    static void op_illegal(m68ec020_cpu& c) { c.illegal_exception(); }
};
