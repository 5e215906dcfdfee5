#include "reference_cases.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace m68k_bench {

std::string reference_case_path() {
    const std::string p = M68000_REFERENCE_CASES;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
        std::fclose(f);
        return p;
    }
    return {};
}

namespace {

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string t;
    while (in >> t) out.push_back(t);
    return out;
}

uint32_t hex(const std::string& s) { return uint32_t(std::stoul(s, nullptr, 16)); }

void read_bytes(const std::string& line, std::map<uint32_t, uint8_t>& out) {
    for (const std::string& t : split(line)) {
        const size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        out[hex(t.substr(0, eq))] = uint8_t(hex(t.substr(eq + 1)));
    }
}

std::vector<reference_case> load(const std::string& path) {
    std::vector<reference_case> cases;
    if (path.empty()) return cases;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return cases;
    std::string text;
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    gzclose(f);
    std::istringstream in(text);
    std::string line;
    reference_case* c = nullptr;
    while (std::getline(in, line)) {
        if (line.size() < 2) continue;
        const std::string rest = line.substr(2);
        switch (line[0]) {
        case 'c': {
            cases.emplace_back();
            c = &cases.back();
            const std::vector<std::string> t = split(line);
            c->opcode = uint16_t(hex(t.at(1)));
            const size_t p = line.find(' ', 5);
            c->shape = p == std::string::npos ? "" : line.substr(p + 1);
            break;
        }
        case 'I':
        case 'F': {
            const std::vector<std::string> t = split(rest);
            uint32_t* dst = line[0] == 'I' ? c->initial : c->final;
            for (size_t i = 0; i < 19 && i < t.size(); i++) dst[i] = hex(t[i]);
            break;
        }
        case 'M': read_bytes(rest, c->memory); break;
        case 'W': read_bytes(rest, c->writes); break;
        case 'C': c->cycles = std::stoll(rest); break;
        case 'B':
            for (const std::string& t : split(rest)) {
                // kind:addr:data@t
                reference_access a;
                a.write = t[0] == 'w';
                a.byte = t[1] == 'b';
                const size_t c1 = t.find(':'), c2 = t.find(':', c1 + 1), at = t.find('@');
                a.address = hex(t.substr(c1 + 1, c2 - c1 - 1));
                a.data = uint16_t(hex(t.substr(c2 + 1, at - c2 - 1)));
                a.when = std::stoll(t.substr(at + 1));
                c->bus.push_back(a);
            }
            break;
        default: break;
        }
    }
    return cases;
}

}  // namespace

const std::vector<reference_case>& reference_cases() {
    static const std::vector<reference_case> cases = load(reference_case_path());
    return cases;
}

std::vector<reference_case> read_reference_cases(const std::string& path) { return load(path); }

case_run run_case(bench& b, const reference_case& rc, const bench::slicing& how) {
    b.reset();
    for (const auto& [a, v] : rc.memory) b.poke(a, v);
    m68000_device& c = *b.cpu;
    for (int i = 0; i < 17; i++) c.regs[i] = rc.initial[i];
    c.sr = uint16_t(rc.initial[17]);
    c.alu_flags = c.sr & 0x1F;
    b.boundary_at(rc.initial[18]);
    case_run out;
    bench::slicing h = how;
    h.limit = 4 * rc.cycles + 200;  // the reference's length bounds a run that never ends
    if (h.budget > h.limit) h.budget = int32_t(h.limit);
    out.outcome = b.run_instruction(h);
    const m68000_device& d = *b.cpu;
    for (int i = 0; i < 17; i++) out.final[i] = d.regs[i];
    out.final[17] = d.sr;
    out.final[18] = (d.pc - 2) & 0xFFFFFF;
    out.log = b.log;
    out.memory = b.memory;
    out.state_block = b.state_block();
    for (const bus_access& a : b.log) out.address_error |= a.faulting;
    return out;
}

namespace {

const char* const reg_names[19] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "a0", "a1",
                                   "a2", "a3", "a4", "a5", "a6", "usp", "ssp", "sr", "pc"};

std::string describe(const bus_access& a) {
    char s[64];
    const bool byte = a.lanes != 0xFFFF;
    std::snprintf(s, sizeof s, "%c%c:%06x:%04x@%lld(%02x)", a.write ? 'w' : 'r', byte ? 'b' : 'w',
                  access_byte_address(a), byte ? unsigned(access_byte(a)) : a.data,
                  (long long)a.when, a.status);
    return s;
}
std::string describe(const reference_access& a) {
    char s[48];
    std::snprintf(s, sizeof s, "%c%c:%06x:%04x@%lld", a.write ? 'w' : 'r', a.byte ? 'b' : 'w', a.address, a.data,
                  (long long)a.when);
    return s;
}

}  // namespace

std::vector<bus_access> reference_view(const case_run& run) {
    std::vector<bus_access> v;
    for (const bus_access& a : run.log)
        if (!a.faulting) v.push_back(a);
    return v;
}

std::string comparison::text() const {
    std::string t = registers + cycles + bus + memory;
    if (t.size() > 2000) t = t.substr(0, 2000) + " ...";
    return t;
}

