// The execute loop: pending reset, interrupts at slice start, the instruction
// loop with prefetch and dispatch, trace and address-error processing.
#include "cpu/m68ec020/m68ec020.h"

m68ec020_cpu::program_window m68ec020_cpu::window{};

namespace {

// Opens the program window for one slice of one object and closes it however
// the slice ends, so that nothing read from it outlives the slice.
struct window_scope {
    explicit window_scope(const m68ec020_cpu* cpu) { m68ec020_cpu::window = {0, 0, nullptr, cpu}; }
    ~window_scope() { m68ec020_cpu::window = {}; }
    window_scope(const window_scope&) = delete;
    window_scope& operator=(const window_scope&) = delete;
};

}  // namespace

m68ec020_cpu::u32 m68ec020_cpu::program_long_miss(u32 address) {
    const u32 a = address & 0xFFFFFC;
    if (const fetch_page_table* t = fetch_pages; t && t->owner == this && t->via == fetch32) {
        if (const u32* page = t->pages[a >> 16]) {
            if (window.owner == this) window = {a & 0xFF0000, 0x10000, page, this};
            return page[(a & 0xFFFF) >> 2];
        }
    }
    return fetch32(a, address);
}

void m68ec020_cpu::execute() {
    if (fetch_pages && fetch_pages->owner == this && fetch_pages->refresh) fetch_pages->refresh();
    const window_scope scope(this);
    initial_cycles = cycles;
    if (reset_cycles) {
        take_reset_exception();
        cycles -= reset_cycles;
        reset_cycles = 0;
        if (cycles <= 0) return;
    }
    if (nmi_pending) {
        nmi_pending = 0;
        take_interrupt(7);
    } else if (int_mask < irq_level) {
        take_interrupt(irq_level >> 8);
    }
    if (stop_state) {
        if (cycles > 0) cycles = 0;
        return;
    }
    // The hook is the board's to set between slices: the loop without it has
    // nothing to test for it.
    if (predecode_hook) run_instructions<true>();
    else run_instructions<false>();
}

template <bool Hooked>
void m68ec020_cpu::run_instructions() {
    // The model's columns are the process-wide tables themselves (handler_index
    // and insn_cycles point at them); reading them by name spares two registers.
    const opcode_handler* const handlers = opcode_handlers;
    // Counted here and added to interpreted_count as the loop ends or faults.
    u64 count = 0;
    for (;;) {
        try {
            while (cycles > 0) {
                if constexpr (Hooked) {
                    if (native_routine routine = predecode_hook(pc)) {
                        routine(this);
                        continue;
                    }
                }
                ++count;
                trace_pending = flag_t1;
                insn_start = pc;
                latch(program_fc(), 1, 2);
                // run_mode is left as it is on a fault, so that the address-error
                // processing can tell a fault that follows another one.
                if (pc & 1) raise_address_error(pc, 16, program_fc());
                run_mode = 0;
                u32 opcode;
                if (prefetch_addr == pc) {
                    opcode = prefetch_data & 0xFFFF;
                    prefetch_data = read_program_cached_16(pc + 2);
                } else {
                    read_program_pair(pc, opcode, prefetch_data);
                }
                pc += 2;
                prefetch_addr = pc;
                ir = opcode;
                handlers[handler_index_tables[opcode]](*this);
                cycles -= insn_cycle_tables[opcode];
                if (trace_pending) trace_exception();
            }
            interpreted_count += count;
            insn_start = pc;
            return;
        } catch (int thrown) {
            interpreted_count += count;
            count = 0;
            if (thrown != address_error_throw) throw;
            address_error_pending = 1;
            address_error_exception();
        }
    }
}

m68ec020_cpu::u32 m68ec020_cpu::icache_miss(u32 address) {
    if (cacr & 2) return read_program_16(address);  // frozen: nothing is filled
    const u32 i = (address >> 2) & 63;
    icache_data[i] = read_32(address & ~3u);
    icache_tag[i] = ((flag_s & 4) << 22) | (address >> 8);
    icache_valid[i] = 1;
    return (address & 2) ? (icache_data[i] & 0xFFFF) : (icache_data[i] >> 16);
}

// Extra cycles of the full index extension format, by bits 5-0 of the word.
const m68ec020_cpu::u8 m68ec020_cpu::index_ea_cycles[64] = {
    0, 0,  0,  0,  0, 0,  0,  0,  0, 0,  0,  0,  0, 0,  0,  0,   // BD size 00
    0, 5,  7,  7,  0, 5,  7,  7,  0, 5,  7,  7,  0, 5,  7,  7,   // 01 null
    2, 7,  9,  9,  0, 7,  9,  9,  0, 7,  9,  9,  0, 7,  9,  9,   // 10 word
    6, 11, 13, 13, 0, 11, 13, 13, 0, 11, 13, 13, 0, 11, 13, 13,  // 11 long
};

m68ec020_cpu::u32 m68ec020_cpu::ea_index(u32 base) {
    const u32 w = fetch_imm_16();
    u32 xn = regs[(w >> 12) & 15];
    if (!(w & 0x800)) xn = static_cast<u32>(static_cast<std::int16_t>(xn & 0xFFFF));
    const u32 scale = (w >> 9) & 3;
    if (!(w & 0x100)) return base + static_cast<u32>(static_cast<std::int8_t>(w & 0xFF)) + (xn << scale);

    cycles -= index_ea_cycles[w & 0x3F];
    if (w & 0x80) base = 0;
    const u32 index = (w & 0x40) ? 0 : xn << scale;
    u32 bd = 0;
    switch ((w >> 4) & 3) {
    case 2: bd = static_cast<u32>(static_cast<std::int16_t>(fetch_imm_16())); break;
    case 3: bd = fetch_imm_32(); break;
    default: break;
    }
    if ((w & 7) == 0) return base + index + bd;
    u32 od = 0;
    switch (w & 3) {
    case 2: od = static_cast<u32>(static_cast<std::int16_t>(fetch_imm_16())); break;
    case 3: od = fetch_imm_32(); break;
    default: break;
    }
    if (!(w & 4)) return read_32_fc(base + index + bd, data_fc()) + od;
    return read_32_fc(base + bd, data_fc()) + index + od;
}
