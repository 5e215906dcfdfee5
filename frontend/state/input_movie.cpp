#include "frontend/state/input_movie.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontend/platform/files.h"
#include "frontend/platform/log.h"
#include "frontend/platform/platform.h"
#include "frontend/platform/text.h"
#include "frontend/state/state_container.h"

namespace {

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// Closes a recording whose file failed, keeping what reached it.
void abandon_recording(movie_state* m, const fe_notify* notify) {
    const int why = errno;
    std::fclose(m->record_file);
    m->record_file = nullptr;
    m->unflushed = 0;
    m->status[0] = '\0';
    log_printf("movie write failed: %s", m->record_path);
    notify_file_failure(notify, "Recording stopped: cannot write", m->record_path, why);
}

bool flush_recording(movie_state* m, const fe_notify* notify) {
    if (std::fflush(m->record_file) != 0) {
        abandon_recording(m, notify);
        return false;
    }
    m->unflushed = 0;
    return true;
}

// A name whose text after the last "." is exactly "femv".
bool is_movie_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && std::strcmp(dot + 1, "femv") == 0;
}

// Frees a playback with its toast: "Playback finished", and why it finished
// early when there is a reason.
void end_playback(movie_state* m, const fe_notify* notify, const char* reason) {
    if (!m->play_buffer) return;
    std::free(m->play_buffer);
    m->play_buffer = nullptr;
    m->play_size = 0;
    m->play_pos = 0;
    if (reason) notify_toast(notify, "Playback finished: %s", reason);
    else notify_toast(notify, "Playback finished");
}

}  // namespace

bool movie_recording(const movie_state* m) {
    return m->record_file != nullptr;
}

bool movie_playing(const movie_state* m) {
    return m->play_buffer != nullptr;
}

void movie_stop(movie_state* m, const fe_notify* notify) {
    if (m->record_file) {
        FILE* f = m->record_file;
        m->record_file = nullptr;
        m->unflushed = 0;
        if (std::fclose(f) == 0) {
            notify_toast(notify, "Recording saved");
        } else {
            const int why = errno;
            log_printf("movie write failed: %s", m->record_path);
            notify_file_failure(notify, "Recording stopped: cannot write", m->record_path, why);
        }
    }
    end_playback(m, notify, nullptr);
    m->status[0] = '\0';
}

bool movie_new_path(const char* movies_dir, time_t now, char* path, size_t path_size) {
    if (path && path_size > 0) path[0] = '\0';
    if (!movies_dir || !path) return false;
    struct tm local {};
    if (!localtime_r(&now, &local)) return false;
    char stamp[64];
    if (std::strftime(stamp, sizeof stamp, "movie-%Y%m%d-%H%M%S", &local) == 0) return false;
    // A second recording in the same second must not replace the first.
    for (int n = 1; n <= 99; n++) {
        char name[96];
        if (n == 1) std::snprintf(name, sizeof name, "%s.femv", stamp);
        else std::snprintf(name, sizeof name, "%s_%02d.femv", stamp, n);
        if (!path_join(path, path_size, movies_dir, name)) return false;
        if (plat_node_kind(path) == plat_node::none) return true;
    }
    path[0] = '\0';
    return false;
}

bool movie_start_recording(movie_state* m, const char* movies_dir, const game_descriptor* game,
                           const uint32_t* picture, uint64_t frame_count, time_t now,
                           const fe_notify* notify) {
    movie_stop(m, notify);
    size_t size = 0;
    uint8_t* container = state_build(game, picture, frame_count, &size);
    if (!container || size > UINT32_MAX) {
        std::free(container);
        notify_toast(notify, "Cannot start recording");
        return false;
    }
    char path[fe_path_max];
    if (!movie_new_path(movies_dir, now, path, sizeof path)) {
        std::free(container);
        notify_toast(notify, "Cannot write %s", path[0] ? path : (movies_dir ? movies_dir : ""));
        return false;
    }
    errno = 0;
    // The movies folder made when it is not there, and its reason said when it cannot be.
    FILE* f = make_parent_dirs(path) ? fopen_utf8(path, "wb") : nullptr;
    bool ok = f != nullptr;
    if (ok) {
        uint8_t head[fe_movie_header_size];
        std::memcpy(head, fe_movie_magic, 8);
        put32(head + 8, uint32_t(size));
        ok = std::fwrite(head, 1, sizeof head, f) == sizeof head &&
             std::fwrite(container, 1, size, f) == size && std::fflush(f) == 0;
    }
    const int why = errno;
    std::free(container);
    if (!ok) {
        // A head cut short would be the newest movie and could never play.
        if (f) {
            std::fclose(f);
            plat_remove(path);
        }
        notify_file_failure(notify, "Cannot write", path, why);
        return false;
    }
    m->record_file = f;
    std::snprintf(m->record_path, sizeof m->record_path, "%s", path);
    m->unflushed = 0;
    m->first_unflushed_ms = 0;
    const char* name = path_basename(path);
    std::snprintf(m->status, sizeof m->status, "REC %s", name);
    notify_toast(notify, "Recording inputs to %s", name);
    return true;
}

void movie_record_word(movie_state* m, uint32_t word, uint64_t now_ms, const fe_notify* notify) {
    if (!m->record_file) return;
    uint8_t b[4];
    put32(b, word);
    if (std::fwrite(b, 1, 4, m->record_file) != 4) {
        abandon_recording(m, notify);
        return;
    }
    if (m->unflushed == 0) m->first_unflushed_ms = now_ms;
    m->unflushed++;
    movie_poll(m, now_ms, notify);
}

