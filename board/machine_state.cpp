// The machine state: one blob of raw little-endian fields behind a 12-byte header.
// A load either succeeds completely or puts back a snapshot taken before it.
#include <cstdio>
#include <cstring>

#include "board/maincpu_image.h"
#include "board/w5_machine.h"

namespace {

// Device numbers of anonymous timers: whose execution record they flush.
constexpr int32_t device_maincpu = 0;
constexpr int32_t device_audiocpu = 1;
// Stands for esp_exec on loading, as does any number other than the two above. The numbers are
// part of the state format.
constexpr int32_t device_other = 2;
// More active timers than this cannot come from the board.
constexpr uint32_t max_active_timers = 4096;

// Arrays of words, each little-endian, in one call of the state stream (the RAM
// blocks are most of the blob, and rewind and the state loader's snapshot copy them
// often).
template <typename T, size_t N>
void write_words(mv::state_writer& w, const T (&words)[N]) {
    w.write_span(words, N);
}

// A short read zeroes the array and sets the reader's error flag.
template <typename T, size_t N>
void read_words(mv::state_reader& r, T (&words)[N]) {
    r.read_span(words, N);
}

// An ES5505 frame: its eight accumulators, pair 0 left first.
void write_frame(mv::state_writer& w, const es5505_frame& f) { w.write_span(&f.pair[0][0], 8); }
void read_frame(mv::state_reader& r, es5505_frame& f) { r.read_span(&f.pair[0][0], 8); }

void write_clock(mv::state_writer& w, const sample_clock& c) {
    w.write(c.rate);
    // Four filler bytes that read_clock reads and drops. Removing them on one side alone would
    // shift every later field.
    w.write<uint32_t>(0);
    w.write(c.period);
    w.write(c.second);
    w.write(c.index);
    w.write(c.count);
}

void read_clock(mv::state_reader& r, sample_clock& c) {
    r.read_into(c.rate);
    (void)r.read<uint32_t>();
    r.read_into(c.period);
    r.read_into(c.second);
    r.read_into(c.index);
    r.read_into(c.count);
}

// The callback, its user data and the list links are not stored: configure() sets up the first
// two, and loading rebuilds the links.
void write_timer(mv::state_writer& w, const mv::sched_timer& t) {
    w.write(t.enabled);
    w.write(t.param);
    w.write_time(t.period);
    w.write_time(t.start);
    w.write_time(t.expire);
}

void read_timer(mv::state_reader& r, mv::sched_timer& t) {
    r.read_into(t.enabled);
    r.read_into(t.param);
    t.period = r.read_time();
    t.start = r.read_time();
    t.expire = r.read_time();
}

// Returns false in every case, so a caller can report and leave in one statement. A null or
// zero-sized buffer is skipped, and a long message is cut to fit.
bool refuse(char* error, size_t error_size, const char* why) {
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}

}  // namespace

// The size test comes first, so the later reads stay inside the data. The reader starts behind the
// magic, and && keeps the order: version first, then build word.
bool state_header_check(const uint8_t* data, size_t size) {
    if (!data || size < state_header_size) return false;
    if (std::memcmp(data, state_magic, 4) != 0) return false;
    mv::state_reader r(data, size, 4);
    return r.read<uint32_t>() == state_version && r.read<uint32_t>() == state_build_word;
}

// Stores only what changes while running. Clock, hooks, the counter pointer and the disabled flag
// come from configure(), so a state can only be loaded into a configured machine. exec_iface_load
// must read the same fields in the same order.
void exec_iface_save(const mv::exec_iface& e, mv::state_writer& w) {
    w.write(e.suspend_flags);
    w.write(e.pending_suspend_flags);
    w.write(e.eat_cycles);
    w.write(e.pending_eat_cycles);
    w.write(e.total_cycles);
    w.write_time(e.local_base_time);
    w.write(e.cycles_running);
    w.write(e.cycles_stolen);
    for (const mv::input_line& l : e.lines) {
        w.write(l.stored_vector);
        w.write(l.current_vector);
        w.write(l.state);
        w.write(l.queue_count);
        write_words(w, l.queue);
    }
}

void exec_iface_load(mv::exec_iface& e, mv::state_reader& r) {
    r.read_into(e.suspend_flags);
    r.read_into(e.pending_suspend_flags);
    r.read_into(e.eat_cycles);
    r.read_into(e.pending_eat_cycles);
    r.read_into(e.total_cycles);
    e.local_base_time = r.read_time();
    r.read_into(e.cycles_running);
    r.read_into(e.cycles_stolen);
    for (mv::input_line& l : e.lines) {
        r.read_into(l.stored_vector);
        r.read_into(l.current_vector);
        r.read_into(l.state);
        r.read_into(l.queue_count);
        read_words(r, l.queue);
    }
}

