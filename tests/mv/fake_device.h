// A scripted stand-in for a CPU core: runs "instructions" of a fixed cost and can
// act at a chosen instruction, so scheduler tests can watch slices from inside.
#pragma once
#include <functional>
#include <ostream>
#include <vector>

#include "mv/exec_iface.h"

namespace mv {
inline void PrintTo(const emu_time_t& t, std::ostream* os) { *os << "(" << t.seconds << " s, " << t.attoseconds << " as)"; }
}  // namespace mv

struct fake_device {
    mv::exec_iface rec;
    int32_t counter = 0;
    int32_t step = 4;                 // cycles per instruction
    int64_t instructions = 0;
    int run_calls = 0;
    std::function<void(fake_device&)> on_instruction;  // called before each instruction
    std::vector<std::pair<int, int>> line_changes;      // (line, value) seen by the set-line hook
    int resets = 0;

    void attach(mv::scheduler& s, const char* name, uint32_t clock) {
        rec.attach(&s, name, clock);
        rec.icount = &counter;
        rec.hook_data = this;
        rec.run_hook = [](void* p) {
            auto* d = static_cast<fake_device*>(p);
            d->run_calls++;
            while (d->counter > 0) {
                if (d->on_instruction) d->on_instruction(*d);
                d->counter -= d->step;
                d->instructions++;
            }
        };
        rec.set_line_hook = [](void* p, int32_t line, int32_t value) {
            static_cast<fake_device*>(p)->line_changes.emplace_back(line, value);
        };
        rec.reset_hook = [](void* p) { static_cast<fake_device*>(p)->resets++; };
    }
};
