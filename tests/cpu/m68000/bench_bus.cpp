#include "bench_bus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace m68k_bench {

namespace {
bench* current = nullptr;  // the bench whose run is in progress (for the instruction hook)
}

bench::bench() : cpu(std::make_unique<m68000_device>()), spare(std::make_unique<m68000_device>()) {
    attach(*cpu);
    attach(*spare);
    cpu->start();
    spare->start();
    pristine = state_block();
}

void bench::reset() {
    memory.clear();
    log.clear();
    mv::state_reader r(pristine.data(), pristine.size());
    cpu->load_state(r);
}

bench::~bench() {
    if (current == this) current = nullptr;
}

void bench::attach(m68000_device& d) {
    d.callbacks.read = read_fn;
    d.callbacks.write = write_fn;
    d.callbacks.user = this;
}

void sparse_memory::set(uint32_t a, uint8_t v) {
    a &= 0xFFFFFF;
    std::unique_ptr<page>& p = pages_[a >> page_bits];
    if (!p) {
        if (spare_.empty()) {
            p = std::make_unique<page>();
        } else {
            p = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    p->bytes[a & page_mask] = v;
    if (!p->written[a & page_mask]) {
        p->written[a & page_mask] = true;
        written_.push_back(a);
    }
}

// Wipes only the bytes written, so a spare page is as clean as a new one without a
// fill of the whole page per case.
void sparse_memory::clear() {
    for (uint32_t a : written_) {
        page& p = *pages_[a >> page_bits];
        p.bytes[a & page_mask] = 0;
        p.written[a & page_mask] = false;
    }
    // Every page there holds a written byte, so this finds them all.
    for (uint32_t a : written_)
        if (pages_[a >> page_bits]) spare_.push_back(std::move(pages_[a >> page_bits]));
    written_.clear();
}

sparse_memory::byte_map sparse_memory::bytes() const {
    std::vector<uint32_t> order = written_;
    std::sort(order.begin(), order.end());
    byte_map out;
    for (uint32_t a : order) out.emplace_hint(out.end(), a, get(a));
    return out;
}

uint16_t bench::read_fn(void* user, uint32_t address, uint16_t lanes) {
    bench& b = *static_cast<bench*>(user);
    const uint16_t w = b.peek_word(address & 0xFFFFFE);
    bus_access a;
    a.status = b.cpu->bus_status;
    a.fc = uint8_t(b.cpu->function_code());
    a.address = address;
    a.lanes = lanes;
    a.data = w;
    a.when = b.stamp();
    a.faulting = lanes == 0xFFFF && (b.cpu->bus_addr & 1);
    b.log.push_back(a);
    b.check_limit(a.when);
    return w;
}

void bench::check_limit(int64_t when) {
    if (stop_limit < 0 || when < stop_limit || limit_reached) return;
    limit_reached = true;
    stopped_at = when + 4;
    cpu->cycles = 0;  // the access's charge leaves -4: the state splits behind it
}

void bench::write_fn(void* user, uint32_t address, uint16_t data, uint16_t lanes) {
    bench& b = *static_cast<bench*>(user);
    const uint32_t a24 = address & 0xFFFFFE;
    if (lanes & 0xFF00) b.poke(a24, uint8_t(data >> 8));
    if (lanes & 0x00FF) b.poke(a24 + 1, uint8_t(data));
    bus_access a;
    a.write = true;
    a.status = b.cpu->bus_status;
    a.fc = uint8_t(b.cpu->function_code());
    a.address = address;
    a.lanes = lanes;
    a.data = data;
    a.when = b.stamp();
    a.faulting = lanes == 0xFFFF && (b.cpu->bus_addr & 1);
    b.log.push_back(a);
    b.check_limit(a.when);
}

void bench::boundary_at(uint32_t address) {
    m68000_device& c = *cpu;
    c.ird = c.ir = peek_word(address);
    c.irc = c.data_in = peek_word(address + 2);
    c.pc = address + 2;
    c.prefetch_addr = address + 4;
    c.bus_addr = address + 2;
    c.bus_status = 0x12;
    c.select_stack_pointer();
    c.update_pending_interrupt();
    c.derive_opcode_constant();
    c.next_state = 0;
    c.substate = 0;
    c.state = c.decode_table[c.ird];
}

// The next instruction is about to start when the run loop calls the hook a second
// time, unless that call is the privilege violation that the instruction under test
// entered before its first access.
void bench::hook_fn(m68000_device& c) {
    bench* b = current;
    if (!b || b->stopped) return;
    b->hook_calls++;
    if (b->hook_calls < 2) return;
    if (b->hook_calls == 2 && c.state == state_privilege_violation && b->log.empty()) return;
    b->stopped = true;
    b->stopped_state = c.state;
    b->stopped_at = b->stamp();
    c.state = state_halted;  // its handler ends the slice at once
}

bool bench::load_program(const std::string& name, uint32_t address) {
    const std::string path = std::string(M68000_PROGRAM_DIR) + "/" + name + ".bin";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int ch;
    uint32_t a = address;
    while ((ch = std::fgetc(f)) != EOF) poke(a++, uint8_t(ch));
    std::fclose(f);
    return true;
}

void bench::run_cycles(int64_t total, int32_t slice) {
    for (int64_t done = 0; done < total; done += slice) {
        cpu->cycles = int32_t(total - done < slice ? total - done : slice);
        cpu->run();
    }
}

std::vector<uint8_t> bench::state_block() const {
    mv::state_writer w;
    cpu->save_state(w);
    return w.data;
}

bench::outcome bench::run_instruction(const slicing& how) {
    outcome out;
    current = this;
    m68000_instruction_hook = hook_fn;
    // A run that starts in a special state (no hook) ends at the first instruction.
    hook_calls = cpu->state <= state_trace ? 1 : 0;
    stopped = false;
    limit_reached = false;
    stop_limit = how.limit;
    used_before_slice = 0;
    cpu->cycles_owed = 0;
    while (!stopped) {
        if (used_before_slice >= how.limit + 4096) {  // no access to stop at
            out.runaway = true;
            break;
        }
        slice_budget = how.budget;
        cpu->cycles = how.budget;
        const size_t accesses = log.size();
        cpu->run();
        if (stopped) break;
        if (limit_reached) {
            out.runaway = true;
            break;
        }
        used_before_slice += how.budget;
        // A slice that ended behind an access inside a state: the label it stored.
        if (cpu->substate && log.size() != accesses) out.labels.push_back(cpu->substate);
        if (how.save_load) {
            // Into the other device, every field of its block scribbled over first, so
            // a field that the load does not restore shows.
            const std::vector<uint8_t> block = state_block();
            const std::vector<uint8_t> scribble(block.size(), 0xA5);
            mv::state_reader s(scribble.data(), scribble.size());
            spare->load_state(s);
            mv::state_reader r(block.data(), block.size());
            spare->load_state(r);
            std::swap(cpu, spare);
        }
    }
    if (stopped) {
        cpu->state = stopped_state;
        out.cycles = stopped_at;
    } else if (limit_reached) {
        out.cycles = stopped_at;
    } else {
        out.cycles = used_before_slice;
    }
    stop_limit = -1;
    m68000_instruction_hook = nullptr;
    current = nullptr;
    return out;
}

}  // namespace m68k_bench
