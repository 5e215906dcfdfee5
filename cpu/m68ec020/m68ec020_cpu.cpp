// The CPU object: construction, model set-up, reset, input lines, the status
// register and the machine-state image.
#include "cpu/m68ec020/m68ec020.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>

// Sets up and resets the CPU object, maps the status register and input lines onto internal flag
// words, and saves or restores the object as a raw byte image. The constructor clears hooks and
// state, and start then adds the model's constants and the shared opcode tables. The S and M flags
// select the sp_bank entry that regs[15] stands for, so code changing them stores regs[15] first
// and reloads it afterwards. The image format depends on the object's layout, so moving a field
// changes the format.
static_assert(std::is_standard_layout_v<m68ec020_cpu>);
static_assert(std::is_trivially_copyable_v<m68ec020_cpu>);
static_assert(sizeof(m68ec020_cpu) == m68ec020_cpu::state_size);
// The machine-state image is the object itself; these offsets are its format.
static_assert(offsetof(m68ec020_cpu, lines_are_levels) == 0x040);
static_assert(offsetof(m68ec020_cpu, cpu_type) == 0x044);
static_assert(offsetof(m68ec020_cpu, regs) == 0x048);
static_assert(offsetof(m68ec020_cpu, insn_start) == 0x088);
static_assert(offsetof(m68ec020_cpu, sp_bank) == 0x090);
static_assert(offsetof(m68ec020_cpu, vbr) == 0x0AC);
static_assert(offsetof(m68ec020_cpu, ir) == 0x0C0);
static_assert(offsetof(m68ec020_cpu, flag_t1) == 0x0D0);
static_assert(offsetof(m68ec020_cpu, int_mask) == 0x0F4);
static_assert(offsetof(m68ec020_cpu, prefetch_addr) == 0x100);
static_assert(offsetof(m68ec020_cpu, run_mode) == 0x110);
static_assert(offsetof(m68ec020_cpu, has_pmmu) == 0x114);
static_assert(offsetof(m68ec020_cpu, save_regs_for_restart) == 0x11D);
static_assert(offsetof(m68ec020_cpu, restart_pending) == 0x11F);
static_assert(offsetof(m68ec020_cpu, extra_bcc_b_not_taken) == 0x120);
static_assert(offsetof(m68ec020_cpu, reset_insn_cycles) == 0x140);
static_assert(offsetof(m68ec020_cpu, cycles) == 0x148);
static_assert(offsetof(m68ec020_cpu, trace_pending) == 0x150);
static_assert(offsetof(m68ec020_cpu, nmi_pending) == 0x168);
static_assert(offsetof(m68ec020_cpu, handler_index) == 0x170);
static_assert(offsetof(m68ec020_cpu, exception_cycles) == 0x180);
static_assert(offsetof(m68ec020_cpu, access_fc) == 0x296);
static_assert(offsetof(m68ec020_cpu, access_size) == 0x29A);
static_assert(offsetof(m68ec020_cpu, bus_error_address) == 0x29C);
static_assert(offsetof(m68ec020_cpu, bus_error_size) == 0x2A6);
static_assert(offsetof(m68ec020_cpu, icache_tag) == 0x2B0);
static_assert(offsetof(m68ec020_cpu, icache_data) == 0x4B0);
static_assert(offsetof(m68ec020_cpu, icache_valid) == 0x6B0);

m68ec020_cpu::m68ec020_cpu() {
    predecode_hook = nullptr;
    interpreted_count = 0;
    read32 = nullptr;
    write32 = nullptr;
    fetch32 = nullptr;
    vector_callback = nullptr;
    irq_ack_callback = nullptr;
    reset_callback = nullptr;
    lines_are_levels = 1;
    clear_state();
}

