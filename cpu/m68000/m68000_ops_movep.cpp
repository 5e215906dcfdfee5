// MOVEP: a word or a long moved between a data register and every other byte of
// memory (EA, EA + 2, EA + 4, EA + 6 with EA = Ay + d16), the most significant byte
// at EA, for byte-wide peripherals on one half of the data bus. No condition code
// and no address register changes; the byte accesses never fault, so an odd EA puts
// every byte on the odd lane.
#include <type_traits>
#include <utility>

#include "cpu/m68000/m68000_alu.h"
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_steps.h"

namespace {

inline uint32_t& data_register(m68000_device& c) { return c.regs[(c.opcode >> 9) & 7]; }

// The effective address into prefetch_addr while the next opcode is read (label 2).
struct movep_address {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = c.areg(c.opcode) + m68k_alu::sign_extend_word(c.data_in);
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// The address of a byte access: prefetch_addr, which moves on by 2; the last byte
// sends it back to the program word after the instruction.
template <bool Last>
inline void byte_address(m68000_device& c) {
    c.bus_addr = c.prefetch_addr;
    c.prefetch_addr = Last ? c.pc + 4 : c.prefetch_addr + 2;
}

// Byte `Index` (0 the most significant) of a load of `Count` bytes, label L. data_in
// gathers each 16-bit half, its first byte high; the high half of a long reaches Dx
// behind its second byte, the low half behind the last byte.
template <int Index, int Count, int L>
struct movep_load_byte {
    static constexpr bool last = Index == Count - 1;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        byte_address<last>(c);
        if (last) c.ir = c.irc;
        M68K_DATA_READ_BYTE(L)
        if (Index % 2 == 0) {
            store_whole(c.data_in, (c.data_in & 0x00FF) | ((c.bus_value & 0xFF) << 8));
        } else {
            store_whole(c.data_in, (c.data_in & 0xFF00) | (c.bus_value & 0xFF));
            uint32_t& d = data_register(c);
            if (last) store_whole(d, (d & 0xFFFF0000u) | c.data_in);
            else store_whole(d, (d & 0xFFFF) | (uint32_t(c.data_in) << 16));
        }
        M68K_END
    }
};

// Byte `Index` of a store of `Count` bytes, label L: taken from Dx as the write is set up.
template <int Index, int Count, int L>
struct movep_store_byte {
    static constexpr bool last = Index == Count - 1;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        byte_address<last>(c);
        c.data_out = uint16_t(((data_register(c) >> (8 * (Count - 1 - Index))) & 0xFF) * 0x0101);
        M68K_DATA_WRITE_BYTE(L)
        M68K_END
    }
};

// The prefetch of the word after the instruction (label L) and the ending; a store
// moves the queue on here, a load did it at its last byte.
template <bool Store, int L>
struct movep_ending {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        if (Store) c.ir = c.irc;
        latch_decode(c);
        c.pc = c.prefetch_addr;
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

template <bool Store, int Count>
struct movep_state {
    template <int Index>
    using byte = std::conditional_t<Store, movep_store_byte<Index, Count, 2 * Index + 4>,
                                    movep_load_byte<Index, Count, 2 * Index + 4>>;
    static constexpr uint8_t highest = uint8_t(2 * Count + 4);
    template <bool Resume, size_t... I>
    static bool bytes(m68000_device& c, std::index_sequence<I...>) {
        return (byte<int(I)>::template run<Resume>(c) && ...);
    }
    template <bool Resume>
    static bool run(m68000_device& c) {
        return movep_address::run<Resume>(c) && bytes<Resume>(c, std::make_index_sequence<Count>()) &&
               movep_ending<Store, highest>::template run<Resume>(c);
    }
};

}  // namespace

void m68000_handlers_movep(m68000_handler_sink& s) {
    s.add<movep_state<false, 2>>(state_movep_w_disp_dn, movep_state<false, 2>::highest);
    s.add<movep_state<false, 4>>(state_movep_l_disp_dn, movep_state<false, 4>::highest);
    s.add<movep_state<true, 2>>(state_movep_w_dn_disp, movep_state<true, 2>::highest);
    s.add<movep_state<true, 4>>(state_movep_l_dn_disp, movep_state<true, 4>::highest);
}
