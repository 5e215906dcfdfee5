// The machine-state blob: header, block order and sizes, the main CPU's image
// without host pointers, and round trips that resume exactly where they left off.
#include <algorithm>
#include <functional>
#include <type_traits>

#include "board/maincpu_image.h"

#include "machine_fixture.h"
#include "machine_state_layout.h"

using namespace board_test;

namespace {

using L = state_layout;

// The header is twelve bytes: four tag characters, the number 2 in 32 bits and the build word in
// 32 bits. The check needs nothing after them, so the first 12 bytes of a blob pass alone, while
// 11 bytes, or a null pointer with size 0, are refused.
TEST(StateFormat, HeaderAndItsCheck) {
    auto m = started_machine("ports_copy");
    const std::vector<uint8_t> blob = saved(*m);
    ASSERT_GE(blob.size(), 12u);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "ZIRP");
    EXPECT_EQ(get_le(blob, 4, 4), 2u);
    EXPECT_EQ(get_le(blob, 8, 4), state_build_word);
    EXPECT_TRUE(state_header_check(blob.data(), blob.size()));
    EXPECT_TRUE(state_header_check(blob.data(), 12));
    EXPECT_FALSE(state_header_check(blob.data(), 11));
    EXPECT_FALSE(state_header_check(nullptr, 0));
    // Offsets 0 and 3 are the ends of the tag, 4 the low byte of the number, 8 and 11 the ends of
    // the build word, so a check that compares just part of the tag or the build word fails here.
    // Each round starts from a fresh copy, leaving a single flipped bit as the only reason to
    // refuse.
    for (size_t at : {0u, 3u, 4u, 8u, 11u}) {
        std::vector<uint8_t> bad(blob.begin(), blob.begin() + 12);
        bad[at] ^= 1;
        EXPECT_FALSE(state_header_check(bad.data(), bad.size())) << at;
    }
}

TEST(StateFormat, BlocksInOrderAtTheirSizes) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 2);
    // The values go straight into the fields after the last frame has run and before the save, so
    // no program or device can overwrite them. Each differs from the others, and most have unequal
    // bytes, so a swapped block or a reversed byte order shows.
    m->main_ram[0x100] = 0x11223344;
    m->sound_ram[9] = 0xABCD;
    m->shared_ram[3] = 0x5E;
    m->palette_ram[1] = 0x00C0FFEE;
    m->pivot_ram[32767] = 0x7654;
    m->latch1 = 0x1357;
    m->frame_count = 0x0102030405060708;
    const std::vector<uint8_t> blob = saved(*m);
    const state_layout l = layout_of(blob);
    EXPECT_EQ(l.end, blob.size());

    EXPECT_EQ(get_time(blob, L::base_time), m->scheduler.base_time);
    EXPECT_EQ(int64_t(get_le(blob, L::quantum, 8)), w5_machine::board_quantum);
    EXPECT_EQ(get_le(blob, L::timer_count, 4), 11u);
    for (int i = 0; i < 11; i++) EXPECT_EQ(get_time(blob, L::timer(i) + 37), m->timers[size_t(i)]->expire) << i;
    // After a frame no line event is pending: only registered timers are active, in expiry order.
    size_t active = 0;
    // The live list and the saved entries are walked side by side, so the order counts as well as
    // the set. The size assertion stops a read past the entries when the blob holds too few, and
    // the comparison after the loop catches a blob that holds too many. A negative index would
    // mean an anonymous entry, one with no registered timer behind it.
    for (const mv::sched_timer* t = m->scheduler.active_timers; t; t = t->next, active++) {
        ASSERT_LT(active, l.entries.size());
        ASSERT_GE(l.entries[active].index, 0);
        EXPECT_EQ(m->timers[size_t(l.entries[active].index)], t);
    }
    EXPECT_EQ(active, l.entries.size());

    EXPECT_EQ(get_le(blob, l.main_ram + 4 * 0x100, 4), 0x11223344u);
    EXPECT_EQ(blob[l.main_ram + 4 * 0x100], 0x44);  // host order: CPU byte 4i + 3 first
    EXPECT_EQ(get_le(blob, l.sound_ram + 18, 2), 0xABCDu);
    EXPECT_EQ(blob[l.shared_ram + 3], 0x5E);
    EXPECT_EQ(get_le(blob, l.palette_ram + 4, 4), 0x00C0FFEEu);
    EXPECT_EQ(get_le(blob, l.pivot_ram + 65534, 2), 0x7654u);
    EXPECT_EQ(get_le(blob, l.latch1, 2), 0x1357u);
    EXPECT_EQ(get_le(blob, l.frame_count, 8), 0x0102030405060708u);
    EXPECT_EQ(get_time(blob, l.vblank_start), m->vblank_start_time);
    // A clock block has its rate at 0, its period in attoseconds at 8 and its count at 24. A
    // second is 10^18 attoseconds, and 10^18 / 29,761 is about 33,601,021,471,052.72, which is
    // held as the nearest whole number, ending in 053.
    EXPECT_EQ(get_le(blob, l.output_clock, 4), 29761u);
    EXPECT_EQ(int64_t(get_le(blob, l.output_clock + 8, 8)), 33601021471053);
    EXPECT_EQ(get_le(blob, l.output_clock + 24, 8), m->output_clock.count);
    // The blob carries one pending frame for each step the ES5505's count is ahead of the
    // output's, so the two counts and the number of frames have to agree.
    EXPECT_EQ(l.pending, m->es5505_clock.count - m->output_clock.count);
    // The gains are stored as raw 32-bit float patterns. Copying the bits back makes an exact
    // comparison right here, with no tolerance.
    for (int i = 0; i < 10; i++) {
        float g;
        const uint32_t raw = uint32_t(get_le(blob, l.gains + 4 * size_t(i), 4));
        std::memcpy(&g, &raw, 4);
        EXPECT_EQ(g, m->gains[i]);
    }
    EXPECT_EQ(get_le(blob, l.eeprom, 2), m->eeprom.data[0]);
}

