// Construction, power-on, configuration, board reset and the one-frame run.
#include <cstring>
#include <memory>

#include "board/rom_set.h"
#include "board/w5_machine.h"

// Wires the CPUs, sound chips, video and board timers to one scheduler and runs the result a frame
// at a time. start() clears the RAM, hands it to the video, then calls configure() to build
// everything on a fresh scheduler and reset() to bring the chips to their power-on state. ROMs
// have to be loaded before start(), which takes the graphics and sample regions from them. The CPU
// hooks are plain functions that find their machine through the static instance pointer, so only
// one machine can run at a time.
w5_machine* w5_machine::instance = nullptr;

w5_machine::w5_machine() {
    video.clear();
    maincpu_exec.suspend_flags = mv::suspend_reset;
    audiocpu_exec.suspend_flags = mv::suspend_reset;
    esp_exec.suspend_flags = mv::suspend_reset;
    eeprom.erase();
    video_enabled = true;
    instance = this;
}

w5_machine::~w5_machine() {
    // Another machine may have taken the pointer over since; it must keep it.
    if (instance == this) instance = nullptr;
    video.release();
}

bool w5_machine::load_roms(const char* path, std::string& error) {
    return rom_set_load(path, rom_regions, error);
}

bool w5_machine::load_roms(const char* path, char* error, size_t error_size) {
    return rom_set_load(path, rom_regions, error, error_size);
}

void w5_machine::start() {
    std::memset(main_ram, 0, sizeof(main_ram));
    std::memset(sound_ram, 0, sizeof(sound_ram));
    std::memset(palette_ram, 0, sizeof(palette_ram));
    std::memset(sprite_ram, 0, sizeof(sprite_ram));
    std::memset(playfield_ram, 0, sizeof(playfield_ram));
    std::memset(text_ram, 0, sizeof(text_ram));
    std::memset(char_ram, 0, sizeof(char_ram));
    std::memset(line_ram, 0, sizeof(line_ram));
    std::memset(pivot_ram, 0, sizeof(pivot_ram));
    frame_count = 0;
    coin_lockout[0] = coin_lockout[1] = 0;
    std::memset(playfield_ctrl, 0, sizeof(playfield_ctrl));
    std::memset(video_ctrl, 0, sizeof(video_ctrl));

    video.release();
    video.clear();
    // These point at the machine's own arrays: main_write stores a word there and then tells the
    // video only its index.
    const vram_pointers ram{text_ram, sprite_ram, char_ram, line_ram, playfield_ram,
                            pivot_ram, playfield_ctrl, video_ctrl, palette_ram};
    video.init({rom_regions.sprite_gfx, rom_regions.sprite_gfx_hi, rom_regions.tile_gfx, rom_regions.tile_gfx_hi}, ram);

    configure();
    reset();
}

