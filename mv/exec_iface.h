// Execution records: how the scheduler sees a device that consumes time in cycles,
// with its suspend state, cycle budget, local time and 35 queued input lines.
#pragma once
#include <cstdint>

#include "mv/emu_time.h"
#include "mv/scheduler.h"

namespace mv {

enum : uint32_t {
    suspend_reset = 0x02,
    suspend_disable = 0x10,
    suspend_one_slice = 0x20,
};

enum : uint8_t { line_clear = 0, line_assert = 1, line_hold = 2 };

constexpr int input_line_count = 35;
constexpr int input_queue_size = 32;
constexpr int line_reset = 33;

struct input_line {
    int32_t line = 0;
    int32_t stored_vector = 0;
    int32_t current_vector = 0;
    uint8_t state = 0;
    int32_t queue_count = 0;
    int32_t queue[input_queue_size] = {};
};

struct exec_iface {
    mv::scheduler* scheduler = nullptr;
    exec_iface* next = nullptr;
    char name[16] = {};
    uint32_t clock = 0;
    uint32_t suspend_flags = 0;
    uint32_t pending_suspend_flags = 0;
    uint8_t eat_cycles = 0;
    uint8_t pending_eat_cycles = 0;
    int32_t* icount = nullptr;
    int32_t cycles_running = 0;
    int32_t cycles_stolen = 0;
    int64_t total_cycles = 0;
    emu_time_t local_base_time{};
    uint32_t divisor = 0;
    uint8_t divshift = 0;
    int64_t attoseconds_per_cycle = 0;
    uint8_t disabled = 0;
    input_line lines[input_line_count];
    void (*run_hook)(void* hook_data) = nullptr;
    void (*set_line_hook)(void* hook_data, int32_t line, int32_t value) = nullptr;
    void (*reset_hook)(void* hook_data) = nullptr;
    void* hook_data = nullptr;

    void attach(mv::scheduler* s, const char* name, uint32_t clock);
    bool executing() const;
    emu_time_t current_time() const;
    emu_time_t local_time() const;
    void abort_timeslice();
    void suspend(uint32_t reasons, bool eat);
    void resume(uint32_t reasons);
    void reset();
    void clear_vectors();
    void set_input_line(int line, int state);
    void flush_input_events(int line);
    int32_t irq_acknowledge(int line);
};

// Timer callback of the input-line flush timers: user data is the record, param the line.
void input_line_flush(void* user_data, int32_t param);

}  // namespace mv