TEST(StateFormat, DeviceBlocksHaveTheirFixedSizes) {
    auto m = started_machine("ports_copy");
    struct {
        const char* name;
        size_t size;
        std::function<void(mv::state_writer&)> save;
    } blocks[] = {
        {"execution record", exec_block_size, [&](mv::state_writer& w) { exec_iface_save(m->maincpu_exec, w); }},
        {"sound CPU", 196, [&](mv::state_writer& w) { m->audiocpu.save_state(w); }},
        {"DUART", 224, [&](mv::state_writer& w) { m->duart.save_state(w); }},
        {"ES5505", 4301, [&](mv::state_writer& w) { m->es5505.save_state(w); }},
        {"ES5510", 2099433, [&](mv::state_writer& w) { m->es5510.save_state(w); }},
        {"EEPROM", 182, [&](mv::state_writer& w) { m->eeprom.save_state(w); }},
        {"video", w5_video::state_block_bytes, [&](mv::state_writer& w) { m->video.save_state(w); }},
    };
    // Each device saves into a writer of its own, so a size that has changed is reported under
    // that device's name instead of as a shift of all the blocks behind it.
    for (const auto& b : blocks) {
        mv::state_writer w;
        b.save(w);
        EXPECT_EQ(w.size(), b.size) << b.name;
    }
    // The first row above compares the block with the constant itself, so the number is pinned
    // here: 42 bytes of common fields and 35 lines of 141 bytes make 42 + 4,935 = 4,977.
    EXPECT_EQ(exec_block_size, 4977u);
}

// The state handed over in pieces is the blob, byte for byte.
TEST(StateFormat, PiecesMakeTheBlob) {
    auto m = started_machine("busy_loop");
    run_frames(*m, 30);
    const std::vector<uint8_t> blob = saved(*m);
    struct taken {
        std::vector<uint8_t> bytes;
        size_t pieces = 0;
    } got;
    // The callback captures nothing, and its target comes back through the context pointer. No
    // frame runs between the two saves, so both describe the same moment, and appending the pieces
    // as they arrive tests their order too.
    m->save_state([](void* context, const uint8_t* bytes, size_t size) {
        auto& t = *static_cast<taken*>(context);
        t.bytes.insert(t.bytes.end(), bytes, bytes + size);
        t.pieces++;
    }, &got);
    EXPECT_EQ(got.bytes, blob);
    EXPECT_LT(got.pieces, 100u) << "small fields are gathered, not handed over one by one";
}

