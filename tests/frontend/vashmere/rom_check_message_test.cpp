// The ROM check's reason fitted to a caller's buffer: its lists of the set's
// files lose whole names, the longest list first, and each says how many it
// no longer shows; anything else is cut with the mark.
#include <gtest/gtest.h>

#include <string>

#include "frontend/vashmere/rom_check_message.h"

TEST(RomCheckMessage, ListsLoseWholeNamesAndSayHowManyTheyLeftOut) {
    const std::string missing = " Missing: program_00.rom program_01.rom program_02.rom";
    const std::string wrong = " Wrong size/CRC: sprite_04.rom sprite_05.rom sprite_06.rom sprite_07.rom sprite_08.rom";
    const std::string reason = "Not the Ostrel 'vashmere' set." + missing + wrong;
    struct row {
        size_t max;
        std::string want;
    } rows[] = {
        {reason.size(), reason},
        {1000, reason},
        // The longer list (the wrong ones) goes first, a name at a time; of
        // two as long, the later.
        {reason.size() - 1,
         "Not the Ostrel 'vashmere' set." + missing +
             " Wrong size/CRC: sprite_04.rom sprite_05.rom sprite_06.rom sprite_07.rom (and 1 more)"},
        {140, "Not the Ostrel 'vashmere' set. Missing: program_00.rom program_01.rom (and 1 more) Wrong size/CRC: "
              "sprite_04.rom sprite_05.rom (and 3 more)"},
        {125, "Not the Ostrel 'vashmere' set. Missing: program_00.rom program_01.rom (and 1 more) Wrong size/CRC: "
              "sprite_04.rom (and 4 more)"},
        {110, "Not the Ostrel 'vashmere' set. Missing: program_00.rom (and 2 more) Wrong size/CRC: sprite_04.rom "
              "(and 4 more)"},
        // No name left: the count alone.
        {90, "Not the Ostrel 'vashmere' set. Missing: (3 files) Wrong size/CRC: (5 files)"},
        // Not even that fits: cut, with the mark.
        {40, "Not the Ostrel 'vashmere' set.... (cut)"},
    };
    for (const row& r : rows) {
        const std::string got = rom_check_message_fit(reason, r.max);
        EXPECT_EQ(got, r.want) << r.max;
        EXPECT_LE(got.size(), r.max);
    }
    // A reason without a list of the set's files is cut with the mark.
    const std::string open = "Cannot open \"/a/very/long/path/to/an/archive/that/is/gone.zip\" as a zip archive.";
    EXPECT_EQ(rom_check_message_fit(open, 40), "Cannot open \"/a/very/long/path/... (cut)");
    // Into a caller's buffer, terminator included.
    char buf[91];
    rom_check_message_copy(reason, buf, sizeof buf);
    EXPECT_STREQ(buf, "Not the Ostrel 'vashmere' set. Missing: (3 files) Wrong size/CRC: (5 files)");
    rom_check_message_copy(reason, nullptr, 10);
    char none[1] = {'x'};
    rom_check_message_copy(reason, none, 0);
    EXPECT_EQ(none[0], 'x');
}