// The push_back order fixes each board timer's number in a saved state, and loading checks only
// how many there are. Moving, adding or dropping one therefore changes the state format.
void w5_machine::configure() {
    instance = this;

    // A fresh scheduler: time zero, every timer of the old one gone.
    scheduler.clear();
    timers.clear();

    rate_update_timer = scheduler.timer_alloc(on_rate_update, this, 1);
    timers.push_back(rate_update_timer);
    rate_update_timer->adjust(mv::time_from_attoseconds(rate_update_period), 0,
                              mv::time_from_attoseconds(rate_update_period));
    last_rate_update = mv::emu_time_t{};

    // This timer is not armed here, but it still goes into the list so that its state is saved.
    timer_irq3 = scheduler.timer_alloc(on_irq3, this, 2);
    timers.push_back(timer_irq3);

    maincpu_exec = mv::exec_iface{};
    maincpu_exec.suspend_flags = mv::suspend_reset;
    maincpu_exec.attach(&scheduler, "maincpu", maincpu_clock);
    // The record and the core share one cycle counter through this pointer.
    maincpu_exec.icount = &maincpu.cycles;
    maincpu.vector_callback = nullptr;
    maincpu.reset_callback = nullptr;
    maincpu.fetch32 = main_map_fetch;
    maincpu.irq_ack_callback = maincpu_irq_ack;
    maincpu.write32 = main_map_write;
    maincpu.read32 = main_map_read;
    maincpu_exec.set_line_hook = maincpu_set_input;
    maincpu_exec.run_hook = maincpu_run;
    maincpu_exec.reset_hook = nullptr;
    maincpu.start();

    eeprom.scheduler = &scheduler;

    frame_period = frame_period_as;
    line_period = line_period_as;
    pixel_period = pixel_period_as;
    vblank_length = vblank_length_as;

    timer_vblank = scheduler.timer_alloc(on_vblank, this, 3);
    timers.push_back(timer_vblank);
    timer_vblank_end = scheduler.timer_alloc(on_vblank_end, this, 4);
    timers.push_back(timer_vblank_end);
    timer_line1 = scheduler.timer_alloc(on_line1, this, 5);
    timers.push_back(timer_line1);

    vblank_start_time = mv::emu_time_t{};
    timer_vblank->adjust(time_until_pos(255, 0));
    timer_line1->adjust(time_until_pos(0, 0));
    // Time zero counts as the start of a vblank, so the first one ends after exactly one vblank
    // length.
    vblank_end_time = mv::time_from_attoseconds(vblank_length);

    audiocpu_exec = mv::exec_iface{};
    audiocpu_exec.attach(&scheduler, "audiocpu", audiocpu_clock);
    audiocpu.execute_record = &audiocpu_exec;
    audiocpu_exec.icount = &audiocpu.cycles;
    audiocpu_exec.reset_hook = audiocpu_reset;
    audiocpu_exec.set_line_hook = audiocpu_set_input;
    audiocpu_exec.run_hook = audiocpu_run;
    audiocpu.callbacks.read = sound_map_read;
    audiocpu.callbacks.write = sound_map_write;
    audiocpu.callbacks.user = nullptr;
    audiocpu.start();

    esp_exec = mv::exec_iface{};
    esp_exec.attach(&scheduler, "esp", esp_clock);
    // This record gets no run hook and is marked disabled. It still exists because reset() and the
    // saved state include it.
    esp_exec.disabled = 1;
    esp_exec.icount = &esp_icount;
    es5510.init();

    // Rebuilding in place gives a new object at the same address. Everything set on the old one is
    // lost, so start() and the hooks have to follow.
    std::destroy_at(&duart);
    std::construct_at(&duart);
    duart.start(scheduler, duart_clock);
    for (mv::sched_timer* t : {duart.counter_timer, duart.channel_a.receive_timer, duart.channel_a.transmit_timer,
                               duart.channel_b.receive_timer, duart.channel_b.transmit_timer})
        timers.push_back(t);
    duart.irq_hook = on_duart_irq;
    duart.output_hook = on_duart_output;
    duart.hook_user = this;
    duart.external_clock[0] = 1000000;
    duart.external_clock[1] = 500000;

    build_gain_table();
    mb87078_data = 0;
    mb87078_latch = 0;
    for (float& g : gains) g = 1.0f;
    std::memset(mb87078_index, 0x42, sizeof(mb87078_index));
    std::memset(shared_ram, 0, sizeof(shared_ram));
    dsp_halt = 1;
    output_clock = sample_clock{};
    output_clock.set_rate(output_rate);
    pending_output_rate = 0;

    sound_output_timer = scheduler.timer_alloc(on_sound_output, this, 6);
    timers.push_back(sound_output_timer);
    arm_sound_output();

    std::destroy_at(&es5505);
    std::construct_at(&es5505);
    es5505.init(audiocpu_clock, 4);
    es5505_clock = sample_clock{};
    es5505_clock.set_rate(output_rate);
    es5505.sync_hook = on_es5505_sync;
    es5505.rate_hook = on_es5505_rate;
    es5505.output_rate_hook = on_output_rate;
    es5505.hook_user = this;
    // Without a sample region there is nothing to address: no ROM and no banks.
    const auto& samples_region = rom_regions.samples;
    es5505.sample_rom = samples_region.empty() ? nullptr : reinterpret_cast<const int16_t*>(samples_region.data());
    es5505.sample_rom_size = uint32_t(samples_region.size());
    // Counts whole 2 MB banks of 16-bit samples: 0x400000 samples are 0x800000 bytes, so 4 banks
    // and a mask of 3. A smaller region than one bank gives mask 0. The mask wraps bank numbers
    // correctly only when the count is a power of two.
    const uint64_t banks = (uint64_t(samples_region.size()) * 2) >> 21;
    es5505.bank_mask = banks ? uint32_t(banks - 1) : 0;
    pending_es5505_rate = 0;

    // Frames are addressed with count & (ring_size - 1), so ring_size must be a power of two.
    es5505_ring.assign(ring_size, es5505_frame{});

    // The list is built last, once all three records are attached.
    scheduler.rebuild_execute_list();
    scheduler.quantum = board_quantum;
}