// The state with its write marks is the blob too, the delay memory handed over
// whole beside its marks. The marks come only for the epoch the last such save
// returned, of this machine: then they show what was written since (nothing, or all
// of it after a reset); every save takes them and returns a new epoch.
TEST(StateFormat, TheStateWithItsMarksIsTheBlobAndTheMarksHoldOnlyForTheLastEpoch) {
    auto m = started_machine("busy_loop");
    auto other = started_machine("busy_loop");
    run_frames(*m, 3);
    struct taken {
        std::vector<uint8_t> bytes;
        size_t marked_calls = 0, marked_at = 0, marked_size = 0, block = 0;
        std::vector<uint8_t> marks;  // empty: none came
    };
    // Both callbacks append to the same vector in the order they are called, so the result can be
    // compared with a plain blob. The second one notes the length before it appends, which makes
    // marked_at the offset of the marked bytes within the blob. Marks are one byte per block, with
    // the count rounded up for a last block that is not full; a null pointer leaves the vector
    // empty.
    auto save = [](w5_machine& machine, uint64_t since, taken& t) {
        return machine.save_state_changes(
            [](void* context, const uint8_t* bytes, size_t size) {
                auto& got = *static_cast<taken*>(context);
                got.bytes.insert(got.bytes.end(), bytes, bytes + size);
            },
            [](void* context, const uint8_t* bytes, size_t size, const uint8_t* marks, size_t block) {
                auto& got = *static_cast<taken*>(context);
                got.marked_calls++;
                got.marked_at = got.bytes.size();
                got.marked_size = size;
                got.block = block;
                if (marks) got.marks.assign(marks, marks + (size + block - 1) / block);
                got.bytes.insert(got.bytes.end(), bytes, bytes + size);
            },
            &t, since);
    };
    // The number of blocks and their size come from the type of delay_written, so the expectations
    // follow a change of either. The type counts in 16-bit words and the callback in bytes, hence
    // the factor of 2 in the checks below.
    constexpr size_t blocks = decltype(es5510_device::delay_written)::blocks;
    taken first;
    const uint64_t e1 = save(*m, 0, first);
    EXPECT_NE(e1, 0u);
    EXPECT_EQ(first.bytes, saved(*m));
    ASSERT_EQ(first.marked_calls, 1u);
    EXPECT_EQ(first.marked_at, layout_of(first.bytes).es5510 + 2138) << "the delay memory";
    EXPECT_EQ(first.marked_size, 2u * es5510_device::delay_words);
    EXPECT_EQ(first.block, 2u * decltype(es5510_device::delay_written)::block_words);
    EXPECT_TRUE(first.marks.empty()) << "no epoch asked for";

    taken again;
    // Marks that are all 0 mean that nothing was written; an empty vector means that no marks
    // came. The plain save made for the comparison above lies between the two epochs, and e1 must
    // still be good after it.
    const uint64_t e2 = save(*m, e1, again);
    EXPECT_EQ(again.bytes, first.bytes);
    EXPECT_EQ(again.marks, std::vector<uint8_t>(blocks, 0)) << "nothing written since";

    // The order of the rows matters, because the loop's own save replaces the machine's epoch: e2
    // is the last one only for the first row. The epoch is a function so that its steps run when
    // the row's turn comes. The last row takes a new epoch just before the reset, so its marks of
    // 1 can come only from the reset.
    const struct {
        const char* what;
        std::function<uint64_t()> since;  // after what happened
        bool marks;
        uint8_t value;
    } cases[] = {
        {"the last epoch", [&] { return e2; }, true, 0},
        {"an older epoch", [&] { return e1; }, false, 0},
        {"another machine's epoch",
         [&] {
             taken t;
             return save(*other, 0, t);
         },
         false, 0},
        {"the last epoch, the signal processor reset since",
         [&] {
             taken t;
             const uint64_t e = save(*m, 0, t);
             m->es5510.reset();
             return e;
         },
         true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        taken t;
        const uint64_t since = c.since();
        const uint64_t e = save(*m, since, t);
        EXPECT_NE(e, 0u);
        EXPECT_NE(e, since);
        EXPECT_EQ(t.bytes, saved(*m));
        if (c.marks) {
            EXPECT_EQ(t.marks, std::vector<uint8_t>(blocks, c.value));
        } else {
            EXPECT_TRUE(t.marks.empty());
        }
    }
}

TEST(StateFormat, MainCpuImageHoldsNoHostPointers) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 1);
    // Make sure padding and reserved members hold something: they must still be saved as 0.
    m->maincpu.pad_041 = 0x5A;
    m->maincpu.reserved_188[7] = 0x77;
    m->maincpu.pad_16c = 0xFFFFFFFF;
    const std::vector<uint8_t> blob = saved(*m);
    const size_t img = layout_of(blob).cpu_image;
    // The range is half open: byte `from` is checked and byte `to` is not. The bounds can
    // therefore be read as the offset of a gap and the offset of the next field, as in 0x041 to
    // 0x042, where has_fpu starts.
    auto zero = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; i++)
            if (blob[img + i] != 0) return false;
        return true;
    };
    EXPECT_TRUE(zero(0x000, 0x040));  // hooks, callbacks, instruction count
    EXPECT_TRUE(zero(0x170, 0x188));  // dispatch table pointers
    EXPECT_TRUE(zero(0x041, 0x042));
    EXPECT_TRUE(zero(0x043, 0x044));
    EXPECT_TRUE(zero(0x0C4, 0x0D0));
    EXPECT_TRUE(zero(0x115, 0x11D));
    EXPECT_TRUE(zero(0x16C, 0x170));
    EXPECT_TRUE(zero(0x188, 0x296));
    EXPECT_TRUE(zero(0x2A8, 0x2B0));
    EXPECT_EQ(get_le(blob, img + 0x040, 1), 1u);  // lines are levels
    EXPECT_EQ(get_le(blob, img + 0x044, 4), 8u);  // the 68EC020
    EXPECT_EQ(get_le(blob, img + 0x08C, 4), m->maincpu.pc);
    EXPECT_EQ(get_le(blob, img + 0x0D8, 4), m->maincpu.flag_s);
    // The mask keeps the status register bits a 68020 has: the two trace bits, S, M, the three
    // interrupt mask bits and the five condition codes.
    EXPECT_EQ(get_le(blob, img + 0x108, 4), 0xF71Fu);
    EXPECT_EQ(get_le(blob, img + 0x148, 4), uint32_t(m->maincpu.cycles));
    EXPECT_EQ(get_le(blob, img + 0x2B0, 4), m->maincpu.icache_tag[0]);
    EXPECT_EQ(blob[img + 0x6B0 + 127], m->maincpu.icache_valid[127]);
}