void w5_machine::save_state(std::vector<uint8_t>& out) const {
    // The blob is written into the caller's storage, which a caller that saves often
    // (the loader's snapshot) keeps at the blob's size: no new allocation.
    mv::state_writer w;
    w.data.swap(out);
    w.data.clear();
    w.data.reserve(2800000);
    write_state(w);
    out.swap(w.data);
}

// Produces the same bytes as the vector version, since both go through write_state. The flush
// passes on what the writer still holds.
void w5_machine::save_state(mv::state_writer::sink_fn put, void* context) const {
    mv::state_writer w(put, context);
    write_state(w);
    w.flush();
}

// The caller passes back the number returned by its previous call, or 0 the first time. The change
// marks count only if that number is still the current one. If caller A got 7 and caller B then
// saved and got 8, A's next call with 7 no longer matches, because B's save cleared the marks A
// would have needed.
uint64_t w5_machine::save_state_changes(mv::state_writer::sink_fn put, mv::state_writer::marked_sink_fn put_marked,
                                        void* context, uint64_t since) {
    mv::state_writer w(put, context, put_marked, since != 0 && since == marks_epoch);
    write_state(w);
    w.flush();
    // The marks are cleared only after the blob is written, and together with the new number, so
    // that an older number can't be paired with them.
    es5510.delay_written.clear();
    marks_epoch = mv::new_marks_epoch();
    return marks_epoch;
}

// The order of the writes is the format: there are no tags or lengths to resynchronise on, so
// load_state_body has to mirror each step.
void w5_machine::write_state(mv::state_writer& w) const {
    w.write_bytes(state_magic, 4);
    w.write(state_version);
    w.write(state_build_word);

    w.write_time(scheduler.base_time);
    w.write(scheduler.suspend_changes_pending);
    w.write(scheduler.quantum);
    exec_iface_save(maincpu_exec, w);
    exec_iface_save(audiocpu_exec, w);
    exec_iface_save(esp_exec, w);

    w.write(uint32_t(timers.size()));
    for (const mv::sched_timer* t : timers) write_timer(w, *t);

    // The active list is stored in its own order, which loading keeps without sorting. A board
    // timer is just its index; an anonymous one is -1 followed by its fields. A list of timer 3,
    // an anonymous timer and timer 0 is stored as count 3, then 3, then -1 with fields, then 0.
    uint32_t active = 0;
    for (const mv::sched_timer* t = scheduler.active_timers; t; t = t->next) active++;
    w.write(active);
    for (const mv::sched_timer* t = scheduler.active_timers; t; t = t->next) {
        int32_t index = -1;
        for (size_t i = 0; i < timers.size(); i++)
            if (timers[i] == t) index = int32_t(i);
        w.write(index);
        if (index >= 0) continue;
        // A pointer can't be stored, so the execution record becomes a device number. The callback
        // isn't stored either: loading gives each anonymous timer input_line_flush, so another
        // kind of temporary timer would need a format change.
        int32_t device = device_other;
        if (t->user_data == &maincpu_exec) device = device_maincpu;
        else if (t->user_data == &audiocpu_exec) device = device_audiocpu;
        w.write(t->id);
        w.write(device);
        w.write(t->param);
        w.write_time(t->start);
        w.write_time(t->expire);
        w.write(t->enabled);
    }

    uint8_t image[maincpu_image_size];
    maincpu_image_save(maincpu, image);
    w.write_bytes(image, sizeof(image));
    audiocpu.save_state(w);
    w.write(esp_icount);
    duart.save_state(w);
    es5505.save_state(w);
    es5510.save_state(w);
    eeprom.save_state(w);

    write_words(w, main_ram);
    write_words(w, sound_ram);
    write_words(w, shared_ram);
    write_words(w, palette_ram);
    write_words(w, sprite_ram);
    write_words(w, playfield_ram);
    write_words(w, text_ram);
    write_words(w, char_ram);
    write_words(w, line_ram);
    write_words(w, pivot_ram);
    write_words(w, playfield_ctrl);
    write_words(w, video_ctrl);
    w.write(latch1);
    w.write(latch2);
    write_words(w, coin_lockout);
    w.write(eeprom_lines);
    write_words(w, mb87078_index);
    write_words(w, mb87078_reg);
    w.write(mb87078_latch);
    w.write(mb87078_data);
    for (float g : gains) w.write_float(g);
    w.write(dsp_halt);
    write_clock(w, es5505_clock);
    write_clock(w, output_clock);
    w.write(pending_es5505_rate);
    w.write(pending_output_rate);

    // Frames go out oldest first, starting at the output clock's count and wrapping: from slot
    // ring_size - 1 the next is slot 0. The empty test covers a machine that was not configured,
    // whose ring has no storage.
    const uint64_t pending = pending_frames();
    w.write(pending);
    for (uint64_t k = 0; k < pending && !es5505_ring.empty(); k++)
        write_frame(w, es5505_ring[(output_clock.count + k) & (ring_size - 1)]);
    w.write_time(last_rate_update);
    w.write_time(vblank_start_time);
    w.write_time(vblank_end_time);
    w.write(frame_count);
    video.save_state(w);
}

