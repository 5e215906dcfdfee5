/*
 * Emulates the chip as a state machine stepped by its input lines. Raising chip select arms it,
 * and each rising clock edge samples di to collect a start bit, a command and, for writes, a data
 * word. Erases take effect when the command's last bit arrives, writes when the last data bit
 * does. Contents change at once; the cycle time shows solely as busy_until, compared with the
 * scheduler's clock. Saved states carry the protocol position along with the words, while the
 * NVRAM image holds the words alone.
 */
#include "board/serial_eeprom.h"

#include <cstdint>

namespace {
// Works as a modulo because the word count is a power of two: 64 - 1 = 0x3F, so address 0x45 lands
// on word 5.
constexpr uint32_t address_mask = serial_eeprom::words - 1;
}

// With no scheduler the time stays zero, so the strict comparison with cs_rise_time in clk_write
// never passes and no start bit is accepted.
mv::emu_time_t serial_eeprom::now() const {
    return scheduler ? scheduler->now() : mv::emu_time_t{};
}

// A cycle counts as finished at the exact instant it ends, not one step later.
bool serial_eeprom::ready() const { return busy_until <= now(); }

// Clearing busy_until also ends a cycle in progress; its new contents are already in data, so
// nothing is lost.
void serial_eeprom::reset() {
    state = eeprom_state::idle;
    cs = clk = di = 0;
    writes_disabled = 1;
    command = eeprom_command::none;
    bit_count = 0;
    command_reg = 0;
    address = 0;
    shift_reg = 0;
    busy_until = {};
    cs_rise_time = {};
}

void serial_eeprom::di_write(uint32_t level) { di = uint8_t(level & 1); }

// Acts on changes of level alone. A finished or refused command leaves the chip in idle or busy,
// and the next one needs chip select to fall and rise again.
void serial_eeprom::cs_write(uint32_t level) {
    const uint8_t v = uint8_t(level & 1);
    if (v == cs) return;
    cs = v;
    if (v) {
        cs_rise_time = now();
        if (state == eeprom_state::idle) state = eeprom_state::wait_start;
    } else {
        // Abandons whatever was in progress; a running cycle keeps its end time.
        state = eeprom_state::idle;
    }
}

// Data is sampled on the rising edge, so di_write must come before the clk_write(1) that is to
// take the bit.
void serial_eeprom::clk_write(uint32_t level) {
    const uint8_t v = uint8_t(level & 1);
    if (v == clk) return;
    clk = v;
    if (!v) return;
    switch (state) {
    case eeprom_state::wait_start:
        // Leading zeros, a start bit while busy, and one given at the very instant
        // chip select rose are all ignored.
        if (di == 1 && ready() && cs_rise_time < now()) {
            bit_count = 0;
            command_reg = 0;
            state = eeprom_state::command;
        }
        break;
    case eeprom_state::command:
        command_reg = (command_reg << 1) | di;
        bit_count++;
        if (bit_count >= 8) execute_command();
        break;
    case eeprom_state::read_out:
        // The low half starts as ones: with the 1 shifted in on every later edge,
        // the line then reads 1 after the word's 16 bits, however long the clock runs
        // (a low half of zeros would show 16 spurious 0 bits after the word).
        if (bit_count == 0)
            shift_reg = uint32_t(data[address & address_mask]) << 16 | 0xFFFF;
        else
            shift_reg = (shift_reg << 1) + 1;
        // Saturates so that endless clocking (or a loaded count) cannot overflow.
        if (bit_count < INT32_MAX) bit_count++;
        break;
    case eeprom_state::data_in:
        shift_reg = (shift_reg << 1) | di;
        bit_count++;
        if (bit_count >= 16) finish_data_in();
        break;
    case eeprom_state::idle:
    case eeprom_state::busy:
        break;
    }
}

// Before the first clock of a read the line is 0, since execute_command clears shift_reg; the next
// rising edge then presents bit 15. To poll for the end of a write, chip select must be lowered
// and raised, because the busy state itself reads 1.
int serial_eeprom::do_read() const {
    switch (state) {
    case eeprom_state::read_out: return int(shift_reg >> 31);
    case eeprom_state::wait_start: return ready() ? 1 : 0;
    default: return 1;
    }
}

void serial_eeprom::start_cycle(int64_t length) {
    busy_until = mv::time_add(now(), mv::time_from_attoseconds(length));
    // Set even when the stored value did not change.
    dirty = 1;
}

void serial_eeprom::write_word(uint32_t addr, uint16_t value) {
    data[addr & address_mask] = value;
    start_cycle(write_cycle);
}

// Can clear bits but not set them: a word of 0x0FF0 written with 0x00FF becomes 0x00F0.
// write_word, in contrast, replaces the word outright.
void serial_eeprom::write_all(uint16_t value) {
    for (auto& w : data) w &= value;
    start_cycle(all_cycle);
}

void serial_eeprom::erase_word(uint32_t addr) {
    data[addr & address_mask] = 0xFFFF;
    start_cycle(erase_cycle);
}

void serial_eeprom::erase_all() {
    data.fill(0xFFFF);
    start_cycle(all_cycle);
}