// Zeroes from the byte after lines_are_levels to the end of the object, so the hooks and callbacks
// before it survive. The table pointers become null, so init_ec020 has to run before opcodes can
// be dispatched.
void m68ec020_cpu::clear_state() {
    // Everything from has_fpu's padding neighbour on is plain data.
    constexpr std::size_t keep_end = offsetof(m68ec020_cpu, lines_are_levels) + 1;
    std::memset(reinterpret_cast<unsigned char*>(this) + keep_end, 0, sizeof(*this) - keep_end);
    extra_scc_true = 0;
    extra_movem_w = 1;
    extra_movem_l = 1;
    extra_shift = 1;
}

void m68ec020_cpu::init_common() {
    has_pmmu = 0;
    std::memset(reserved_115, 0, sizeof reserved_115);
    if (!tables_built) {
        build_opcode_tables();
        tables_built = true;
    }
    cycles = 0;
}

void m68ec020_cpu::init_ec020() {
    init_common();
    cpu_type = cpu_type_ec020;
    init_hook();
    sr_mask = 0xF71F;
    has_fpu = 0;
    handler_index = handler_index_tables;
    insn_cycles = insn_cycle_tables;
    exception_cycles = exception_cycle_tables;
    reset_insn_cycles = 518;
    // load_image compares these adjustments with ec020_cycle_adjustments, so a value changed here
    // alone would make it reject images saved by this model.
    extra_bcc_b_not_taken = -2;
    extra_bcc_w_not_taken = 0;
    extra_dbcc_taken = 0;
    extra_dbcc_expired = 4;
    extra_scc_true = 0;
    extra_movem_w = 4;
    extra_movem_l = 4;
    extra_shift = 1;
    has_pmmu = 0;
}

const m68ec020_cpu::fetch_page_table* m68ec020_cpu::fetch_pages = nullptr;

void m68ec020_cpu::start() {
    // A table of an earlier object at this address would point at its memory.
    if (fetch_pages && fetch_pages->owner == this) fetch_pages = nullptr;
    init_ec020();
}

void m68ec020_cpu::apply_reset() {
    std::memset(reserved_115, 0, sizeof reserved_115);
    stop_state = 0;
    // Only cycles still left are dropped; a negative balance, meaning cycles already overspent, is
    // carried past the reset.
    if (cycles > 0) cycles = 0;
    trace_pending = 0;
    flag_t1 = 0;
    flag_t0 = 0;
    int_mask = 0x700;
    vbr = 0;
    sp_bank[bank_index()] = regs[15];
    flag_s = 4;
    flag_m = 0;
    regs[15] = sp_bank[4];
    prefetch_addr = 0x1000;
    pc = 0;
    run_mode = 0;
    // exception_cycles is null until init_ec020 has run, so a reset before that reads the static
    // table directly. Entry 0 gives 4 cycles.
    reset_cycles = exception_cycles ? exception_cycles[0] : exception_cycle_tables[0];
    invalidate_icache();
}

void m68ec020_cpu::set_sr(u32 value) {
    value &= sr_mask & 0xFFFF;
    flag_t1 = value & 0x8000;
    flag_t0 = value & 0x4000;
    int_mask = value & 0x700;
    set_ccr(value);
    sp_bank[bank_index()] = regs[15];
    // The shift brings S (0x2000) to 4 and M (0x1000) to 2. For a value of 0x3000 the shifted
    // result is 6, so both flags are set and regs[15] is reloaded from bank 6, the one
    // begin_exception uses when M is set.
    flag_s = (value >> 11) & 4;
    flag_m = (value >> 11) & 2;
    regs[15] = sp_bank[bank_index()];
}

void m68ec020_cpu::set_input_line(int line, int state) {
    if (!((line >= 0 && line <= 7) || line == 10)) return;
    const u32 bit = 1u << line;
    if (state == 1) input_lines |= bit;
    else input_lines &= ~bit;
    u32 level = 0;
    for (u32 n = 7; n >= 1; --n) {
        if (input_lines & (1u << n)) {
            level = n;
            break;
        }
    }
    const u32 old = irq_level;
    irq_level = level << 8;
    // Level 7 is latched on the change to it, because check_interrupts could not otherwise take it
    // while int_mask is 0x700. Holding the line latches nothing new, and dropping it here does not
    // clear the latch.
    if (level == 7 && old != 0x700) nmi_pending = 1;
}

