/*
 * Models the DUART's registers, interrupt logic, output port and counter/timer, and hands the
 * serial work to two duart_channel members. Register accesses arrive through read and write, and
 * some reads act as commands. Status changes pass through set_isr and clear_isr to update_irq,
 * which weighs isr against imr and calls the interrupt hook when the level changes. The scheduler
 * runs counter_tick, which rearms its own timer, raises counter-ready and in timer mode clocks
 * both channels. Until start has allocated that timer, the counter functions do nothing.
 */
#include "sound/mc68681.h"

#include <cstdio>

// The row is ACR bit 7 and the column the clock-select code: code 12 is 38400 in the first row and
// 19200 in the second. A 0 means the table itself has no rate for that code.
const uint32_t mc68681_baud_table[2][16] = {
    {50, 110, 134, 200, 300, 600, 1200, 1050, 2400, 4800, 7200, 9600, 38400, 0, 0, 0},
    {75, 110, 134, 150, 300, 600, 1200, 2000, 2400, 4800, 1800, 9600, 19200, 0, 0, 0},
};

namespace {

// Always returns false, so a check can write the reason and fail in one return statement.
bool refuse(char* error, size_t error_size, const char* why) {
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}

// OPCR bits 2-3 = 01: OP3 is the counter/timer output.
bool op3_is_counter(uint8_t opcr) { return (opcr & 0x0C) == 0x04; }

}  // namespace

// Each channel points back to this object, so a member-wise copy would leave the copy's channels
// tied to the original; the header deletes copying.
mc68681_device::mc68681_device() {
    channel_a.owner = this;
    channel_a.channel_number = 0;
    channel_b.owner = this;
    channel_b.channel_number = 1;
}

void mc68681_device::start(mv::scheduler& s, uint32_t clock_hz) {
    clock = clock_hz;
    counter_timer = s.timer_alloc(counter_tick, this, counter_timer_id);
    channel_a.owner = this;
    channel_a.channel_number = 0;
    channel_a.start(s, 0);
    channel_b.owner = this;
    channel_b.channel_number = 1;
    channel_b.start(s, 1);
}

void mc68681_device::reset() {
    counter_preset = 0;
    acr = imr = isr = opcr = 0;
    opr = 0;
    ipcr = 0;
    irq_output = 0;
    // Called whatever the previous level was, so the listener starts from a known inactive line.
    if (irq_hook) irq_hook(hook_user, 0);
    output_changed();
    acknowledged = 0;
    ivr = 0x0F;
    channel_a.reset();
    channel_b.reset();
}

// The pins carry the complement of OPR: setting OPR bit 6 alone sends 0xBF to the hook.
void mc68681_device::output_changed() {
    if (output_hook) output_hook(hook_user, uint8_t(opr ^ 0xFF));
}

uint32_t mc68681_device::baud_rate(int32_t channel, uint8_t code) const {
    const int set = (acr & 0x80) ? 1 : 0;
    const uint8_t c = code & 0x0F;
    // Only the first set has external codes: with a 500000 Hz external clock, code 14 gives 31250
    // and code 15 gives 500000.
    if (set == 0 && c >= 0x0E) {
        const uint32_t external = external_clock[channel ? 1 : 0];
        return c == 0x0E ? external / 16 : external;
    }
    return mc68681_baud_table[set][c];
}

uint8_t mc68681_device::read(uint32_t reg) {
    switch (reg & 0x0F) {
        case 0x0:
        case 0x1:
        case 0x2:
        case 0x3: return channel_a.read(reg & 3);
        case 0x4: {
            // The value is taken before the change bits in the high nibble are cleared, so the
            // reader sees each change once.
            const uint8_t v = ipcr;
            ipcr &= 0x0F;
            clear_isr(isr_input_change);
            return v;
        }
        case 0x5: return isr;
        case 0x6: return uint8_t(counter_read() >> 8);
        case 0x7: return uint8_t(counter_read());
        case 0xA: return 0x61;
        case 0x8:
        case 0x9:
        case 0xB: return channel_b.read(reg & 3);
        case 0xC: return ivr;
        // Bits 0-5 are the input pins and bit 7 reads as 1. Bit 6 is low while an acknowledged
        // interrupt is still pending.
        case 0xD: return uint8_t((input_port & 0x3F) | 0x80 | (acknowledged ? 0 : 0x40));
        // Reading this register or the next one is a command to the counter, so a read made just
        // to look would disturb it.
        case 0xE: start_counter_command(); return 0xFF;
        default: stop_counter_command(); return 0xFF;
    }
}

