// romset_builder: writes a test ROM set (see romset_builder.h).
//
//   romset_builder OUT.zip [--program FILE] [--sound FILE] [--row N FILE] [--zero]
//                  [--seed N] [--level N] [--missing N] [--wrong-size N] [--wrong-crc N]
//                  [--damage N KIND] [--marker N] [--folder PREFIX] [--upper]
//
// KIND is one of: stream, crc, longer, shorter. Options that take a row may repeat.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/romset_builder/romset_builder.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: romset_builder OUT.zip [--program FILE] [--sound FILE] [--row N FILE] [--zero]\n"
                 "       [--seed N] [--level N] [--missing N] [--wrong-size N] [--wrong-crc N]\n"
                 "       [--damage N stream|crc|longer|shorter] [--marker N] [--folder PREFIX] [--upper]\n");
}

// Base 0 lets strtol take decimal, hex with 0x and octal with a leading 0, so "010" gives 8. An
// empty string, trailing characters or a value beyond a million either way fails and leaves out as
// it was. The limit also makes the narrowing from long to int lossless.
bool parse_int(const char* s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 0);
    if (!*s || *end || v < -1000000 || v > 1000000) return false;
    out = int(v);
    return true;
}

// The one_byte_longer and one_byte_shorter kinds have no word here. An unknown word leaves out
// unset, so the result must be tested before out is read.
bool parse_damage(const char* s, romset::damage& out) {
    if (!std::strcmp(s, "stream")) out = romset::damage::corrupt_stream;
    else if (!std::strcmp(s, "crc")) out = romset::damage::crc_mismatch;
    else if (!std::strcmp(s, "longer")) out = romset::damage::data_longer;
    else if (!std::strcmp(s, "shorter")) out = romset::damage::data_shorter;
    else return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The output path has to come first, so an option in its place counts as a missing path. Exit
    // status 2 means a bad command line, 1 a file or build failure.
    if (argc < 2 || argv[1][0] == '-') {
        usage();
        return 2;
    }
    const std::string out_path = argv[1];
    romset::content c;
    romset::variant v;
    int level = 1;
    std::string err;
    for (int i = 2; i < argc; i++) {
        const std::string a = argv[i];
        // Checks that n values follow option i without moving i, so it must run before argv is
        // read past i.
        auto need = [&](int n) {
            if (i + n >= argc) {
                std::fprintf(stderr, "romset_builder: %s needs %d argument(s)\n", a.c_str(), n);
                return false;
            }
            return true;
        };
        int n = 0;
        if (a == "--program" || a == "--sound") {
            if (!need(1)) return 2;
            if (!romset::read_file(argv[++i], a == "--program" ? c.program : c.sound_program, err)) {
                std::fprintf(stderr, "romset_builder: %s\n", err.c_str());
                return 1;
            }
        } else if (a == "--row") {
            // The comma expression prints the usage text and then yields 2 as the exit status.
            if (!need(2) || !parse_int(argv[i + 1], n)) return usage(), 2;
            if (!romset::read_file(argv[i + 2], c.rows[n], err)) {
                std::fprintf(stderr, "romset_builder: %s\n", err.c_str());
                return 1;
            }
            i += 2;
        } else if (a == "--zero") {
            c.fill = romset::fill_kind::zero;
        } else if (a == "--upper") {
            v.upper_case = true;
        } else if (a == "--folder") {
            if (!need(1)) return 2;
            v.folder = argv[++i];
        } else if (a == "--damage") {
            romset::damage d;
            // The order of the tests matters: d has no initial value and is read only once
            // parse_damage has succeeded.
            if (!need(2) || !parse_int(argv[i + 1], n) || !parse_damage(argv[i + 2], d)) return usage(), 2;
            v.damaged[n] = d;
            i += 2;
        } else if (a == "--seed" || a == "--level" || a == "--missing" || a == "--wrong-size" ||
                   a == "--wrong-crc" || a == "--marker") {
            if (!need(1) || !parse_int(argv[++i], n)) return usage(), 2;
            // Negative numbers pass parse_int, so --seed -1 wraps to 0xFFFFFFFF. Rows for the
            // options below and marker numbers are range-checked later, in build_set.
            if (a == "--seed") c.seed = uint32_t(n);
            else if (a == "--level") level = n;
            else if (a == "--missing") v.missing.push_back(n);
            else if (a == "--wrong-size") v.wrong_size.push_back(n);
            else if (a == "--wrong-crc") v.wrong_crc.push_back(n);
            else v.markers.push_back(n);
        } else {
            usage();
            return 2;
        }
    }
    // Nothing is built until all options are gathered, so their order after the path is free.
    // write_zip clamps the level, so 20 acts as 9.
    if (!romset::build_set(out_path, c, v, err, level)) {
        std::fprintf(stderr, "romset_builder: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
