#include "frontend/config/ini_store.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/platform/files.h"
#include "frontend/platform/log.h"
#include "frontend/platform/text.h"

static const char ini_header[] =
    "# Settings written by the frontend. Safe to edit while the game is closed.\n";

// FNV-1a, continued over a text.
static uint32_t fnv1a(uint32_t h, const char* text) {
    for (const char* p = text; *p; p++) h = (h ^ uint8_t(*p)) * 0x01000193u;
    return h;
}
constexpr uint32_t fnv1a_basis = 0x811C9DC5u;

// FNV-1a over the section, a separator byte and the key.
static uint32_t pair_hash(const char* section, const char* key) {
    const uint32_t h = (fnv1a(fnv1a_basis, section) ^ 0xFFu) * 0x01000193u;
    return fnv1a(h, key);
}

namespace {
// A (section, key) pair cut to the entry's sizes, so a lookup and a store of
// an over-long name agree.
struct pair_name {
    char section[ini_section_size];
    char key[ini_key_size];
    uint32_t hash;
    pair_name(const char* s, const char* k) {
        str_copy(section, sizeof section, s);
        str_copy(key, sizeof key, k);
        hash = pair_hash(section, key);
    }
};
}  // namespace

static int find_entry(const ini_store* store, const pair_name& name) {
    for (int i = 0; i < store->count; i++) {
        const ini_entry& e = store->entries[i];
        if (e.hash == name.hash && std::strcmp(e.key, name.key) == 0 &&
            std::strcmp(e.section, name.section) == 0)
            return i;
    }
    return -1;
}

const char* ini_get(const ini_store* store, const char* section, const char* key) {
    if (!store || !section || !key) return nullptr;
    int i = find_entry(store, pair_name(section, key));
    return i < 0 ? nullptr : store->entries[i].value;
}

bool ini_parse_int(const char* text, int32_t* out) {
    if (!text || !text[0]) return false;
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(text, &end, 0);
    if (end == text) return false;
    // strtoll saturates at 64 bits; narrow to 32 the same way.
    *out = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int32_t(n);
    return true;
}

int32_t ini_get_int(const ini_store* store, const char* section, const char* key, int32_t def) {
    int32_t n = def;
    ini_parse_int(ini_get(store, section, key), &n);
    return n;
}

// Puts a value, cut to its field, into an entry's block: the old block when
// it has room (the program rewrites its values with texts of the same
// length), else a new one. False when memory fails (the old value stays).
static bool put_value(char** slot, const char* value) {
    if (!value) value = "";
    const size_t len = strnlen(value, ini_value_size - 1);
    if (!*slot || std::strlen(*slot) < len) {
        char* block = static_cast<char*>(std::malloc(len + 1));
        if (!block) return false;
        std::free(*slot);
        *slot = block;
    }
    std::memcpy(*slot, value, len);
    (*slot)[len] = '\0';
    return true;
}

bool ini_set(ini_store* store, const char* section, const char* key, const char* value) {
    if (!store || !section || !key) return false;
    pair_name name(section, key);
    int i = find_entry(store, name);
    if (i >= 0) return put_value(&store->entries[i].value, value);
    if (store->count >= ini_max_entries) return false;
    if (store->count == store->capacity) {
        int cap = store->capacity ? store->capacity * 2 : 64;
        void* p = std::realloc(store->entries, size_t(cap) * sizeof(ini_entry));
        if (!p) return false;
        store->entries = static_cast<ini_entry*>(p);
        store->capacity = cap;
    }
    ini_entry& e = store->entries[store->count];
    e.value = nullptr;
    if (!put_value(&e.value, value)) return false;
    std::memcpy(e.section, name.section, sizeof e.section);
    std::memcpy(e.key, name.key, sizeof e.key);
    e.hash = name.hash;
    store->count++;
    return true;
}

bool ini_set_int(ini_store* store, const char* section, const char* key, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(value));
    return ini_set(store, section, key, text);
}

// The text as an entry field of `field_size` bytes keeps it: trimmed, at most
// field_size - 1 bytes, and trimmed again after the cut. False when it was cut.
static bool trim_to_field(std::string& text, size_t field_size) {
    text.resize(str_trim(text.data()));
    if (text.size() < field_size) return true;
    text.resize(field_size - 1);
    text.resize(str_trim(text.data()));
    return false;
}


// Whether a header's name can be kept as the section it names: a NUL inside
// the line, an empty name, one of blanks only ("[ ]", which no program's
// section is) or one cut to fit would put its entries under some other
// section, or under one nothing reads, without a word.
static bool usable_section(const std::string& name, bool whole_line) {
    return whole_line && name.find_first_not_of(" \t") != std::string::npos && name.size() < ini_section_size;
}

