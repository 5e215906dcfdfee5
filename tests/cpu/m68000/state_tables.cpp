/*
 * Turns the rows of the text tables into instruction runs on the core and reports each
 * disagreement as text. After the rows are read, check_row takes one at a time, sets up two
 * benches through prepare_row, runs the instruction with the default slicing on one and with a
 * budget of one cycle on the other, and compares both runs with the row. The benches outlive the
 * call, so a row must be prepared before it runs or it would start from what the last one left.
 */
#include "state_tables.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace m68k_bench {

namespace {

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The text behind the last separator is pushed after the loop, so five separators give the six
// columns a row needs, empty ones included.
std::vector<std::string> fields(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == sep) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(trim(cur));
    return out;
}

// A lone "-" is a valid empty list. On failure out may still hold the numbers read before the bad
// one, so callers must not use it then.
bool numbers(const std::string& s, int base, std::vector<uint16_t>& out) {
    out.clear();
    if (s == "-") return true;
    std::istringstream in(s);
    std::string t;
    while (in >> t) {
        size_t used = 0;
        unsigned long v;
        try {
            v = std::stoul(t, &used, base);
        } catch (...) {
            return false;
        }
        // stoul stops quietly at the first character it cannot use: "1G" in base 16 gives 1 with
        // one of two characters used, so the length comparison refuses it.
        if (used != t.size() || v > 0xFFFF) return false;
        out.push_back(uint16_t(v));
    }
    return true;
}

}  // namespace

int state_of_stem(const std::string& stem) {
    for (uint32_t s = 0; s < m68000_device::state_count; s++)
        if (stem == m68000_device::state_stem(s)) return int(s);
    return -1;
}

std::vector<table_row> read_state_tables(std::string& error) {
    namespace fs = std::filesystem;
    std::vector<table_row> rows;
    std::vector<fs::path> files;
    std::error_code ec;
    // With ec, a directory that cannot be opened gives no entries instead of an exception, and the
    // caller gets an empty list.
    for (const auto& e : fs::directory_iterator(M68000_STATE_TABLES, ec))
        if (e.path().extension() == ".tab") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            n++;
            const std::string t = trim(line);
            if (t.empty() || t[0] == '#') continue;
            const std::vector<std::string> c = fields(t, '|');
            table_row r;
            r.file = f.filename().string();
            r.line = n;
            bool ok = c.size() == 6;
            if (ok) {
                r.stem = c[0];
                r.setup = c[2];
                std::vector<uint16_t> cyc;
                ok = numbers(c[1], 16, r.words) && !r.words.empty() && numbers(c[3], 16, r.codes) &&
                     numbers(c[4], 10, r.labels) && numbers(c[5], 10, cyc) && cyc.size() == 1;
                if (ok) r.cycles = cyc[0];
            }
            if (!ok) {
                error += r.file + ":" + std::to_string(n) + ": cannot read the row\n";
                continue;
            }
            rows.push_back(r);
        }
    }
    return rows;
}