// The start bit is not part of command_reg. Bits 10 000101 give 0x85: opcode 2, a read, of word 5.
void serial_eeprom::execute_command() {
    // Only the low 8 bits are the command; a longer shift (from a loaded state)
    // must not produce opcodes beyond the four.
    const uint32_t opcode = (command_reg >> 6) & 3;
    const uint32_t addr = command_reg & 0x3F;
    address = addr;
    bit_count = 0;
    switch (opcode) {
    case 2:
        command = eeprom_command::read;
        shift_reg = 0;
        state = eeprom_state::read_out;
        break;
    case 1:
        command = eeprom_command::write;
        shift_reg = 0;
        // The write protection is tested in finish_data_in, so a protected chip still clocks in
        // all 16 bits before dropping them.
        state = eeprom_state::data_in;
        break;
    case 3:
        command = eeprom_command::erase;
        if (!writes_disabled) {
            erase_word(addr);
            state = eeprom_state::busy;
        } else {
            state = eeprom_state::idle;
        }
        break;
    default:
        address = 0;
        // Opcode 0 takes its operation from the top two address bits and ignores the lower four:
        // command 0x30 has addr 0x30, and 0x30 >> 4 = 3 enables writes.
        switch (addr >> 4) {
        case 1:
            command = eeprom_command::write_all;
            shift_reg = 0;
            state = eeprom_state::data_in;
            break;
        case 2:
            command = eeprom_command::erase_all;
            if (!writes_disabled) {
                erase_all();
                state = eeprom_state::busy;
            } else {
                state = eeprom_state::idle;
            }
            break;
        case 3:
            command = eeprom_command::write_enable;
            writes_disabled = 0;
            state = eeprom_state::idle;
            break;
        default:
            command = eeprom_command::write_disable;
            writes_disabled = 1;
            state = eeprom_state::idle;
            break;
        }
        break;
    }
}

// Reached on the 16th data bit; dropping chip select earlier leaves the word unwritten.
void serial_eeprom::finish_data_in() {
    const uint16_t value = uint16_t(shift_reg & 0xFFFF);
    if (!writes_disabled && command == eeprom_command::write) {
        write_word(address, value);
        state = eeprom_state::busy;
    } else if (!writes_disabled && command == eeprom_command::write_all) {
        write_all(value);
        state = eeprom_state::busy;
    } else {
        state = eeprom_state::idle;
    }
}

// Field order and widths are the format and must match load_state. The words take 128 bytes, six
// single-byte fields 6 and four 32-bit fields 16, which leaves 32 of the 182 for the two times.
// The dirty flag is not stored.
void serial_eeprom::save_state(mv::state_writer& w) const {
    for (uint16_t v : data) w.write(v);
    w.write(uint8_t(state));
    w.write(cs);
    w.write(clk);
    w.write(di);
    w.write(writes_disabled);
    w.write(uint8_t(command));
    w.write(bit_count);
    w.write(command_reg);
    w.write(address);
    w.write(shift_reg);
    w.write_time(busy_until);
    w.write_time(cs_rise_time);
}

namespace {
// A flag or line level is 0 or 1; anything else is a damaged blob.
uint8_t read_bit(mv::state_reader& r) {
    const uint8_t v = r.read_u8();
    if (v > 1) {
        r.error = true;
        return 0;
    }
    return v;
}

// A stored time must be a valid emulated time (never included).
mv::emu_time_t read_checked_time(mv::state_reader& r) {
    const mv::emu_time_t t = r.read_time();
    if (t.attoseconds < 0 || t.attoseconds >= mv::attoseconds_per_second || t.seconds < 0) {
        r.error = true;
        return {};
    }
    // Whatever form of never the blob held becomes the one constant, so later comparisons see a
    // single value.
    return t.is_never() ? mv::emu_time_t::never : t;
}
}  // namespace

// Reading goes on after a bad field, with a harmless value in its place, so the members are
// already overwritten when the error flag is seen. Dirty keeps its value from before the load.
void serial_eeprom::load_state(mv::state_reader& r) {
    for (auto& v : data) v = r.read<uint16_t>();
    const uint8_t s = r.read_u8();
    // Checked before the cast, and against the last enumerator; a state added after busy would be
    // refused until this bound moves.
    if (s > uint8_t(eeprom_state::busy)) r.error = true;
    state = s > uint8_t(eeprom_state::busy) ? eeprom_state::idle : eeprom_state(s);
    cs = read_bit(r);
    clk = read_bit(r);
    di = read_bit(r);
    writes_disabled = read_bit(r);
    const uint8_t c = r.read_u8();
    if (c > uint8_t(eeprom_command::erase_all)) r.error = true;
    command = c > uint8_t(eeprom_command::erase_all) ? eeprom_command::none : eeprom_command(c);
    bit_count = r.read<int32_t>();
    if (bit_count < 0) {
        r.error = true;
        bit_count = 0;
    }
    command_reg = r.read<uint32_t>();
    address = r.read<uint32_t>();  // indexes modulo 64 where used
    shift_reg = r.read<uint32_t>();
    busy_until = read_checked_time(r);
    cs_rise_time = read_checked_time(r);
}

// High byte first whatever the host's byte order: a word 0 of 0x1234 gives bytes 0x12, 0x34.
eeprom_image serial_eeprom::image() const {
    eeprom_image img{};
    for (size_t n = 0; n < words; n++) {
        img[2 * n] = uint8_t(data[n] >> 8);
        img[2 * n + 1] = uint8_t(data[n] & 0xFF);
    }
    return img;
}

// Dirty is cleared once the copy is made, so from then on the caller alone knows that the image
// still has to be stored.
size_t serial_eeprom::nvram_get(uint8_t* buffer, size_t capacity) {
    if (!buffer || capacity < eeprom_image_size) return 0;
    const eeprom_image img = image();
    for (size_t i = 0; i < eeprom_image_size; i++) buffer[i] = img[i];
    dirty = 0;
    return eeprom_image_size;
}

// The protocol state and any running cycle are left as they are; only the words and dirty change.
bool serial_eeprom::nvram_set(const uint8_t* buffer, size_t size) {
    if (!buffer || size != eeprom_image_size) return false;
    for (size_t n = 0; n < words; n++) data[n] = uint16_t((buffer[2 * n] << 8) | buffer[2 * n + 1]);
    dirty = 0;
    return true;
}