bool m68ec020_cpu::test_condition(unsigned cc) const {
    switch (cc & 15) {
    case 0: return test_condition<0>();
    case 1: return test_condition<1>();
    case 2: return test_condition<2>();
    case 3: return test_condition<3>();
    case 4: return test_condition<4>();
    case 5: return test_condition<5>();
    case 6: return test_condition<6>();
    case 7: return test_condition<7>();
    case 8: return test_condition<8>();
    case 9: return test_condition<9>();
    case 10: return test_condition<10>();
    case 11: return test_condition<11>();
    case 12: return test_condition<12>();
    case 13: return test_condition<13>();
    case 14: return test_condition<14>();
    default: return test_condition<15>();
    }
}

void m68ec020_cpu::save_image(u8 (&out)[state_size]) const { std::memcpy(out, this, state_size); }

// Works on a copy that is assigned only at the end, so a rejected image leaves the CPU unchanged.
bool m68ec020_cpu::load_image(const u8 (&in)[state_size]) {
    constexpr std::size_t hooks_end = offsetof(m68ec020_cpu, lines_are_levels);
    constexpr std::size_t tables_begin = offsetof(m68ec020_cpu, handler_index);
    constexpr std::size_t tables_end = offsetof(m68ec020_cpu, reserved_188);
    m68ec020_cpu c = *this;
    auto* bytes = reinterpret_cast<unsigned char*>(&c);
    // The two copies skip the fields below lines_are_levels and the table pointers from
    // handler_index up to reserved_188. The pointers there belong to the running process, so the
    // current object's values stay.
    std::memcpy(bytes + hooks_end, in + hooks_end, tables_begin - hooks_end);
    std::memcpy(bytes + tables_end, in + tables_end, state_size - tables_end);
    // A state file is untrusted. The model's constants are not state: an image
    // holding others comes from another writer (a cycle adjustment below the
    // model's lets an instruction give cycles back, so a slice never ends), and
    // bit 1 of the stop state would halt this model for good.
    const i32 adjustments[8] = {c.extra_bcc_b_not_taken, c.extra_bcc_w_not_taken, c.extra_dbcc_taken,
                                c.extra_dbcc_expired,    c.extra_scc_true,        c.extra_movem_w,
                                c.extra_movem_l,         c.extra_shift};
    if (std::memcmp(adjustments, ec020_cycle_adjustments, sizeof adjustments) != 0) return false;
    if (c.cpu_type != cpu_type_ec020 || c.sr_mask != ec020_sr_mask || c.reset_insn_cycles != ec020_reset_insn_cycles)
        return false;
    if (c.lines_are_levels != 1 || c.has_fpu != 0 || c.has_pmmu != 0) return false;
    if (c.stop_state > 1) return false;
    // Values that the core uses as indexes, in shifts or in cycle arithmetic are
    // brought back into the ranges the core itself produces. (ir is masked
    // wherever it indexes a table.)
    c.flag_t1 &= 0x8000;
    c.flag_t0 &= 0x4000;
    c.flag_s &= 4;
    c.flag_m &= 2;
    c.int_mask &= 0x700;
    c.irq_level &= 0x700;
    auto clamp = [](i32& v, i32 lo, i32 hi) { v = v < lo ? lo : (v > hi ? hi : v); };
    // apply_reset takes reset_cycles from a table of bytes, so 255 is the most it can store.
    clamp(c.reset_cycles, 0, 255);
    clamp(c.cycles, -65536, 0x3FFFFFFF);
    for (u8& v : c.icache_valid) v = v ? 1 : 0;
    *this = c;
    return true;
}