// Every field of the main CPU's image at its place in the 1,840 bytes: an image of
// distinct bytes loads into the fields listed at those offsets, and saves back to the
// same bytes but for the kept pointer ranges and the padding, which are written as 0.
namespace image_rows {
// One field of the image: the offset of its first element, the bytes in an element, the number of
// elements, and a getter that reads element j from a live CPU widened to 64 bits.
struct row {
    size_t offset, element, count;
    std::function<uint64_t(const m68ec020_cpu&, size_t)> get;
};
// Takes the element size and count from the member's own type, so a row needs only an offset and a
// name. An array gives one value per element; a plain member has a count of 1 and ignores j.
template <typename T>
row at(size_t offset, T m68ec020_cpu::*member) {
    using E = std::remove_extent_t<T>;
    return {offset, sizeof(E), std::is_array_v<T> ? std::extent_v<T> : 1, [member](const m68ec020_cpu& c, size_t j) {
                using U = std::make_unsigned_t<E>;
                // The value becomes unsigned at its own width before it is widened. Otherwise a
                // negative 32-bit field would fill the upper half of the 64 bits with ones and
                // never match the value built from its four bytes.
                if constexpr (std::is_array_v<T>) return uint64_t(U((c.*member)[j]));
                else return uint64_t(U(c.*member));
            }};
}
}  // namespace image_rows

