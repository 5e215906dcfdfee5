/*
 * Turns text records of single 68000 instructions, plain or gzip-compressed, into reference_case
 * objects, runs them on a bench and puts any difference into words. Loading goes file by file: the
 * index of a path becomes the file number of its cases, and the shared set is parsed once and kept
 * for the process. A run loads a case's state into the bench, executes it and takes a snapshot,
 * which is then held against the case or against a second snapshot. Differences travel as strings,
 * and an empty string means agreement.
 */
#include "reference_cases.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace m68k_bench {

namespace {

bool readable(const std::string& p) {
    FILE* f = std::fopen(p.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// A parser over one line: hexadecimal and decimal fields separated by blanks.
struct cursor {
    const char* p;
    const char* end;
    void blanks() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) p++;
    }
    // Moves past blanks as a side effect, so after a true result the cursor stands on the first
    // character of a field.
    bool more() {
        blanks();
        return p < end;
    }
    static int digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Stops at the first character that is no digit of the base and leaves the cursor there: "1f="
    // in base 16 gives 31 and stays on '='. With no digit at all the result is 0, and larger
    // values wrap at 32 bits.
    uint32_t number(int base) {
        uint32_t v = 0;
        int d;
        while (p < end && (d = digit(*p)) >= 0 && d < base) v = v * uint32_t(base) + uint32_t(d), p++;
        return v;
    }
    void skip(char c) {
        if (p < end && *p == c) p++;
    }
    void word() {
        while (p < end && *p != ' ') p++;
    }
};

// addr=byte pairs.
void read_bytes(cursor c, std::map<uint32_t, uint8_t>& out) {
    while (c.more()) {
        const uint32_t a = c.number(16);
        c.skip('=');
        // An address listed twice keeps its last byte.
        out[a] = uint8_t(c.number(16));
        // Drops whatever is left of the field, so the next round starts at a new pair even if this
        // one held an unexpected character.
        c.word();
    }
}

// False when the file cannot be read to its end (a read error, or a compressed
// stream cut short, which zlib reports only at the close): its cases are then not
// taken, since part of a file must not pass for all of it.
bool load_file(const std::string& path, int file, std::vector<reference_case>& cases) {
    // gzopen also passes uncompressed files through unchanged, so both kinds load here.
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    std::string text;
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    // The close comes first in the condition so that the handle is released after a read error
    // too. Parsing starts only behind this check, so a failed file adds no case.
    if (gzclose(f) != Z_OK || n < 0) return false;
    // Points into `cases`, whose growth may move the elements. It is set again after every
    // emplace_back and must not be kept across one.
    reference_case* rc = nullptr;
    for (size_t at = 0; at < text.size();) {
        size_t eol = text.find('\n', at);
        // The last line may lack its newline; it then ends with the text.
        if (eol == std::string::npos) eol = text.size();
        const char* line = text.data() + at;
        const size_t len = eol - at;
        at = eol + 1;
        // A record needs its tag letter and the separator behind it, since the cursor starts two
        // characters in.
        if (len < 2) continue;
        cursor c{line + 2, line + len};
        if (line[0] == 'c') {  // case OPCODE SHAPE
            cases.emplace_back();
            rc = &cases.back();
            rc->file = file;
            c.p = line + 4;
            c.blanks();
            rc->opcode = uint16_t(c.number(16));
            c.blanks();
            // The shape is the whole rest of the line, inner blanks included.
            rc->shape.assign(c.p, c.end);
            continue;
        }
        // Records ahead of the first case line belong to no case and are ignored.
        if (!rc) continue;
        switch (line[0]) {
        case 'I':
        case 'F': {
            uint32_t* dst = line[0] == 'I' ? rc->initial : rc->final;
            // Values past the nineteenth are ignored, and missing ones stay 0 from the
            // initializer.
            for (int i = 0; i < 19 && c.more(); i++) dst[i] = c.number(16), c.word();
            break;
        }
        case 'M': read_bytes(c, rc->memory); break;
        case 'W': read_bytes(c, rc->writes); break;
        case 'C':
            c.blanks();
            rc->cycles = c.number(10);
            // A case of 4 cycles gets a limit of 164.
            rc->limit = rc->cycles + 160;  // the bound of a run that never ends
            break;
        case 'B':
            while (c.more()) {  // kind:addr:data@t
                reference_access a;
                // For example "rb:001000:00ff@6" is a byte read of ff at address 1000 hex at time
                // 6. Address and data are hexadecimal, the time is decimal.
                a.write = *c.p == 'w';
                a.byte = c.p + 1 < c.end && c.p[1] == 'b';
                c.p += 2;
                c.skip(':');
                a.address = c.number(16);
                c.skip(':');
                a.data = uint16_t(c.number(16));
                c.skip('@');
                a.when = c.number(10);
                c.word();
                rc->bus.push_back(a);
            }
            break;
        default: break;
        }
    }
    return true;
}

// The cases of the files at `paths` in order, and which files could not be read
// (or opened).
struct loaded_cases {
    std::vector<reference_case> cases;
    std::vector<bool> unreadable;
};

loaded_cases load_files(const std::vector<std::string>& paths) {
    loaded_cases out;
    for (size_t file = 0; file < paths.size(); file++) {
        const size_t before = out.cases.size();
        const bool read = load_file(paths[file], int(file), out.cases);
        // Cuts back to the count before this file, so an unreadable file leaves no cases and those
        // of earlier files stay.
        if (!read) out.cases.resize(before);
        // One entry per path, readable or not, because missing_in looks it up by the same index as
        // the path.
        out.unreadable.push_back(!read);
    }
    return out;
}

// Which of the files at `paths` gave no case, and why where it is there.
std::string missing_in(const std::vector<std::string>& paths, const loaded_cases& loaded) {
    std::string missing;
    for (size_t file = 0; file < paths.size(); file++) {
        size_t n = 0;
        for (const reference_case& rc : loaded.cases) n += size_t(rc.file) == file;
        if (n > 0) continue;
        // A path that cannot be opened stands alone. The other two reasons tell a file that failed
        // while being read from one read to its end without a case line.
        const char* why = !readable(paths[file]) ? "" : loaded.unreadable[file] ? " (unreadable)" : " (no case in it)";
        missing += std::string(missing.empty() ? "" : ", ") + paths[file] + why;
    }
    return missing;
}

const std::vector<std::string>& shared_paths() {
    static const std::vector<std::string> paths(std::begin(reference_case_files), std::end(reference_case_files));
    return paths;
}

const loaded_cases& shared_cases() {
    // The first call does the reading and later calls return the same object, so references handed
    // out stay valid, but a file changed afterwards is not noticed.
    static const loaded_cases loaded = load_files(shared_paths());
    return loaded;
}

}  // namespace