void ini_parse(ini_store* store, const char* text, size_t size) {
    std::string section;
    std::string line;
    bool warned = false;
    // After a header that could not be read, the entries meant for its
    // section have no section to go to: the one before would take them (a
    // lost "[audio" would rewrite "volume" under [display]). They count as
    // lost and are left out of the store until the next readable header.
    bool header_lost = false;
    size_t pos = 0;
    // A byte-order mark, as some editors write, is not part of the first line.
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    while (pos < size) {
        const void* nl = std::memchr(text + pos, '\n', size - pos);
        size_t end = nl ? size_t(static_cast<const char*>(nl) - text) : size;
        line.assign(text + pos, end - pos);
        pos = end + 1;
        // A NUL inside a line ends it, as it would for any C text; what
        // followed it is lost.
        bool kept = std::strlen(line.c_str()) == line.size();
        line.resize(std::strlen(line.c_str()));
        str_trim(line.data());
        line.resize(std::strlen(line.c_str()));
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            if (!kept) store->lost_lines++;
            continue;
        }
        if (line[0] == '[') {
            size_t close = line.find(']');
            if (close != std::string::npos) {
                std::string name = line.substr(1, close - 1);
                header_lost = !usable_section(name, kept);
                if (header_lost) store->lost_lines++;
                else section = std::move(name);
                continue;
            }
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            store->lost_lines++;
            if (line[0] == '[') header_lost = true;
            continue;
        }
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // Trimmed, cut to the entry's field, then trimmed again: a cut can leave
        // blanks at the end, which the next read of the written file would trim.
        kept &= trim_to_field(key, ini_key_size);
        kept &= trim_to_field(value, ini_value_size);
        // An empty key names nothing a later read could find again.
        if (header_lost || key.empty()) {
            store->lost_lines++;
            continue;
        }
        if (!ini_set(store, section.c_str(), key.c_str(), value.c_str())) {
            kept = false;
            if (!warned) log_printf("settings: too many entries; the rest of the file is ignored");
            warned = true;
        }
        if (!kept) store->lost_lines++;
    }
}

ini_file ini_load_file(ini_store* store, const char* path, int* error_number) {
    if (error_number) *error_number = 0;
    if (!store) return ini_file::unreadable;
    auto failed = [&](int why) {
        if (error_number) *error_number = why ? why : EIO;
        // A file that is not there is the first run's normal case; anything
        // else names a file that exists and holds what the user set.
        return why == ENOENT ? ini_file::missing : ini_file::unreadable;
    };
    uint64_t file_size = 0;
    errno = 0;
    if (!file_size_of(path, &file_size)) return failed(errno);
    if (file_size > ini_max_file_size) return ini_file::too_large;
    size_t size = 0;
    errno = 0;
    unsigned char* data = read_file(path, &size);
    if (!data) return failed(errno);
    ini_file result = ini_file::read;
    if (size <= ini_max_file_size) ini_parse(store, reinterpret_cast<const char*>(data), size);
    else result = ini_file::too_large;  // it grew between the two looks
    std::free(data);
    return result;
}

bool ini_load(ini_store* store, const char* path) { return ini_load_file(store, path, nullptr) == ini_file::read; }

char* ini_format(const ini_store* store, size_t* size) {
    // Each entry's section as the first entry that has it, found among the
    // distinct sections (by hash, then by name), in the order they appear.
    struct section_seen {
        uint32_t hash;
        int first;
    };
    std::vector<section_seen> sections;
    std::vector<int> first_of(size_t(store->count));
    for (int i = 0; i < store->count; i++) {
        const char* sec = store->entries[i].section;
        const uint32_t h = fnv1a(fnv1a_basis, sec);
        first_of[size_t(i)] = i;
        for (const section_seen& seen : sections)
            if (seen.hash == h && std::strcmp(store->entries[seen.first].section, sec) == 0) {
                first_of[size_t(i)] = seen.first;
                break;
            }
        if (first_of[size_t(i)] == i) sections.push_back({h, i});
    }
    std::string text = ini_header;
    // The entries of no section (lines before any header) come first and
    // without a header: "[]" is no readable header.
    std::stable_partition(sections.begin(), sections.end(),
                          [&](const section_seen& seen) { return store->entries[seen.first].section[0] == '\0'; });
    for (const section_seen& seen : sections) {
        if (store->entries[seen.first].section[0]) {
            text += "\n[";
            text += store->entries[seen.first].section;
            text += "]\n";
        }
        for (int j = seen.first; j < store->count; j++) {
            if (first_of[size_t(j)] != seen.first) continue;
            const ini_entry& e = store->entries[j];
            text += e.key;
            text += " = ";
            text += e.value;
            text += '\n';
        }
    }
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.c_str(), text.size() + 1);
    if (size) *size = text.size();
    return out;
}

bool ini_write(const ini_store* store, const char* path) {
    if (!store) return false;
    size_t size = 0;
    char* text = nullptr;
    try {
        text = ini_format(store, &size);
    } catch (...) {
        return false;
    }
    if (!text) return false;
    bool ok = write_file_atomic(path, text, size);
    std::free(text);
    return ok;
}

void ini_free(ini_store* store) {
    if (!store) return;
    for (int i = 0; i < store->count; i++) std::free(store->entries[i].value);
    std::free(store->entries);
    *store = ini_store{};
}