void movie_poll(movie_state* m, uint64_t now_ms, const fe_notify* notify) {
    if (!m->record_file || m->unflushed == 0) return;
    // Unsigned: a clock that went backwards counts as due.
    if (now_ms - m->first_unflushed_ms >= movie_flush_interval_ms) flush_recording(m, notify);
}

bool movie_find_latest(const char* movies_dir, char* path, size_t path_size) {
    if (path && path_size > 0) path[0] = '\0';
    if (!movies_dir || !path) return false;
    dir_entry* entries = nullptr;
    int count = list_dir(movies_dir, &entries);
    const int why = count < 0 ? errno : 0;
    const char* best = nullptr;
    for (int i = 0; i < count; i++) {
        const dir_entry& e = entries[i];
        if (e.is_dir || !is_movie_name(e.name)) continue;
        if (!best || std::strcmp(e.name, best) > 0) best = e.name;
    }
    bool ok = best && path_join(path, path_size, movies_dir, best);
    std::free(entries);
    if (!ok) path[0] = '\0';
    errno = why;  // a folder that could not be listed, for the caller to tell from an empty one
    return ok;
}

namespace {

// A movie that cannot be played, as a toast: which file, and why.
void say_not_playable(const fe_notify* notify, const char* path, const char* reason) {
    char text[notice_toast_size];
    failure_notice_text("Cannot play movie", path, reason, "", sizeof text - 1, text, sizeof text);
    notify_toast(notify, "%s", text);
}

}  // namespace

bool movie_play_buffer(movie_state* m, uint8_t* file, size_t size, const char* name,
                       const game_descriptor* game, const fe_notify* notify) {
    movie_stop(m, notify);
    if (!name) name = "";
    if (!file || size < fe_movie_header_size || std::memcmp(file, fe_movie_magic, 8) != 0) {
        std::free(file);
        say_not_playable(notify, name, !file || size == 0 ? "file is empty" : "not a movie file");
        return false;
    }
    uint64_t container_size = get32(file + 8);
    if (uint64_t(size) < fe_movie_header_size + container_size) {
        std::free(file);
        char reason[96];
        std::snprintf(reason, sizeof reason, "file is truncated (%zu of %llu bytes)", size,
                      (unsigned long long)(fe_movie_header_size + container_size));
        say_not_playable(notify, name, reason);
        return false;
    }
    char reason[200];
    size_t blob_size = 0;
    const uint8_t* blob = state_parse(file + fe_movie_header_size, size_t(container_size), game, nullptr,
                                      &blob_size, reason, sizeof reason);
    bool ok = false;
    if (blob) {
        if (!game || !game->load_state) {
            std::snprintf(reason, sizeof reason, "this game cannot load states");
        } else {
            reason[0] = '\0';
            ok = game->load_state(blob, blob_size, reason, sizeof reason);
            if (!ok && !reason[0]) std::snprintf(reason, sizeof reason, "the game refused the state");
        }
    }
    if (!ok) {
        std::free(file);
        // The path cut in its middle where the box could not hold it whole,
        // so the file's name and the reason stay.
        char shown[400], text[700];
        path_elide_middle(name, sizeof shown - 1, shown, sizeof shown);
        format_marked(text, sizeof text, "%s could not be played:\n%s", shown, reason);
        notify_error_box(notify, "Cannot play movie", text);
        return false;
    }
    m->play_buffer = file;
    m->play_size = size;
    m->play_pos = fe_movie_header_size + size_t(container_size);
    std::snprintf(m->status, sizeof m->status, "PLAY %s", name ? path_basename(name) : "");
    return true;
}

bool movie_play_latest(movie_state* m, const char* movies_dir, const game_descriptor* game,
                       const fe_notify* notify) {
    movie_stop(m, notify);
    char path[fe_path_max];
    if (!movie_find_latest(movies_dir, path, sizeof path)) {
        // A movies folder the user may not list holds movies for all we
        // know: its reason is said, not "none yet".
        const int why = errno;
        if (why && !error_means_missing(why)) notify_file_failure(notify, "Cannot play movie", movies_dir, why);
        else notify_toast(notify, "No recorded movies yet");
        return false;
    }
    size_t size = 0;
    errno = 0;
    uint8_t* file = read_file(path, &size);
    if (!file) {
        // Not the file's content but the system stops it: say why.
        notify_file_failure(notify, "Cannot play movie", path, errno ? errno : EIO);
        return false;
    }
    return movie_play_buffer(m, file, size, path, game, notify);
}

bool movie_next_word(movie_state* m, uint32_t* word, const fe_notify* notify) {
    *word = 0;
    if (!m->play_buffer) return false;
    if (m->play_pos > m->play_size || m->play_size - m->play_pos < 4) {
        // Every recorded frame is a whole word: bytes left over are a frame
        // the file was cut inside, and the movie ends short of its recording.
        const size_t left = m->play_pos < m->play_size ? m->play_size - m->play_pos : 0;
        if (left > 0) {
            const size_t words_from = fe_movie_header_size + size_t(get32(m->play_buffer + 8));
            char reason[96];
            std::snprintf(reason, sizeof reason, "file is truncated (frame %zu's input is cut short)",
                          (m->play_pos - words_from) / 4 + 1);
            end_playback(m, notify, reason);
        }
        movie_stop(m, notify);
        return false;
    }
    *word = get32(m->play_buffer + m->play_pos);
    m->play_pos += 4;
    return true;
}
