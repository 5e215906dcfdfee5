// The whole emulated W5 board in one object: every RAM block, the ROM regions, the
// scheduler, both CPU cores with their execution records, the video, the sound
// devices, the serial EEPROM, the board latches and the board timers.
//
// The game adapter drives it: construct, load_roms, start (power-on: RAMs cleared,
// video rebuilt, configure, reset), then one run_frame per video frame with
// input_word set before and samples drained after; save_state / load_state between
// frames. Every hook without a context argument (CPU bus callbacks, execution-record
// hooks, timer callbacks, device hooks) acts on w5_machine::instance.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/rom_regions.h"
#include "board/serial_eeprom.h"
#include "cpu/m68000/m68000.h"
#include "cpu/m68ec020/m68ec020.h"
#include "mv/emu_time.h"
#include "mv/exec_iface.h"
#include "mv/scheduler.h"
#include "mv/state_stream.h"
#include "sound/es5505.h"
#include "sound/es5510.h"
#include "sound/mc68681.h"
#include "sound/sample_clock.h"
#include "video/w5_video.h"

// Bits of w5_machine::input_word (a set bit means pressed).
enum : uint32_t {
    input_p1_up = 1u << 0,
    input_p1_down = 1u << 1,
    input_p1_left = 1u << 2,
    input_p1_right = 1u << 3,
    input_p1_button1 = 1u << 4,  // buttons 1-6 are bits 4-9
    input_p1_start = 1u << 10,
    input_p2_up = 1u << 11,
    input_p2_down = 1u << 12,
    input_p2_left = 1u << 13,
    input_p2_right = 1u << 14,
    input_p2_button1 = 1u << 15,  // buttons 1-6 are bits 15-20
    input_p2_start = 1u << 21,
    input_coin1 = 1u << 22,
    input_coin2 = 1u << 23,
    input_service_coin = 1u << 24,
    input_service_mode = 1u << 25,
    input_tilt = 1u << 26,
};

// The first 12 bytes of every machine-state blob.
struct state_header {
    char magic[4];
    uint32_t version;
    uint32_t build;
};

constexpr char state_magic[4] = {'Z', 'I', 'R', 'P'};
constexpr uint32_t state_version = 2;
// Changes whenever the layout of the blob changes.
constexpr uint32_t state_build_word = 0x57350201;
constexpr size_t state_header_size = 12;

// True when the blob starts with this build's header; reads nothing beyond it.
bool state_header_check(const uint8_t* data, size_t size);

class w5_machine {
public:
    static constexpr size_t palette_ram_words = 8192;
    static constexpr size_t sprite_ram_words = 32768;
    static constexpr size_t playfield_ram_words = 24576;
    static constexpr size_t text_ram_words = 4096;
    static constexpr size_t char_ram_words = 4096;
    static constexpr size_t line_ram_words = 32768;
    static constexpr size_t pivot_ram_words = 32768;
    static constexpr size_t ctrl_words = 8;
    static constexpr size_t main_ram_words = 32768;
    static constexpr size_t sound_ram_words = 32768;
    static constexpr size_t shared_ram_bytes = 2048;
    static constexpr size_t ring_size = 1024;

    static constexpr uint32_t maincpu_clock = 16000000;
    static constexpr uint32_t audiocpu_clock = 15238090;
    static constexpr uint32_t esp_clock = 10000000;
    static constexpr uint32_t duart_clock = 4000000;
    static constexpr uint32_t output_rate = 29761;
    static constexpr int64_t rate_update_period = 20000000000000000;  // 20 ms
    static constexpr int64_t board_quantum = 16666666666666666;       // 1/60 s
    static constexpr int64_t frame_period_as = 16957775139901646;     // 10^18 / 58.97
    static constexpr int64_t line_period_as = 66241309140240;         // frame / 256
    static constexpr int64_t pixel_period_as = 159233916202;          // line / 416
    static constexpr int64_t vblank_length_as = 624000000000000;      // 624 us
    static constexpr uint64_t irq3_delay_cycles = 10000;

    // The one machine the hook functions act on.
    static w5_machine* instance;

    w5_machine();
    ~w5_machine();
    w5_machine(const w5_machine&) = delete;
    w5_machine& operator=(const w5_machine&) = delete;