std::string compare_bus(const reference_case& rc, const std::vector<bus_access>& ours, size_t timed_until) {
    bool same = ours.size() == rc.bus.size();
    for (size_t i = 0; same && i < ours.size(); i++) {
        const bus_access& a = ours[i];
        const reference_access& r = rc.bus[i];
        const bool byte = a.lanes != 0xFFFF;
        const uint16_t data = byte ? access_byte(a) : a.data;
        const uint16_t rdata = r.byte ? uint16_t(r.data & 0xFF) : r.data;
        if (a.write != r.write || byte != r.byte || access_byte_address(a) != r.address || data != rdata) same = false;
        if (i < timed_until && a.when - ours[0].when != r.when - rc.bus[0].when) same = false;
    }
    if (same) return {};
    std::ostringstream why;
    why << " bus:";
    for (size_t i = 0; i < ours.size() && i < 24; i++) why << " " << describe(ours[i]);
    if (ours.size() > 24) why << " ...";
    why << " want:";
    for (size_t i = 0; i < rc.bus.size() && i < 24; i++) why << " " << describe(rc.bus[i]);
    why << ";";
    return why.str();
}

comparison compare_with_reference(const reference_case& rc, const case_run& run) {
    comparison out;
    std::ostringstream regs;
    if (run.outcome.runaway) regs << " runaway;";
    for (int i = 0; i < 19; i++) {
        uint32_t want = rc.final[i], got = run.final[i];
        if (i == 18) want &= 0xFFFFFF;
        if (want != got) regs << " " << reg_names[i] << " " << std::hex << got << " want " << want << std::dec << ";";
    }
    out.registers = regs.str();
    if (run.outcome.cycles != rc.cycles)
        out.cycles = " cycles " + std::to_string(run.outcome.cycles) + " want " + std::to_string(rc.cycles) + ";";
    const std::vector<bus_access> ours = reference_view(run);
    out.bus = compare_bus(rc, ours);
    // Memory as the reference sees it: the writes that reached its bus.
    std::map<uint32_t, uint8_t> mem = rc.memory;
    for (const bus_access& a : ours) {
        if (!a.write) continue;
        const uint32_t base = a.address & 0xFFFFFE;
        if (a.lanes & 0xFF00) mem[base] = uint8_t(a.data >> 8);
        if (a.lanes & 0x00FF) mem[base + 1] = uint8_t(a.data);
    }
    std::ostringstream m;
    int shown = 0;
    for (const auto& [a, v] : rc.writes) {
        auto it = mem.find(a);
        const uint8_t got = it == mem.end() ? 0 : it->second;
        if (got != v && shown++ < 8)
            m << " memory " << std::hex << a << " " << unsigned(got) << " want " << unsigned(v) << std::dec << ";";
    }
    for (const auto& [a, v] : mem) {
        if (rc.writes.count(a)) continue;
        auto it = rc.memory.find(a);
        const uint8_t before = it == rc.memory.end() ? 0 : it->second;
        if (v != before && shown++ < 8) m << " memory " << std::hex << a << " written " << unsigned(v) << std::dec << ";";
    }
    out.memory = m.str();
    return out;
}

std::string compare_runs(const case_run& a, const case_run& b) {
    std::ostringstream why;
    if (a.outcome.cycles != b.outcome.cycles)
        why << " cycles " << a.outcome.cycles << " vs " << b.outcome.cycles << ";";
    if (a.outcome.runaway != b.outcome.runaway) why << " runaway differs;";
    for (int i = 0; i < 19; i++)
        if (a.final[i] != b.final[i])
            why << " " << reg_names[i] << " " << std::hex << a.final[i] << " vs " << b.final[i] << std::dec << ";";
    if (a.log.size() != b.log.size()) {
        why << " " << a.log.size() << " accesses vs " << b.log.size() << ";";
    } else {
        for (size_t i = 0; i < a.log.size(); i++) {
            const bus_access &x = a.log[i], &y = b.log[i];
            if (x.write != y.write || x.status != y.status || x.address != y.address || x.lanes != y.lanes ||
                x.data != y.data || x.when != y.when) {
                why << " access " << i << " " << describe(x) << " vs " << describe(y) << ";";
                break;
            }
        }
    }
    if (a.memory != b.memory) why << " memory differs;";
    // The cycle counter itself differs by how the run was sliced; the rest must not.
    std::vector<uint8_t> sa = a.state_block, sb = b.state_block;
    if (sa.size() == sb.size() && sa.size() >= 112) {
        std::memset(sa.data() + 100, 0, 4);
        std::memset(sb.data() + 100, 0, 4);
        std::memset(sa.data() + 108, 0, 4);
        std::memset(sb.data() + 108, 0, 4);
    }
    if (sa != sb) {
        for (size_t i = 0; i < sa.size() && i < sb.size(); i++)
            if (sa[i] != sb[i]) {
                why << " state block differs at byte " << i << ";";
                break;
            }
    }
    return why.str();
}

}  // namespace m68k_bench