TEST(StateFormat, EveryMainCpuFieldAtItsImageOffset) {
    using C = m68ec020_cpu;
    using image_rows::at;
    // The list has to be complete. A field without a row leaves its bytes unmarked, so the saved
    // image would show pattern bytes where 0 is expected.
    const image_rows::row rows[] = {
        at(0x040, &C::lines_are_levels), at(0x042, &C::has_fpu), at(0x044, &C::cpu_type), at(0x048, &C::regs),
        at(0x088, &C::insn_start), at(0x08C, &C::pc), at(0x090, &C::sp_bank), at(0x0AC, &C::vbr),
        at(0x0B0, &C::sfc), at(0x0B4, &C::dfc), at(0x0B8, &C::cacr), at(0x0BC, &C::caar), at(0x0C0, &C::ir),
        at(0x0D0, &C::flag_t1), at(0x0D4, &C::flag_t0), at(0x0D8, &C::flag_s), at(0x0DC, &C::flag_m),
        at(0x0E0, &C::flag_x), at(0x0E4, &C::flag_n), at(0x0E8, &C::flag_nz), at(0x0EC, &C::flag_v),
        at(0x0F0, &C::flag_c), at(0x0F4, &C::int_mask), at(0x0F8, &C::irq_level), at(0x0FC, &C::stop_state),
        at(0x100, &C::prefetch_addr), at(0x104, &C::prefetch_data), at(0x108, &C::sr_mask),
        at(0x10C, &C::instr_mode), at(0x110, &C::run_mode), at(0x114, &C::has_pmmu),
        at(0x11D, &C::save_regs_for_restart), at(0x11F, &C::restart_pending),
        at(0x120, &C::extra_bcc_b_not_taken), at(0x124, &C::extra_bcc_w_not_taken), at(0x128, &C::extra_dbcc_taken),
        at(0x12C, &C::extra_dbcc_expired), at(0x130, &C::extra_scc_true), at(0x134, &C::extra_movem_w),
        at(0x138, &C::extra_movem_l), at(0x13C, &C::extra_shift), at(0x140, &C::reset_insn_cycles),
        at(0x144, &C::initial_cycles), at(0x148, &C::cycles), at(0x14C, &C::reset_cycles),
        at(0x150, &C::trace_pending), at(0x154, &C::address_error_pending), at(0x158, &C::fault_address),
        at(0x15C, &C::fault_access), at(0x160, &C::fault_fc), at(0x164, &C::input_lines),
        at(0x168, &C::nmi_pending), at(0x296, &C::access_fc), at(0x298, &C::access_read),
        at(0x29A, &C::access_size), at(0x29C, &C::bus_error_address), at(0x2A0, &C::bus_error),
        at(0x2A2, &C::bus_error_fc), at(0x2A4, &C::bus_error_read), at(0x2A6, &C::bus_error_size),
        at(0x2B0, &C::icache_tag), at(0x4B0, &C::icache_data), at(0x6B0, &C::icache_valid),
    };
    uint8_t pattern[maincpu_image_size];
    // The step of 13 is odd, so the 256 bytes of a page all differ, and the added page number
    // shifts the next page by one: byte 0 is 7 and byte 0x100 is 8. Many values are ones the
    // machine's own load refuses, such as 219 for the access size at 0x29A, so the image functions
    // are called directly.
    for (size_t i = 0; i < sizeof pattern; i++) pattern[i] = uint8_t(i * 13 + 7 + (i >> 8));
    auto cpu = std::make_unique<m68ec020_cpu>();
    maincpu_image_load(*cpu, pattern);
    std::vector<bool> stored(maincpu_image_size, false);
    for (const auto& r : rows) {
        for (size_t j = 0; j < r.count; j++) {
            const size_t at = r.offset + j * r.element;
            uint64_t want = 0;
            // Puts the element together from its lowest byte up and marks each byte as owned by a
            // field. The marks decide below which bytes must come back and which must be 0.
            for (size_t b = 0; b < r.element; b++) {
                want |= uint64_t(pattern[at + b]) << (8 * b);
                stored[at + b] = true;
            }
            ASSERT_EQ(r.get(*cpu, j), want) << "field at 0x" << std::hex << r.offset << " element " << j;
        }
    }
    uint8_t image[maincpu_image_size];
    maincpu_image_save(*cpu, image);
    // Bytes outside every row must be 0 whatever the pattern held there. The count that closes the
    // test adds up those gaps: 88 is the 64 bytes at the start plus the 24 at 0x170, 270 is 0x188
    // to 0x296, and the total of 394 leaves 1,446 stored bytes of 1,840.
    for (size_t i = 0; i < maincpu_image_size; i++)
        ASSERT_EQ(image[i], stored[i] ? pattern[i] : 0) << "byte 0x" << std::hex << i;
    // Only the kept ranges and the padding and reserved bytes are left out.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), false), 88 + 2 + 12 + 8 + 1 + 4 + 270 + 1 + 8);
}