    // ---- entry points of the game adapter --------------------------------------
    // ROM set check, then region assembly; on false `error` says why.
    bool load_roms(const char* path, std::string& error);
    bool load_roms(const char* path, char* error, size_t error_size);
    // Power-on: RAMs cleared, video rebuilt, configure, reset. EEPROM contents,
    // input_word and the ROM regions are kept.
    void start();
    void configure();
    void reset();
    // Runs one video frame: from just after one vblank start to just after the next.
    void run_frame();
    // The whole machine state, swapped into `out`. Never fails, changes nothing.
    void save_state(std::vector<uint8_t>& out) const;
    // The same bytes handed to `put` as a run of pieces in order, each valid only
    // during its call (large RAMs as they lie in the machine).
    void save_state(mv::state_writer::sink_fn put, void* context) const;
    // The same, with the write marks of the arrays that keep them (mv/write_marks.h)
    // handed to `put_marked` beside those arrays. `since` is what an earlier call
    // returned, for a consumer that holds the stream of that call: the marks then
    // say which blocks may differ from it (otherwise none come: 0 asks for none). The
    // marks are taken, and the epoch they now run from is returned (never 0).
    uint64_t save_state_changes(mv::state_writer::sink_fn put, mv::state_writer::marked_sink_fn put_marked,
                                void* context, uint64_t since);
    // True when the blob was loaded in full; false (with a reason when a buffer is
    // given) when it was refused, and the machine is then as it was before.
    bool load_state(const uint8_t* data, size_t size, char* error = nullptr, size_t error_size = 0);
    // The NVRAM: the 64 EEPROM words as a 128-byte big-endian image.
    size_t nvram_get(uint8_t* buffer, size_t capacity) { return eeprom.nvram_get(buffer, capacity); }
    bool nvram_set(const uint8_t* buffer, size_t size) { return eeprom.nvram_set(buffer, size); }
    bool nvram_dirty() const { return eeprom.nvram_dirty(); }

    // ---- address maps and control ports ----------------------------------------
    void main_write(uint32_t address, uint32_t data, uint32_t mask);
    uint32_t main_read(uint32_t address, uint32_t mask);
    uint32_t control_read(uint32_t port) const;
    void control_write(uint32_t port, uint32_t data, uint32_t mask);
    uint8_t system_byte() const;
    uint16_t sound_read(uint32_t address, uint16_t mask);
    void sound_write(uint32_t address, uint16_t data, uint16_t mask);
    // The sound CPU reads its RAM and ROM (nearly all of them program fetches) and
    // writes its RAM straight through the core's tables of 64 KB pages (null: the full
    // map). Each slice starts by handing them over, rebuilt first whenever the ROM
    // region is not the one they were built for.
    struct sound_page_table {
        const uint16_t* rom = nullptr;
        size_t rom_words = SIZE_MAX;  // nothing built yet
        const uint16_t* read_pages[256] = {};
        uint16_t* write_pages[256] = {};
    };
    sound_page_table sound_pages;
    void offer_sound_pages();

    // ---- screen timing and vblank -----------------------------------------------
    mv::emu_time_t time_until_pos(int line, int pixel) const;
    void vblank();
    void line1_timer();

    // ---- sound output path ----------------------------------------------------------
    // gain_table[i] = 10^(i x -0.5 / 20) for i = 0-64, entry 65 = 0.0.
    void build_gain_table();
    void mb87078_update();
    void mb87078_reset();
    void mb87078_write(int select, uint8_t byte);
    void mb87078_gain_changed(int channel, uint32_t percent);
    void arm_sound_output();
    void rate_update();
    void sound_output_tick();
    void es5505_sync();
    void es5505_generate(uint64_t n);
    // How far the ES5505 stream runs ahead of the output, in frames: the wrapping
    // difference of the two counts, negative while it is behind.
    int64_t es5505_lead() const { return int64_t(es5505_clock.count - output_clock.count); }
    // The frames made and not yet played, as a state saves them: the lead when it is
    // positive, never more than the ring holds.
    uint64_t pending_frames() const;