// Work RAM, the frame count and the video are left alone; of the sound RAM only the first four
// entries are rewritten.
void w5_machine::reset() {
    maincpu_exec.reset();
    maincpu.reset();

    eeprom.reset();

    // The sound program's reset vectors; nothing to copy before a set is loaded.
    const auto& sp = rom_regions.sound_program;
    // This has to come before audiocpu.reset(), so that the CPU finds its vectors in RAM. The last
    // index read is 0x80003, hence the size test.
    for (size_t i = 0; i < 4; i++) sound_ram[i] = sp.size() >= 0x80004 ? sp[0x80000 + i] : 0;

    audiocpu_exec.reset();
    audiocpu.reset();

    esp_exec.reset();
    es5510.reset();

    duart.reset();

    mb87078_reset();

    es5505.reset();

    eeprom_lines = 0;
    latch1 = latch2 = 0;

    // Held in reset from the first slice on, until the game releases it.
    audiocpu_exec.set_input_line(mv::line_reset, mv::line_assert);

    maincpu_exec.clear_vectors();
    audiocpu_exec.clear_vectors();
    esp_exec.clear_vectors();
}

// The samples left afterwards belong to this frame alone. Claiming the instance pointer first lets
// several machines take turns. The loop also stops when no timer is active, since nothing could
// then set frame_done.
void w5_machine::run_frame() {
    instance = this;
    frame_done = false;
    samples.clear();
    // Only a started machine has a vblank to end the frame.
    if (!timer_vblank) return;
    while (!frame_done && scheduler.active_timers) scheduler.timeslice();
}

// ---- CPU hooks -------------------------------------------------------------------

void maincpu_run(void*) { w5_machine::instance->maincpu.execute(); }

void maincpu_set_input(void*, int32_t line, int32_t value) {
    w5_machine::instance->maincpu.set_input_line(line, value);
}

void maincpu_irq_ack(int line) { w5_machine::instance->maincpu_exec.irq_acknowledge(line); }

void audiocpu_run(void*) {
    w5_machine& m = *w5_machine::instance;
    m.offer_sound_pages();
    m.audiocpu.run();
}

void audiocpu_set_input(void*, int32_t line, int32_t value) {
    w5_machine::instance->audiocpu.set_input_line(line, value);
}

void audiocpu_reset(void*) { w5_machine::instance->audiocpu.reset(); }

void on_duart_irq(void*, int32_t state) {
    w5_machine::instance->audiocpu_exec.set_input_line(6, state ? mv::line_assert : mv::line_clear);
}

// ---- pre-decode ----------------------------------------------------------------------

namespace {
// One slot for each even address below 0x200000.
std::vector<m68ec020_cpu::native_routine> predecode_table;
// The board translates nothing: only the terminator.
const predecode_routine predecode_routines[] = {{0xFFFFFFFFu, nullptr}};
}  // namespace

// The list ends at the first null routine, not at a special address. Addresses must be even and
// below 0x200000, because higher ones wrap onto lower slots: 0x1234 goes to slot 0x91A, but
// 0x201234 would too. With an empty list the slot becomes null, so no lookup is installed.
int predecode_reset(const predecode_routine* list, m68ec020_cpu::predecode_fn& slot) {
    predecode_table.assign(1u << 20, nullptr);
    int count = 0;
    for (const predecode_routine* p = list; p->routine; p++) {
        predecode_table[(p->address >> 1) & 0xFFFFF] = p->routine;
        count++;
    }
    slot = count ? predecode_lookup : nullptr;
    return count;
}

int predecode_reset(m68ec020_cpu::predecode_fn& slot) { return predecode_reset(predecode_routines, slot); }

m68ec020_cpu::native_routine predecode_lookup(uint32_t pc) {
    // Rejects odd addresses and those with any of bits 21 to 23 set. Bits 24 to 31 are ignored, so
    // 0x01000010 finds the same slot as 0x10. The size test below covers a table that was never
    // filled.
    if (pc & 0xE00001) return nullptr;
    const size_t i = (pc >> 1) & 0x7FFFFF;
    return i < predecode_table.size() ? predecode_table[i] : nullptr;
}