// The execution-record block field by field (4,977 bytes): each at its offset,
// little-endian, times as seconds, four zero bytes and attoseconds.
TEST(StateFormat, ExecutionRecordBlockFieldsAtTheirOffsets) {
    mv::exec_iface e;
    e.suspend_flags = 0x11223344;
    e.pending_suspend_flags = 0x55667788;
    e.eat_cycles = 1;
    e.pending_eat_cycles = 0;
    e.total_cycles = 0x0102030405060708;
    e.local_base_time = {0x0A0B0C0D, 0x0E0F101112131415};
    e.cycles_running = 0x21222324;
    e.cycles_stolen = 0x31323334;
    for (int n = 0; n < mv::input_line_count; n++) {
        mv::input_line& l = e.lines[n];
        l.stored_vector = 0x40000000 + n;
        l.current_vector = 0x50000000 + n;
        l.state = uint8_t(n % 3);
        l.queue_count = n % 33;
        for (int k = 0; k < mv::input_queue_size; k++) l.queue[k] = 0x60000000 + n * 64 + k;
    }
    mv::state_writer w;
    exec_iface_save(e, w);
    ASSERT_EQ(w.size(), 4977u);
    const std::vector<uint8_t>& b = w.data;
    struct field {
        size_t offset, size;
        uint64_t value;
    };
    std::vector<field> fields = {
        {0, 4, 0x11223344}, {4, 4, 0x55667788}, {8, 1, 1}, {9, 1, 0}, {10, 8, 0x0102030405060708},
        {18, 4, 0x0A0B0C0D}, {22, 4, 0}, {26, 8, 0x0E0F101112131415}, {34, 4, 0x21222324}, {38, 4, 0x31323334},
    };
    for (int n = 0; n < mv::input_line_count; n++) {
        const size_t line = 42 + size_t(n) * 141;
        fields.push_back({line, 4, uint64_t(0x40000000 + n)});
        fields.push_back({line + 4, 4, uint64_t(0x50000000 + n)});
        fields.push_back({line + 8, 1, uint64_t(n % 3)});
        fields.push_back({line + 9, 4, uint64_t(n % 33)});
        for (int k = 0; k < mv::input_queue_size; k++)
            fields.push_back({line + 13 + 4 * size_t(k), 4, uint64_t(0x60000000 + n * 64 + k)});
    }
    for (const field& f : fields) ASSERT_EQ(get_le(b, f.offset, f.size), f.value) << "offset " << f.offset;
    // And a record loaded from the block holds the same fields.
    mv::exec_iface back;
    mv::state_reader r(b.data(), b.size());
    exec_iface_load(back, r);
    EXPECT_FALSE(r.error);
    mv::state_writer again;
    exec_iface_save(back, again);
    EXPECT_EQ(again.data, b);
}

TEST(StateFormat, LoadKeepsTheLiveCpuHooksAndTables) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 2);
    std::vector<uint8_t> blob = saved(*m);
    const size_t img = layout_of(blob).cpu_image;
    // A save writes these two ranges as 0. Filling them with 0xEE shows that the load skips them:
    // copied in, they would replace the live callbacks and table pointers with junk.
    for (size_t i = 0; i < 0x40; i++) blob[img + i] = 0xEE;
    for (size_t i = 0x170; i < 0x188; i++) blob[img + i] = 0xEE;
    // This frame moves the interpreted count on from where it stood at the save. The load must
    // leave the later value alone, as the count belongs to the running machine and not to the
    // state.
    run_frames(*m, 1);
    const uint64_t count = m->maincpu.interpreted_count;
    const auto* index = m->maincpu.handler_index;
    char err[160] = {};
    ASSERT_TRUE(m->load_state(blob.data(), blob.size(), err, sizeof(err))) << err;
    EXPECT_EQ(m->maincpu.read32, main_map_read);
    EXPECT_EQ(m->maincpu.write32, main_map_write);
    EXPECT_EQ(m->maincpu.fetch32, main_map_fetch);
    EXPECT_EQ(m->maincpu.irq_ack_callback, maincpu_irq_ack);
    EXPECT_EQ(m->maincpu.vector_callback, nullptr);
    EXPECT_EQ(m->maincpu.predecode_hook, nullptr);
    EXPECT_EQ(m->maincpu.handler_index, index);
    EXPECT_EQ(m->maincpu.interpreted_count, count);
    run_frames(*m, 1);  // and it runs on
    EXPECT_GT(m->maincpu.interpreted_count, count);
}