const std::vector<reference_case>& reference_cases() { return shared_cases().cases; }

std::string missing_reference_files() {
    std::string missing;
    for (const char* p : reference_case_files)
        if (!readable(p)) missing += std::string(missing.empty() ? "" : ", ") + p;
    return missing;
}

std::string missing_reference_cases() { return missing_in(shared_paths(), shared_cases()); }

std::string missing_cases_in(const std::vector<std::string>& paths) { return missing_in(paths, load_files(paths)); }

bool reference_cases_required() {
    const char* v = std::getenv("M68000_REFERENCE_CASES_REQUIRED");
    // Unset, empty and "0" mean not required; any other text, even "no", means required.
    return v && *v && std::string(v) != "0";
}

case_run run_case(bench& b, const reference_case& rc, const bench::slicing& how) {
    // The reset has to come before the memory and registers are filled in, so that the case's own
    // state is what the instruction starts from.
    b.reset();
    for (const auto& [a, v] : rc.memory) b.poke(a, v);
    m68000_device& c = *b.cpu;
    for (int i = 0; i < 17; i++) c.regs[i] = rc.initial[i];
    c.sr = uint16_t(rc.initial[17]);
    // The core keeps the condition codes apart from sr, so both must be set alike: an sr of 2704
    // hex gives flags of 04.
    c.alu_flags = c.sr & 0x1F;
    b.boundary_at(rc.initial[18]);
    bench::slicing h = how;
    // The case's own limit replaces any the caller set, so split and unsplit runs of one case stop
    // by the same bound.
    h.limit = run_limit(rc);
    return capture_run(b, b.run_instruction(h));
}

case_run capture_run(const bench& b, const bench::outcome& outcome) {
    case_run out;
    out.outcome = outcome;
    const m68000_device& d = *b.cpu;
    for (int i = 0; i < 17; i++) out.final[i] = d.regs[i];
    out.final[17] = d.sr;
    // The core's pc stands 2 ahead of the recorded one, and addresses have 24 bits: 1004 hex
    // becomes 1002, and 0 wraps to fffffe.
    out.final[18] = (d.pc - 2) & 0xFFFFFF;
    out.log = b.log;
    out.memory = b.memory;
    out.state_block = b.state_block();
    for (const bus_access& a : b.log) out.address_error |= a.faulting;
    return out;
}

namespace {

// The order must follow the indexes of initial and final, with sr at 17 and pc at 18, or
// differences are reported under the wrong register.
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
    // A status of 0 is not checked in the comparison, so it is not printed either.
    if (a.status) std::snprintf(s + std::strlen(s), sizeof s - std::strlen(s), "(%02x)", a.status);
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
    // Memory comes last in the text and is therefore the first part lost to the cut.
    if (t.size() > 2000) t = t.substr(0, 2000) + " ...";
    return t;
}