bool prepare_row(const table_row& row, bench& b, std::string& error) {
    b.reset();
    m68000_device& c = *b.cpu;
    for (int i = 0; i < 8; i++) c.regs[i] = 0;
    for (int i = 0; i < 7; i++) c.regs[8 + i] = 0x3000 + 0x100 * uint32_t(i);
    c.regs[15] = 0x4000;
    c.regs[16] = 0x5000;
    c.sr = 0x2700;
    uint32_t pc = 0x1000;
    std::istringstream in(row.setup == "-" ? "" : row.setup);
    std::string t;
    // Memory settings wait here until the instruction words are stored, so a mem: setting wins
    // where both name the same address.
    std::vector<std::pair<uint32_t, uint16_t>> words;
    while (in >> t) {
        const size_t eq = t.find('=');
        if (eq == std::string::npos) {
            error = "setting without '=': " + t;
            return false;
        }
        const std::string key = t.substr(0, eq);
        uint32_t v;
        try {
            v = uint32_t(std::stoul(t.substr(eq + 1), nullptr, 16));
        } catch (...) {
            error = "bad value: " + t;
            return false;
        }
        if (key.size() == 2 && (key[0] == 'd' || key[0] == 'a') && key[1] >= '0' && key[1] <= '7') {
            const int n = key[1] - '0';
            // Settings apply from left to right, and a7 goes to the stack pointer that sr selects
            // at that moment: "sr=0 a7=2000" sets regs[15], while "a7=2000 sr=0" sets regs[16]
            // because sr still holds 0x2700.
            if (key[0] == 'd') c.regs[n] = v;
            else if (n < 7) c.regs[8 + n] = v;
            else c.regs[(c.sr & 0x2000) ? 16 : 15] = v;
        } else if (key == "usp") {
            c.regs[15] = v;
        } else if (key == "ssp") {
            c.regs[16] = v;
        } else if (key == "sr") {
            c.sr = uint16_t(v);
        } else if (key == "pc") {
            pc = v;
        } else if (key.rfind("mem:", 0) == 0) {
            words.push_back({uint32_t(std::stoul(key.substr(4), nullptr, 16)), uint16_t(v)});
        } else {
            error = "unknown setting: " + key;
            return false;
        }
    }
    // The setup may set pc at any position, so the words are placed only after the loop. With pc
    // 0x1000 the second word goes to 0x1002.
    for (size_t i = 0; i < row.words.size(); i++) b.poke_word(pc + 2 * uint32_t(i), row.words[i]);
    for (const auto& [a, w] : words) b.poke_word(a, w);
    c.alu_flags = c.sr & 0x1F;
    // This comes last because check_row reads the decoded state right after it, so the words, sr
    // and registers have to be in place.
    b.boundary_at(pc);
    return true;
}

std::string check_row(const table_row& row) {
    std::ostringstream why;
    const int state = state_of_stem(row.stem);
    if (state < 0) return " no state named " + row.stem;
    if (!m68000_device::state_built(uint32_t(state))) return " state not built";
    // Two benches for every row of the process (a bench starts two cores, each building
    // its decode table); prepare_row resets them.
    static bench whole, sliced;
    std::string err;
    if (!prepare_row(row, whole, err) || !prepare_row(row, sliced, err)) return " " + err;
    // Rows of states that decode reaches name words that decode to them; the states
    // other states enter (address error, privilege violation) run from their words.
    const bool decoded = state >= int(state_illegal) && state != int(state_privilege_violation);
    if (decoded && whole.cpu->state != state)
        why << " the words decode to " << m68000_device::state_stem(whole.cpu->state) << ";";
    const bench::outcome a = whole.run_instruction({});
    bench::slicing one;
    one.budget = 1;
    const bench::outcome b = sliced.run_instruction(one);
    std::vector<uint16_t> codes;
    for (const bus_access& x : whole.log) codes.push_back(x.status);
    // Prints at most 40 values: a list of 45 gives the first 40 and then "... (45)". The count
    // needs std::dec, as std::hex would otherwise stay set on the stream.
    auto list = [](const std::vector<uint16_t>& v, bool hex) {
        std::ostringstream s;
        for (size_t i = 0; i < v.size() && i < 40; i++) s << " " << (hex ? std::hex : std::dec) << v[i];
        if (v.size() > 40) s << " ... (" << std::dec << v.size() << ")";
        return v.empty() ? std::string(" -") : s.str();
    };
    if (codes != row.codes) why << " codes" << list(codes, true) << " want" << list(row.codes, true) << ";";
    if (a.cycles != row.cycles) why << " cycles " << a.cycles << " want " << row.cycles << ";";
    if (b.labels != row.labels) why << " labels" << list(b.labels, false) << " want" << list(row.labels, false) << ";";
    // Slicing must not change an instruction's time, so both runs have to take the same number of
    // cycles.
    if (b.cycles != a.cycles) why << " one cycle per slice takes " << b.cycles << ";";
    if (a.runaway) why << " runaway;";
    return why.str();
}

}  // namespace m68k_bench