void mc68681_device::write(uint32_t reg, uint8_t data) {
    switch (reg & 0x0F) {
        case 0x0:
        case 0x1:
        case 0x2:
        case 0x3: channel_a.write(reg & 3, data); break;
        case 0x4: write_acr(data); break;
        case 0x5:
            imr = data;
            // A new mask can raise or drop the interrupt with isr unchanged.
            update_irq();
            break;
        // Only the preset changes here; a running count picks it up at its next reload.
        case 0x6: counter_preset = uint16_t((counter_preset & 0x00FF) | (data << 8)); break;
        case 0x7: counter_preset = uint16_t((counter_preset & 0xFF00) | data); break;
        case 0x8:
        case 0x9:
        case 0xA:
        case 0xB: channel_b.write(reg & 3, data); break;
        case 0xC: ivr = data; break;
        case 0xD: opcr = data; break;
        case 0xE:
            // Ones in data set OPR bits here and clear them at register 15; zeros leave bits
            // alone, so the program needs no read-modify-write.
            opr |= data;
            output_changed();
            break;
        default:
            opr &= uint8_t(~data);
            output_changed();
            break;
    }
}

void mc68681_device::write_acr(uint8_t data) {
    const uint8_t old = acr;
    acr = data;
    // Only a change of the mode bit starts or stops the timer. acr is already updated, because
    // counter_start takes its clock from it.
    if ((old ^ data) & 0x40) {
        if (data & 0x40) {
            square_wave = 0;
            counter_start(counter_reload());
        } else if (counter_timer) {
            counter_timer->enable(false);
        }
    }
    // Enabling an input whose change is already recorded raises the interrupt at once: ipcr 0x20
    // shifts to 0x02 and meets ACR bit 1.
    if (((ipcr >> 4) & acr) && !(isr & isr_input_change)) set_isr(isr_input_change);
    // The baud-rate set may have changed: both channels take their rates again.
    for (duart_channel* c : {&channel_a, &channel_b}) {
        c->set_clock_select(c->csr);
        c->update_status();
    }
}

// Leaves isr untouched; the flag lasts until update_irq finds nothing pending.
uint8_t mc68681_device::irq_acknowledge() {
    acknowledged = 1;
    return ivr;
}

void mc68681_device::update_irq() {
    const bool pending = (isr & imr) != 0;
    if (pending && !irq_output) {
        // The hook is called only on a change of level, and irq_output is updated first so that a
        // nested call sees the new level.
        irq_output = 1;
        if (irq_hook) irq_hook(hook_user, 1);
    } else if (!pending && irq_output) {
        irq_output = 0;
        if (irq_hook) irq_hook(hook_user, 0);
    }
    if (opcr & 0xF0) {
        // OP4-OP7 show interrupt sources: RxRDY/FFULL A and B, TxRDY A and B.
        const auto follow = [&](uint8_t opcr_bit, uint8_t op_bit, uint8_t isr_bit) {
            if (!(opcr & opcr_bit)) return;
            opr = (isr & isr_bit) ? uint8_t(opr | op_bit) : uint8_t(opr & ~op_bit);
        };
        follow(0x10, 0x10, isr_rxrdy_a);
        follow(0x20, 0x20, isr_rxrdy_b);
        follow(0x40, 0x40, isr_txrdy_a);
        follow(0x80, 0x80, isr_txrdy_b);
        output_changed();
    }
    if (!pending) acknowledged = 0;
}

void mc68681_device::set_isr(uint8_t bits) {
    // Bits already set cause no second pass through update_irq and its hooks.
    if ((isr | bits) == isr) return;
    isr |= bits;
    update_irq();
}