// ---- round trips -------------------------------------------------------------------

// Save A, run M frames, save B; load A, run M frames, save B': B' == B.
void expect_round_trip(w5_machine& m, int frames) {
    // The first load comes straight after the save and tests only that the blob survives it. The
    // second comes after the frames have changed the machine, so anything the load fails to
    // restore can show up as a difference in the replay.
    const std::vector<uint8_t> a = saved(m);
    char err[160] = {};
    ASSERT_TRUE(m.load_state(a.data(), a.size(), err, sizeof(err))) << err;
    EXPECT_EQ(saved(m), a) << "a loaded blob saves back to itself";
    run_frames(m, frames);
    const std::vector<uint8_t> b = saved(m);
    ASSERT_TRUE(m.load_state(a.data(), a.size(), err, sizeof(err))) << err;
    run_frames(m, frames);
    const std::vector<uint8_t> b2 = saved(m);
    ASSERT_EQ(b2.size(), b.size());
    // Looking for the first differing byte gives a useful offset on failure, where comparing the
    // vectors would print them. The size assertion before it keeps the index within both.
    size_t first_difference = 0;
    while (first_difference < b.size() && b[first_difference] == b2[first_difference]) first_difference++;
    EXPECT_EQ(first_difference, b.size()) << "first difference at " << first_difference;
}

TEST(StateRoundTrip, BusyProgramResumesExactly) {
    auto m = started_machine("ports_copy");
    m->input_word = 0x123;
    run_frames(*m, 3);
    expect_round_trip(*m, 4);
}

TEST(StateRoundTrip, InterruptsResumeExactly) {
    auto m = started_machine("vblank_count");
    run_frames(*m, 2);
    expect_round_trip(*m, 3);
    // The low word of regs[2] is minus the number of interrupts, here 0xFFFC. Two frames and then
    // three give four interrupts, and the three that ran before the second load must leave no
    // trace in the count.
    EXPECT_EQ(uint16_t(0u - m->maincpu.regs[2]), 4);
}

TEST(StateRoundTrip, RightAfterStartWithPendingLineEvents) {
    auto m = started_machine("sound_reset");
    // Reset queued the sound CPU's line 6 and RESET events on timers due now.
    int anonymous = 0;
    for (const mv::sched_timer* t = m->scheduler.active_timers; t; t = t->next) anonymous += t->temporary;
    ASSERT_EQ(anonymous, 2);
    const std::vector<uint8_t> a = saved(*m);
    // Running a frame uses up the two events, so the load has to create both timers again, along
    // with their callback and the record they point to.
    run_frames(*m, 1);
    char err[160] = {};
    ASSERT_TRUE(m->load_state(a.data(), a.size(), err, sizeof(err))) << err;
    std::vector<const mv::sched_timer*> pending;
    for (const mv::sched_timer* t = m->scheduler.active_timers; t; t = t->next)
        if (t->temporary) pending.push_back(t);
    ASSERT_EQ(pending.size(), 2u);
    for (const mv::sched_timer* t : pending) {
        EXPECT_EQ(t->id, 1);
        EXPECT_EQ(t->user_data, &m->audiocpu_exec);
        EXPECT_EQ(t->callback, mv::input_line_flush);
        EXPECT_TRUE(t->expire.is_zero());
        EXPECT_EQ(t->enabled, 1);
    }
    EXPECT_EQ(pending[0]->param, 6);
    EXPECT_EQ(pending[1]->param, mv::line_reset);
    expect_round_trip(*m, 2);
}

TEST(StateRoundTrip, WithAQueuedMainCpuLineEvent) {
    auto m = started_machine("vblank_count");
    run_frames(*m, 1);
    m->maincpu_exec.set_input_line(5, mv::line_assert);
    const mv::sched_timer* flush = m->scheduler.active_timers;
    ASSERT_TRUE(flush->temporary);
    EXPECT_EQ(flush->user_data, &m->maincpu_exec);
    expect_round_trip(*m, 2);
}