bool w5_machine::load_state(const uint8_t* data, size_t size, char* error, size_t error_size) {
    // Both refusals come before anything is changed, so they need no snapshot.
    if (!state_header_check(data, size))
        return refuse(error, error_size, "not a machine state of this build (header, version or build word differ)");
    if (!timer_vblank || timers.empty()) return refuse(error, error_size, "the machine is not started");

    // The snapshot lives in the machine, so loading many states (rewind) reuses it;
    // the restore below takes no snapshot of its own, so nothing overwrites it.
    if (!restoring) save_state(snapshot);
    if (load_state_body(data, size, error, error_size)) return true;
    // The body may have overwritten much of the machine before failing. The flag keeps the nested
    // call from taking a snapshot or restoring again, and that call gets no error buffer, so the
    // first message survives. The result is still false.
    if (!restoring) {
        restoring = 1;
        load_state(snapshot.data(), snapshot.size());
        restoring = 0;
    }
    return false;
}

// Needs a checked header and a started machine. On failure it returns with the machine partly
// overwritten and leaves the repair to load_state.
bool w5_machine::load_state_body(const uint8_t* data, size_t size, char* error, size_t error_size) {
    mv::state_reader r(data, size, state_header_size);

    scheduler.base_time = r.read_time();
    r.read_into(scheduler.suspend_changes_pending);
    r.read_into(scheduler.quantum);
    exec_iface_load(maincpu_exec, r);
    exec_iface_load(audiocpu_exec, r);
    exec_iface_load(esp_exec, r);

    const uint32_t registered = r.read<uint32_t>();
    // Tested before the comparison, so that a truncated state is reported as such and not as a
    // wrong timer count.
    if (r.error) return refuse(error, error_size, "the state ends early");
    if (registered != timers.size()) return refuse(error, error_size, "the number of board timers differs");
    // Anonymous timers pending now are discarded: back to the free list for reuse.
    // The old lists are walked before any link is cleared, so none is lost.
    for (mv::sched_timer* list : {scheduler.active_timers, scheduler.inactive_timers}) {
        for (mv::sched_timer* t = list; t;) {
            mv::sched_timer* next = t->next;
            // Only temporary timers are recycled. Board timers stay in the timers list and are
            // linked again below.
            if (t->temporary) {
                t->next = t->prev = nullptr;
                t->listed = 0;
                t->callback = nullptr;
                scheduler.free_timers.push_back(t);
            }
            t = next;
        }
    }
    scheduler.active_timers = scheduler.inactive_timers = nullptr;
    for (mv::sched_timer* t : timers) {
        read_timer(r, *t);
        t->next = t->prev = nullptr;
    }

    std::vector<mv::sched_timer*> entries;
    // Marks the board timers found in the active list. The rest go to the inactive list, and a
    // second mention is refused because linking one timer twice would turn the list into a loop.
    std::vector<uint8_t> named(timers.size(), 0);
    // Timers taken for this load are in no list yet, so a refusal inside the loop has to hand them
    // back or they would be lost.
    auto release_entries = [&] {
        for (mv::sched_timer* t : entries)
            if (t->temporary) scheduler.free_timers.push_back(t);
    };
    const uint32_t active = r.read<uint32_t>();
    // No timer has been taken yet at this point, so there is nothing to release.
    if (active > max_active_timers) return refuse(error, error_size, "too many active timers");
    for (uint32_t i = 0; i < active && !r.error; i++) {
        const int32_t index = r.read<int32_t>();
        // A short read only ends the loop. The entries gathered so far are still linked below,
        // where the restoring load finds the temporary ones and recycles them; the error itself is
        // reported at the end.
        if (r.error) break;
        if (index < 0) {
            mv::sched_timer* t;
            if (!scheduler.free_timers.empty()) {
                t = scheduler.free_timers.back();
                scheduler.free_timers.pop_back();
            } else {
                t = scheduler.new_timer();
            }
            *t = mv::sched_timer{};
            // A recycled timer has just been wiped completely, so even its scheduler has to be set
            // again.
            t->scheduler = &scheduler;
            t->temporary = 1;
            // The blob holds neither period nor callback for an anonymous timer, so both are fixed
            // here.
            t->period = mv::emu_time_t::never;
            t->callback = mv::input_line_flush;
            r.read_into(t->id);
            const int32_t device = r.read<int32_t>();
            t->user_data = device == device_maincpu    ? &maincpu_exec
                           : device == device_audiocpu ? &audiocpu_exec
                                                       : &esp_exec;
            r.read_into(t->param);
            t->start = r.read_time();
            t->expire = r.read_time();
            r.read_into(t->enabled);
            entries.push_back(t);
            continue;
        }
        // The index is not negative here, so the unsigned comparison is exact.
        if (uint32_t(index) >= timers.size()) {
            release_entries();
            return refuse(error, error_size, "an active timer names no board timer");
        }
        if (named[size_t(index)]) {
            release_entries();
            return refuse(error, error_size, "an active timer is named twice");
        }
        named[size_t(index)] = 1;
        entries.push_back(timers[size_t(index)]);
    }

    for (size_t i = 0; i < timers.size(); i++) {
        if (named[i]) continue;
        mv::sched_timer* t = timers[i];
        t->listed = 0;
        t->prev = nullptr;
        // Each timer goes in at the head, so the list ends up in reverse: unnamed timers 2 and 5
        // give 5, then 2.
        t->next = scheduler.inactive_timers;
        if (scheduler.inactive_timers) scheduler.inactive_timers->prev = t;
        scheduler.inactive_timers = t;
    }
    // Links the entries in the order of the blob, without comparing expiry times.
    mv::sched_timer* prev = nullptr;
    for (mv::sched_timer* t : entries) {
        t->listed = 1;
        t->prev = prev;
        t->next = nullptr;
        if (prev) prev->next = t;
        else scheduler.active_timers = t;
        prev = t;
    }

    uint8_t image[maincpu_image_size];
    r.read_bytes(image, sizeof(image));
    // A short read leaves no complete image, so the CPU is left as it is.
    if (!r.error) maincpu_image_load(maincpu, image);
    audiocpu.load_state(r);
    r.read_into(esp_icount);
    duart.load_state(r);
    es5505.load_state(r);
    es5510.load_state(r);
    eeprom.load_state(r);

    read_words(r, main_ram);
    read_words(r, sound_ram);
    read_words(r, shared_ram);
    read_words(r, palette_ram);
    read_words(r, sprite_ram);
    read_words(r, playfield_ram);
    read_words(r, text_ram);
    read_words(r, char_ram);
    read_words(r, line_ram);
    read_words(r, pivot_ram);
    read_words(r, playfield_ctrl);
    read_words(r, video_ctrl);
    r.read_into(latch1);
    r.read_into(latch2);
    read_words(r, coin_lockout);
    r.read_into(eeprom_lines);
    read_words(r, mb87078_index);
    read_words(r, mb87078_reg);
    r.read_into(mb87078_latch);
    r.read_into(mb87078_data);
    for (float& g : gains) g = r.read_float();
    r.read_into(dsp_halt);
    read_clock(r, es5505_clock);
    read_clock(r, output_clock);
    r.read_into(pending_es5505_rate);
    r.read_into(pending_output_rate);

    const uint64_t pending = r.read<uint64_t>();
    // At most ring_size - 1 frames may wait. The slots also depend on output_clock.count, which is
    // why the clocks are read before the frames.
    if (pending > ring_size - 1) return refuse(error, error_size, "too many pending sound frames");
    es5505_ring.resize(ring_size);
    for (uint64_t k = 0; k < pending && !r.error; k++)
        read_frame(r, es5505_ring[(output_clock.count + k) & (ring_size - 1)]);
    last_rate_update = r.read_time();
    vblank_start_time = r.read_time();
    vblank_end_time = r.read_time();
    r.read_into(frame_count);
    video.load_state(r);

    // These pointers are not part of the blob and may refer to the state just replaced. The
    // execute list is derived from the loaded records, and nothing counts as running or firing, so
    // a load belongs between time slices, not inside one.
    scheduler.execute_list = nullptr;
    scheduler.rebuild_execute_list();
    scheduler.executing = nullptr;
    scheduler.firing_timer = nullptr;

    // Most reads above are not checked one by one; the reader's error flag collects their failures
    // for this test. A refusal by check_loaded_state likewise makes load_state put the snapshot
    // back.
    if (r.error) return refuse(error, error_size, "the state ends early or holds a value out of range");
    return check_loaded_state(error, error_size);
}