void mc68681_device::clear_isr(uint8_t bits) {
    if (!(isr & bits)) return;
    isr &= uint8_t(~bits);
    update_irq();
}

uint32_t mc68681_device::counter_clock() const {
    const uint32_t source = (acr >> 4) & 3;
    // In timer mode only source 3 divides the clock; in counter mode sources 1 and 2 count at a
    // channel's transmit rate.
    if (timer_mode()) return source == 3 ? clock / 16 : clock;
    switch (source) {
        case 0: return clock;
        case 1: return channel_a.transmit_rate;
        case 2: return channel_b.transmit_rate;
        default: return clock / 16;
    }
}

void mc68681_device::counter_start(uint32_t count) {
    if (counter_timer) counter_timer->adjust(mv::time_from_cycles(count, counter_clock()));
}

// No running count is stored: it is worked out from the time left on the timer at the current
// counter clock.
uint16_t mc68681_device::counter_read() const {
    if (!counter_timer) return 0;
    return uint16_t(mv::time_to_cycles(counter_timer->remaining(), counter_clock()) & 0xFFFF);
}

void mc68681_device::start_counter_command() {
    if (timer_mode()) square_wave = 0;
    counter_start(counter_reload());
}

void mc68681_device::stop_counter_command() {
    // In timer mode the wave keeps running, and the command only clears counter-ready.
    if (!timer_mode()) {
        if (counter_timer) counter_timer->enable(false);
        if (op3_is_counter(opcr)) opr &= uint8_t(~0x08);
    }
    clear_isr(isr_counter_ready);
}

void mc68681_device::counter_tick(void* user, int32_t) {
    mc68681_device& d = *static_cast<mc68681_device*>(user);
    if (!d.timer_mode()) {
        if (op3_is_counter(d.opcr)) d.opr |= 0x08;
        d.set_isr(isr_counter_ready);
        // Past zero the counter carries on from 0xFFFF instead of reloading the preset.
        d.counter_start(0xFFFF);
        return;
    }
    d.square_wave ^= 1;
    if (op3_is_counter(d.opcr)) {
        d.opr ^= 0x08;
        d.output_changed();
    }
    d.channel_a.timer_clock_tick(d.square_wave);
    d.channel_b.timer_clock_tick(d.square_wave);
    // One counter-ready per period of the wave, at its falling edge.
    if (d.square_wave == 0) d.set_isr(isr_counter_ready);
    // Each expiry is half a period: a preset of 2000 at 4 MHz toggles the wave every 500 µs and
    // gives counter-ready every 1 ms.
    d.counter_start(d.counter_reload());
}

void mc68681_device::save_state(mv::state_writer& w) const {
    w.write(acr);
    w.write(imr);
    w.write(isr);
    w.write(opcr);
    w.write(opr);
    w.write(counter_preset);
    w.write(ipcr);
    w.write(input_port);
    w.write(square_wave);
    w.write(irq_output);
    w.write(acknowledged);
    w.write(ivr);
    channel_a.save_state(w);
    channel_b.save_state(w);
}

// Reads in save_state's order and assigns the members directly, so neither hook is called from
// here.
void mc68681_device::load_state(mv::state_reader& r) {
    r.read_into(acr);
    r.read_into(imr);
    r.read_into(isr);
    r.read_into(opcr);
    r.read_into(opr);
    r.read_into(counter_preset);
    r.read_into(ipcr);
    r.read_into(input_port);
    r.read_into(square_wave);
    r.read_into(irq_output);
    r.read_into(acknowledged);
    r.read_into(ivr);
    channel_a.load_state(r);
    channel_b.load_state(r);
}

bool mc68681_device::check_loaded_state(char* error, size_t error_size) const {
    if (irq_output > 1 || acknowledged > 1 || square_wave < 0 || square_wave > 1)
        return refuse(error, error_size, "DUART flag out of range");
    // Channel B is examined only if A passes, so A's reason is not overwritten.
    return channel_a.check_loaded_state(error, error_size) && channel_b.check_loaded_state(error, error_size);
}