// Bit-bangs a write of `value` to `word` through control port 4 between frames;
// returns with the write cycle running.
void eeprom_write_between_frames(w5_machine& m, uint8_t word, uint16_t value) {
    auto port4 = [&](uint32_t lines) { m.control_write(4, lines, 0xFF); };
    // Sends one bit with chip select (0x10) held up: data on 0x04 with the clock low, then the
    // same data with the clock (0x08) high. A 1 is 0x14 followed by 0x1C.
    auto bit = [&](int v) {
        port4(0x10 | uint32_t(v) << 2);
        port4(0x18 | uint32_t(v) << 2);
    };
    // Drops and raises chip select to begin a new command, then sends the start bit, two opcode
    // bits and six address bits, highest first. Opcode 1 with word 9 goes out as 1, 01, 001001.
    auto command = [&](int opcode, int address) {
        port4(0x00);
        port4(0x10);
        m.run_frame();  // the start bit must come after chip select rose
        bit(1);
        bit(opcode >> 1 & 1);
        bit(opcode & 1);
        for (int i = 5; i >= 0; i--) bit(address >> i & 1);
    };
    command(0, 0x30);  // write enable
    command(1, word);
    for (int i = 15; i >= 0; i--) bit(value >> i & 1);
    // Dropping chip select after the sixteenth data bit starts the write cycle. No frame may run
    // after this, or the cycle could be over before the caller saves.
    port4(0x00);
}

TEST(StateRoundTrip, WithAnEepromWriteCycleRunning) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 1);
    eeprom_write_between_frames(*m, 9, 0xBEEF);
    ASSERT_EQ(m->eeprom.data[9], 0xBEEF);
    ASSERT_FALSE(m->eeprom.ready());
    ASSERT_GT(m->eeprom.busy_until, m->scheduler.base_time);
    m->control_write(4, 0x10, 0xFF);  // chip select up: data out shows the busy cycle
    EXPECT_EQ(m->eeprom.do_read(), 0);
    expect_round_trip(*m, 2);
    // The output read 0 while the cycle ran and reads 1 once the replayed frames have passed its
    // end, so the end time has to come back with the state.
    EXPECT_EQ(m->eeprom.do_read(), 1);
}

TEST(StateRoundTrip, ExtraBytesAfterTheVideoBlockAreIgnored) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 2);
    std::vector<uint8_t> blob = saved(*m);
    const std::vector<uint8_t> original = blob;
    blob.insert(blob.end(), 100, 0xCC);
    // Moves the machine away from the saved moment, so a load that returned true without restoring
    // anything would fail the comparison.
    run_frames(*m, 1);
    ASSERT_TRUE(m->load_state(blob.data(), blob.size()));
    EXPECT_EQ(saved(*m), original);
}

TEST(StateRoundTrip, PendingSoundFramesUpToTheRingSizeLessOne) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 2);
    const std::vector<uint8_t> blob = saved(*m);
    const state_layout l = layout_of(blob);
    auto with_pending = [&](uint64_t n) { return with_pending_frames(blob, l, n); };
    std::vector<uint8_t> ok = with_pending(1023);
    char err[160] = {};
    ASSERT_TRUE(m->load_state(ok.data(), ok.size(), err, sizeof(err))) << err;
    const uint64_t out = m->output_clock.count;
    // Frame k of the filled blob holds 8k + 2 x pair + side, so the last of the 1,023 frames ends
    // with 1,022 x 8 + 7 = 8,183. The mask wraps the running count into the 1,024 slots of the
    // ring.
    EXPECT_EQ(m->es5505_ring[(out + 1022) & 1023].pair[3][1], int32_t(1022 * 8 + 7));
    EXPECT_EQ(m->es5505_ring[out & 1023].pair[0][1], 1);
    // Taken before the refused load: one frame too many must leave the machine exactly as it was,
    // not partly loaded.
    const std::vector<uint8_t> before = saved(*m);
    std::vector<uint8_t> too_many = with_pending(1024);
    EXPECT_FALSE(m->load_state(too_many.data(), too_many.size(), err, sizeof(err)));
    EXPECT_NE(std::string(err).find("pending sound frames"), std::string::npos) << err;
    EXPECT_EQ(saved(*m), before);
}

}  // namespace