std::string compare_bus(const reference_case& rc, const std::vector<bus_access>& ours, size_t timed_until) {
    // Different lengths settle the result at once, and the loop below then never indexes past the
    // shorter list.
    bool same = ours.size() == rc.bus.size();
    for (size_t i = 0; same && i < ours.size(); i++) {
        const bus_access& a = ours[i];
        const reference_access& r = rc.bus[i];
        const bool byte = a.lanes != 0xFFFF;
        const uint16_t data = byte ? access_byte(a) : a.data;
        // For a byte access only the low half of the recorded data counts: 3412 hex is compared as
        // 12.
        const uint16_t rdata = r.byte ? uint16_t(r.data & 0xFF) : r.data;
        if (a.write != r.write || byte != r.byte || access_byte_address(a) != r.address || data != rdata ||
            a.faulting != r.faulting || (r.status && a.status != r.status))
            same = false;
        // `timed_until` is a count of accesses, not a time. An access logged at 8 matches a
        // recorded time of 10.
        if (i < timed_until && a.when + reference_time_offset != r.when) same = false;
    }
    if (same) return {};
    std::ostringstream why;
    why << " bus:";
    for (size_t i = 0; i < ours.size() && i < 28; i++) why << " " << describe(ours[i]) << (ours[i].faulting ? "!" : "");
    if (ours.size() > 28) why << " ...";
    why << " want:";
    for (size_t i = 0; i < rc.bus.size() && i < 28; i++) {
        reference_access r = rc.bus[i];
        // Brings the copy onto the bench's clock, so that matching accesses print equal times in
        // both lists.
        r.when -= reference_time_offset;
        why << " " << describe(r) << (r.faulting ? "!" : "");
    }
    why << ";";
    return why.str();
}

comparison compare_with_reference(const reference_case& rc, const case_run& run) {
    comparison out;
    std::ostringstream regs;
    // The word tells what the run did: it ended though the case is endless, or ran away though the
    // case ends.
    if (run.outcome.runaway != rc.endless) regs << (rc.endless ? " ends;" : " runaway;");
    for (int i = 0; i < 19; i++) {
        uint32_t want = rc.final[i], got = run.final[i];
        // Only the wanted pc needs the mask, as capture_run has already cut the other to 24 bits.
        if (i == 18) want &= 0xFFFFFF;
        if (want != got) regs << " " << reg_names[i] << " " << std::hex << got << " want " << want << std::dec << ";";
    }
    out.registers = regs.str();
    if (run.outcome.cycles != rc.cycles)
        out.cycles = " cycles " + std::to_string(run.outcome.cycles) + " want " + std::to_string(rc.cycles) + ";";
    // The full log goes in, faulting accesses included, so an expectation must list those as well,
    // marked as faulting.
    out.bus = compare_bus(rc, run.log);
    // Memory: every byte the run left against the case's bytes with its writes on top
    // (a byte the case does not list reads 0 here).
    std::map<uint32_t, uint8_t> want = rc.memory;
    for (const auto& [a, v] : rc.writes) want[a] = v;
    std::ostringstream m;
    int shown = 0;
    auto at = [](const std::map<uint32_t, uint8_t>& mem, uint32_t a) {
        auto it = mem.find(a);
        return it == mem.end() ? uint8_t(0) : it->second;
    };
    for (const auto& [a, v] : want)
        if (at(run.memory, a) != v && shown++ < 8)
            m << " memory " << std::hex << a << " " << unsigned(at(run.memory, a)) << " want " << unsigned(v) << std::dec
              << ";";
    // The other direction: bytes the run holds that the case does not expect. A 0 passes, as it
    // equals an unlisted byte.
    for (const auto& [a, v] : run.memory)
        if (!want.count(a) && v != 0 && shown++ < 8)
            m << " memory " << std::hex << a << " written " << unsigned(v) << std::dec << ";";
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
                // Only the first differing access is reported, since one shift in time tends to
                // change all that follow.
                break;
            }
        }
    }
    // Stricter than the comparison with a case: here an entry holding 0 differs from no entry.
    if (a.memory != b.memory) why << " memory differs;";
    // The cycle counter itself differs by how the run was sliced; the rest must not.
    std::vector<uint8_t> sa = a.state_block, sb = b.state_block;
    // The two masked fields are bytes 100 to 103 and 108 to 111, hence the least size of 112.
    // These offsets must follow the layout of the state block; if a field moves, split runs
    // compare unequal or a real difference is hidden.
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
