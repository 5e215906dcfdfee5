// The first message a backend library gives of its own (the ALSA library's
// errors, which it would print to the terminal), kept for one line in the log.
// The library's handler may run on any of SDL's threads, several at once: the
// first to claim the message writes it and the others drop theirs, and it is
// read only once it is whole, and only once.
#pragma once
#include <atomic>

struct audio_first_message {
    char text[256] = {};

    // Claims the message for the caller to write into `text`; false when it
    // was claimed before (its text is being written, or is whole).
    bool claim() {
        int empty = empty_state;
        return state.compare_exchange_strong(empty, writing);
    }
    // The claimer's text is whole.
    void publish() { state.store(written); }
    // The text once it is whole, the first time it is asked for; null before
    // and after.
    const char* take() { return state.load() == written && !told.exchange(true) ? text : nullptr; }

private:
    enum : int { empty_state, writing, written };
    std::atomic<int> state{empty_state};
    std::atomic<bool> told{false};
};