    // ---- members, in this order -------------------------------------------------
    uint8_t restoring = 0;
    std::vector<float> samples;
    uint32_t palette_ram[palette_ram_words];
    uint16_t sprite_ram[sprite_ram_words];
    uint16_t playfield_ram[playfield_ram_words];
    uint16_t text_ram[text_ram_words];
    uint16_t char_ram[char_ram_words];
    uint16_t line_ram[line_ram_words];
    uint16_t pivot_ram[pivot_ram_words];
    uint16_t playfield_ctrl[ctrl_words];
    uint16_t video_ctrl[ctrl_words];
    w5_video video;
    ::rom_regions rom_regions;
    mv::scheduler scheduler;
    m68ec020_cpu maincpu;
    m68000_device audiocpu;
    mv::exec_iface maincpu_exec;
    mv::exec_iface audiocpu_exec;
    mv::exec_iface esp_exec;
    int32_t esp_icount = 0;
    mc68681_device duart;
    es5505_device es5505;
    es5510_device es5510;
    serial_eeprom eeprom;
    uint32_t main_ram[main_ram_words];
    uint16_t sound_ram[sound_ram_words];
    uint8_t shared_ram[shared_ram_bytes];
    uint16_t latch1 = 0;
    uint16_t latch2 = 0;
    uint32_t input_word = 0;
    uint8_t coin_lockout[2] = {};
    uint8_t eeprom_lines = 0;
    uint8_t mb87078_index[4] = {0x42, 0x42, 0x42, 0x42};
    uint16_t mb87078_reg[4] = {};
    uint8_t mb87078_data = 0;
    uint8_t mb87078_latch = 0;
    double gain_table[66] = {};
    float gains[10] = {};
    uint8_t dsp_halt = 1;
    sample_clock es5505_clock;
    sample_clock output_clock;
    uint32_t pending_es5505_rate = 0;
    uint32_t pending_output_rate = 0;
    std::vector<es5505_frame> es5505_ring;
    mv::sched_timer* sound_output_timer = nullptr;
    mv::sched_timer* rate_update_timer = nullptr;
    mv::emu_time_t last_rate_update{};
    int64_t frame_period = 0;
    int64_t line_period = 0;
    int64_t pixel_period = 0;
    int64_t vblank_length = 0;
    mv::emu_time_t vblank_start_time{};
    mv::emu_time_t vblank_end_time{};
    mv::sched_timer* timer_vblank = nullptr;
    mv::sched_timer* timer_vblank_end = nullptr;
    mv::sched_timer* timer_line1 = nullptr;
    mv::sched_timer* timer_irq3 = nullptr;
    uint64_t frame_count = 0;
    bool frame_done = false;
    // Set by the constructor and never cleared by the board: the vblank renders the
    // frame only while it is set (a host that needs no picture may clear it).
    bool video_enabled = false;
    std::vector<mv::sched_timer*> timers;

private:
    // The blob a load takes before it reads, to put back on refusal (not in the state).
    std::vector<uint8_t> snapshot;
    // The epoch the write marks run from (save_state_changes); not in the state.
    uint64_t marks_epoch = 0;
    void write_state(mv::state_writer& w) const;
    bool load_state_body(const uint8_t* data, size_t size, char* error, size_t error_size);
    bool check_loaded_state(char* error, size_t error_size) const;
};

// ---- hook functions (each acts on w5_machine::instance) ----------------------------
uint32_t main_map_read(uint32_t address, uint32_t mask);
void main_map_write(uint32_t address, uint32_t data, uint32_t mask);
uint32_t main_map_fetch(uint32_t address, uint32_t full_address);
uint16_t sound_map_read(void* context, uint32_t address, uint16_t mask);
void sound_map_write(void* context, uint32_t address, uint16_t data, uint16_t mask);

void maincpu_run(void* context);
void maincpu_set_input(void* context, int32_t line, int32_t value);
void maincpu_irq_ack(int line);
void audiocpu_run(void* context);
void audiocpu_set_input(void* context, int32_t line, int32_t value);
void audiocpu_reset(void* context);
void on_duart_irq(void* context, int32_t state);
void on_duart_output(void* context, uint8_t value);

void on_rate_update(void* user_data, int32_t param);
void on_irq3(void* user_data, int32_t param);
void on_vblank(void* user_data, int32_t param);
void on_vblank_end(void* user_data, int32_t param);
void on_line1(void* user_data, int32_t param);
void on_sound_output(void* user_data, int32_t param);
void on_es5505_sync(void* user_data);
void on_es5505_rate(void* user_data, uint32_t rate);
void on_output_rate(void* user_data, uint32_t rate);

// ---- machine-state blocks -----------------------------------------------------------
constexpr size_t exec_block_size = 4977;
constexpr size_t timer_block_size = 53;
void exec_iface_save(const mv::exec_iface& record, mv::state_writer& w);
void exec_iface_load(mv::exec_iface& record, mv::state_reader& r);

// ---- main-CPU pre-decode ------------------------------------------------------------
struct predecode_routine {
    uint32_t address;
    m68ec020_cpu::native_routine routine;
};
// Rebuilds the table from the board's list of routines (which holds none): the
// number registered; stores predecode_lookup in the slot when any was, else null.
int predecode_reset(m68ec020_cpu::predecode_fn& slot);
// The same from another list, ended by an entry with a null routine.
int predecode_reset(const predecode_routine* list, m68ec020_cpu::predecode_fn& slot);
m68ec020_cpu::native_routine predecode_lookup(uint32_t pc);
