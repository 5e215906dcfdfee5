#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/platform/files.h"
#include "frontend/state/input_movie.h"
#include "frontend/state/state_container.h"
#include "tests/frontend/support/notice_recorder.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

// A stand-in machine whose state follows every input word it is given, so
// that two runs end in the same state only when they saw the same words.
struct fake_machine {
    // frame and mix are the whole machine: blob, fake_load and the comparison cover these two and
    // must change together.
    uint32_t frame = 0;
    uint32_t mix = 0x12345678;
    // A switch for the tests, not part of the saved state. It makes fake_load fail on a blob that
    // fake_validate accepts.
    bool refuse_load = false;
    void run(uint32_t word) {
        frame++;
        // Wraps modulo 2^32. The multiplier is odd, so two different words given to equal machines
        // always lead to different mix values; later steps keep them apart as long as the words
        // agree.
        mix = (mix ^ word) * 16777619u + frame;
    }
    // Twelve bytes: the tag, then frame and mix with the low byte first, which fake_load reads
    // back at offsets 4 and 8.
    bytes blob() const {
        bytes b = {'M', 'A', 'C', 'H'};
        for (uint32_t v : {frame, mix})
            for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
        return b;
    }
    bool operator==(const fake_machine& o) const { return frame == o.frame && mix == o.mix; }
} machine;

// Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit. The bytes 4D 00 00 00 give 77.
uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Allocated with malloc because a saved state is released with free.
uint8_t* fake_save(size_t* size) {
    bytes b = machine.blob();
    auto* p = static_cast<uint8_t*>(std::malloc(b.size()));
    std::memcpy(p, b.data(), b.size());
    *size = b.size();
    return p;
}
bool fake_validate(const uint8_t* blob, size_t size, char* err, size_t err_size) {
    // The size is compared first, so memcmp never reads past a shorter blob.
    if (size == 12 && std::memcmp(blob, "MACH", 4) == 0) return true;
    std::snprintf(err, err_size, "This state was made by a different build.");
    return false;
}
bool fake_load(const uint8_t* blob, size_t size, char* err, size_t err_size) {
    // Refuses before either field is written, so a failed load leaves the machine as it was.
    if (machine.refuse_load || size != 12) {
        std::snprintf(err, err_size, "The state file is damaged or from another build.");
        return false;
    }
    machine.frame = read32(blob + 4);
    machine.mix = read32(blob + 8);
    return true;
}

game_descriptor fake_game() {
    // Everything not set below stays null or zero.
    game_descriptor g{};
    g.id = "vashmere";
    g.width = 320;
    g.height = 224;
    g.save_state = fake_save;
    g.validate_state = fake_validate;
    g.load_state = fake_load;
    return g;
}

// 2024-03-05 06:07:08 local time.
time_t fixed_time() {
    struct tm t {};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024. The file names
    // expected below, movie-20240305-060708, come from this time.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 6;
    t.tm_min = 7;
    t.tm_sec = 8;
    // Lets mktime find out whether summer time applies, so the local time is the same in every
    // time zone.
    t.tm_isdst = -1;
    return mktime(&t);
}

uint32_t word_of_frame(int i) {
    // The product wraps at 32 bits and is then cut to its low 27, since & binds weaker than *.
    // Frame 0 gives 0 and frame 1 gives 0x063779B1.
    return uint32_t(i) * 2654435761u & 0x07FFFFFF;
}

// Gives each test an empty folder, a fresh machine and an idle movie state, with helpers that
// record, play and write files by hand.
class MovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        dir = folder.path;
        machine = fake_machine{};
        game = fake_game();
        // m has no initializer. Zeroed, it counts as neither recording nor playing, so TearDown
        // can stop it even in a test that started nothing.
        std::memset(&m, 0, sizeof m);
    }
    // Ends whatever a test left open, without messages, before the members are destroyed.
    void TearDown() override { movie_stop(&m, nullptr); }
    bool record(time_t when) {
        // 77 is the count of frames played, which the layout test finds again inside the
        // container.
        return movie_start_recording(&m, dir.c_str(), &game, nullptr, 77, when, &sink);
    }
    // Records n frames, running the machine with each word as the frame step does.
    void record_frames(int n) {
        for (int i = 0; i < n; i++) {
            uint32_t w = word_of_frame(i);
            // Times are in milliseconds, 17 per frame, so 600 frames span about ten seconds and
            // pass many one-second flushes. The word is recorded before the machine runs with it,
            // the order playback repeats.
            movie_record_word(&m, w, uint64_t(i) * 17, &sink);
            machine.run(w);
        }
    }
    bool play() { return movie_play_latest(&m, dir.c_str(), &game, &sink); }
    // Runs frames while the movie plays; returns how many words it gave.
    int play_out(int limit) {
        int n = 0;
        // Reaching the limit returns limit with the movie still playing; only a refused word ends
        // it earlier, and that call is not counted.
        for (int i = 0; i < limit; i++) {
            // Starts at 1 so that the check for 0 proves movie_next_word cleared it at the end.
            uint32_t w = 1;
            bool more = movie_next_word(&m, &w, &sink);
            if (!more) {
                // EXPECT, because ASSERT cannot be used in a function that returns a value.
                EXPECT_EQ(w, 0u);
                break;
            }
            machine.run(w);
            n++;
        }
        return n;
    }
    void write(const std::string& name, const bytes& b) {
        // The temporary stream closes at the end of the statement, so the whole file is there for
        // the next call. An existing file is replaced.
        std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                                std::streamsize(b.size()));
    }
    // Builds a movie file without words from the machine's present state: eight bytes of magic,
    // the container length in four bytes with the low one first, then the container.
    bytes movie_head() {
        size_t size = 0;
        uint8_t* c = state_build(&game, nullptr, 0, &size);
        EXPECT_NE(c, nullptr);
        bytes out = {'F', 'E', 'M', 'O', 'V', 'I', 'E', '1'};
        for (int i = 0; i < 4; i++) out.push_back(uint8_t(size >> (8 * i)));
        out.insert(out.end(), c, c + size);
        std::free(c);
        return out;
    }

    temp_folder folder{"fe_movies"};
    std::string dir;
    game_descriptor game{};
    movie_state m;
    notice_recorder seen;
    // Made from seen, so it must stay declared after it: members are initialized in the order of
    // declaration.
    fe_notify sink = seen.sink();
};

TEST_F(MovieTest, RecordedFramesPlayBackToTheSameMachineState) {
    // Moves the machine off its starting state, so playback must restore the recorded one and not
    // merely a fresh machine.
    machine.run(5);
    ASSERT_TRUE(record(fixed_time()));
    EXPECT_STREQ(m.status, "REC movie-20240305-060708.femv");
    EXPECT_EQ(seen.toasts.back(), "Recording inputs to movie-20240305-060708.femv");
    fake_machine start = machine;
    record_frames(600);
    fake_machine end = machine;
    movie_stop(&m, &sink);
    EXPECT_EQ(seen.toasts.back(), "Recording saved");
    EXPECT_STREQ(m.status, "");
    EXPECT_FALSE(movie_recording(&m));

    machine.run(99);  // the game went elsewhere since
    ASSERT_TRUE(play());
    EXPECT_TRUE(movie_playing(&m));
    EXPECT_EQ(machine, start);
    EXPECT_STREQ(m.status, "PLAY movie-20240305-060708.femv");
    EXPECT_EQ(play_out(1000), 600);  // frame 601 gets 0 and ends the playback
    EXPECT_EQ(machine, end);
    EXPECT_EQ(seen.toasts.back(), "Playback finished");
    EXPECT_FALSE(movie_playing(&m));
    EXPECT_STREQ(m.status, "");
}

TEST_F(MovieTest, FileLayoutIsHeadContainerThenWords) {
    ASSERT_TRUE(record(fixed_time()));
    record_frames(3);
    movie_stop(&m, &sink);
    size_t size = 0;
    uint8_t* f = read_file((dir + "/movie-20240305-060708.femv").c_str(), &size);
    ASSERT_NE(f, nullptr);
    ASSERT_GE(size, 12u);
    EXPECT_EQ(std::memcmp(f, "FEMOVIE1", 8), 0);
    uint32_t len = read32(f + 8);
    // 12 bytes of magic and length, the container, then four bytes for each of the three words.
    ASSERT_EQ(size, 12 + len + 3 * 4);
    EXPECT_EQ(std::memcmp(f + 12, "FESTATE1", 8), 0);
    // 72 is an offset within the container, which itself starts at byte 12.
    EXPECT_EQ(read32(f + 12 + 72), 77u);  // frames played at the first frame
    for (int i = 0; i < 3; i++) EXPECT_EQ(read32(f + 12 + len + 4 * i), word_of_frame(i));
    std::free(f);
}

TEST_F(MovieTest, AHeadWithoutWordsPlaysNoFrames) {
    write("movie-20240101-000000.femv", movie_head());
    // Starting succeeds even with nothing to give; the first request for a word ends the playback.
    ASSERT_TRUE(play());
    EXPECT_EQ(play_out(10), 0);
    EXPECT_EQ(seen.toasts.back(), "Playback finished");
}

TEST_F(MovieTest, ACutLastWordEndsPlaybackAtTheCut) {
    bytes b = movie_head();
    // Two whole words, 1 and 2, and half of a third, which must be dropped and not filled up with
    // zeros.
    for (uint8_t v : {1, 0, 0, 0, 2, 0, 0, 0, 3, 0}) b.push_back(v);
    write("movie-20240101-000000.femv", b);
    ASSERT_TRUE(play());
    std::vector<uint32_t> words;
    uint32_t w;
    while (movie_next_word(&m, &w, &sink)) words.push_back(w);
    EXPECT_EQ(words, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(w, 0u);
    EXPECT_FALSE(movie_next_word(&m, &w, &sink));  // stays ended
}

TEST_F(MovieTest, TheNewestMovieIsTheGreatestMovieFileName) {
    write("movie-20240101-000000.femv", movie_head());
    // The next three names sort after movie-..., so any of them would win if its ending were
    // accepted.
    write("zzz.femv.bak", movie_head());
    write("zzz.FEMV", movie_head());
    write("zzz.femvx", movie_head());
    write(".zzz.femv", movie_head());  // hidden
    // Has the right ending and sorts after the real file, as 'x' follows '2', but it is a folder.
    fs::create_directory(dir + "/movie-x.femv");
    char path[fe_path_max];
    ASSERT_TRUE(movie_find_latest(dir.c_str(), path, sizeof path));
    EXPECT_EQ(std::string(path), dir + "/movie-20240101-000000.femv");
    // '_' sorts after '.', so the numbered name beats the plain one of the same second.
    write("movie-20240101-000000_02.femv", movie_head());
    write("movie-20231231-235959.femv", movie_head());
    ASSERT_TRUE(movie_find_latest(dir.c_str(), path, sizeof path));
    EXPECT_EQ(std::string(path), dir + "/movie-20240101-000000_02.femv");
    // The last digit of the time decides before the suffix is reached, so the later second beats
    // _02.
    write("movie-20240101-000001.femv", movie_head());
    ASSERT_TRUE(movie_find_latest(dir.c_str(), path, sizeof path));
    EXPECT_EQ(std::string(path), dir + "/movie-20240101-000001.femv");
}

TEST_F(MovieTest, NoMoviesSaysSo) {
    EXPECT_FALSE(play());
    EXPECT_EQ(seen.toasts.back(), "No recorded movies yet");
    // A folder with the right ending does not count as a movie, and a missing movies folder gives
    // the same message.
    fs::create_directory(dir + "/only-a-folder.femv");
    EXPECT_FALSE(play());
    EXPECT_FALSE(movie_play_latest(&m, (dir + "/missing").c_str(), &game, &sink));
    EXPECT_EQ(seen.toasts.back(), "No recorded movies yet");
}

TEST_F(MovieTest, TwoRecordingsInOneSecondKeepBothFiles) {
    ASSERT_TRUE(record(fixed_time()));
    record_frames(10);
    ASSERT_TRUE(record(fixed_time()));  // ends the first one
    // The first recording is closed before the second begins, so its message comes just before the
    // one announcing the new file.
    EXPECT_EQ(seen.toasts[seen.toasts.size() - 2], "Recording saved");
    EXPECT_STREQ(m.status, "REC movie-20240305-060708_02.femv");
    record_frames(20);
    movie_stop(&m, &sink);
    EXPECT_TRUE(file_exists((dir + "/movie-20240305-060708.femv").c_str()));
    EXPECT_TRUE(file_exists((dir + "/movie-20240305-060708_02.femv").c_str()));
    ASSERT_TRUE(play());  // the second one is the newest
    EXPECT_EQ(play_out(100), 20);
    char path[fe_path_max];
    // With the plain name and _02 this takes every name up to _99. The next recording in that
    // second must then fail instead of overwriting a file.
    for (int n = 3; n <= 99; n++) {
        char name[64];
        std::snprintf(name, sizeof name, "movie-20240305-060708_%02d.femv", n);
        write(name, {});
    }
    EXPECT_FALSE(movie_new_path(dir.c_str(), fixed_time(), path, sizeof path));
    EXPECT_FALSE(record(fixed_time()));
    EXPECT_FALSE(movie_recording(&m));
}

TEST_F(MovieTest, RecordingWhilePlayingEndsThePlaybackFirst) {
    write("movie-20240101-000000.femv", movie_head());
    ASSERT_TRUE(play());
    ASSERT_TRUE(record(fixed_time()));
    ASSERT_GE(seen.toasts.size(), 2u);
    EXPECT_EQ(seen.toasts[seen.toasts.size() - 2], "Playback finished");
    EXPECT_FALSE(movie_playing(&m));
    EXPECT_TRUE(movie_recording(&m));
    // And playing ends a recording.
    ASSERT_TRUE(play());
    EXPECT_FALSE(movie_recording(&m));
    // Searched for in the whole list, so the check does not depend on what playing reports
    // afterwards.
    EXPECT_NE(std::find(seen.toasts.begin(), seen.toasts.end(), "Recording saved"), seen.toasts.end());
}

TEST_F(MovieTest, WordsReachTheFileWithinASecond) {
    ASSERT_TRUE(record(fixed_time()));
    std::string path = m.record_path;
    // Read while the recording is still open, so it has the right size only if the head was
    // flushed at the start.
    auto head = fs::file_size(path);  // the head is on the file at once
    movie_record_word(&m, 1, 5000, &sink);
    movie_record_word(&m, 2, 5400, &sink);
    movie_poll(&m, 5999, &sink);
    // The wait counts from the word at 5000, not the one at 5400. Both go out together: 2 * 4 = 8
    // bytes.
    movie_poll(&m, 6000, &sink);  // a second after the oldest waiting word
    EXPECT_EQ(fs::file_size(path), head + 8);
    movie_record_word(&m, 3, 6100, &sink);
    // 7100 - 6100 is a full second, so recording this word flushes both without a poll, making 16
    // bytes.
    movie_record_word(&m, 4, 7100, &sink);  // flushed as it is written
    EXPECT_EQ(fs::file_size(path), head + 16);
    EXPECT_TRUE(movie_recording(&m));
}

TEST_F(MovieTest, AFailingWriteStopsTheRecordingWithAMessage) {
    ASSERT_TRUE(record(fixed_time()));
    record_frames(5);
    std::string path = m.record_path;
    // Closing writes the five words to the real file; only what follows goes to the full device.
    std::fclose(m.record_file);
    m.record_file = std::fopen("/dev/full", "wb");  // every flush fails: the disk is full
    ASSERT_NE(m.record_file, nullptr);
    // The word only waits in the buffer, so no error shows until the poll a second later flushes
    // it.
    movie_record_word(&m, 1, 0, &sink);
    EXPECT_TRUE(movie_recording(&m));
    movie_poll(&m, 1000, &sink);
    EXPECT_FALSE(movie_recording(&m));
    EXPECT_STREQ(m.status, "");
    EXPECT_EQ(seen.toasts.back(), "Recording stopped: cannot write " + path + ": No space left on device");
    // The words written before the failure still play.
    ASSERT_TRUE(play());
    // The sixth word went to the full device and is lost; the five before it are in the file.
    EXPECT_EQ(play_out(100), 5);
}

TEST_F(MovieTest, ClosingARecordingThatCannotBeWrittenIsNotCalledSaved) {
    ASSERT_TRUE(record(fixed_time()));
    std::fclose(m.record_file);
    m.record_file = std::fopen("/dev/full", "wb");
    ASSERT_NE(m.record_file, nullptr);
    movie_record_word(&m, 1, 0, &sink);
    const std::string path = m.record_path;
    // No poll has run, so the waiting word is first written here. The failure must be reported in
    // place of the usual saved message.
    movie_stop(&m, &sink);
    EXPECT_EQ(seen.toasts.back(), "Recording stopped: cannot write " + path + ": No space left on device");
}

TEST_F(MovieTest, RecordingNeedsAStateAndAWritableFolder) {
    game.save_state = nullptr;
    EXPECT_FALSE(record(fixed_time()));
    EXPECT_EQ(seen.toasts.back(), "Cannot start recording");
    game = fake_game();
    // A file where the folder should be: the folder cannot be made, and that is the reason.
    std::string blocked = dir + "/blocked";
    put(blocked, "a file in the folder's place");
    EXPECT_FALSE(movie_start_recording(&m, blocked.c_str(), &game, nullptr, 0, fixed_time(), &sink));
    // The system's reason for using a plain file as a folder, passed on in the message.
    EXPECT_EQ(seen.toasts.back(), "Cannot write " + blocked + "/movie-20240305-060708.femv: Not a directory");
    EXPECT_FALSE(movie_recording(&m));
    EXPECT_STREQ(m.status, "");
    // A movies folder that is missing (removed since the start made it) is made.
    std::string missing = dir + "/missing";
    EXPECT_TRUE(movie_start_recording(&m, missing.c_str(), &game, nullptr, 0, fixed_time(), &sink));
    EXPECT_TRUE(std::filesystem::is_regular_file(missing + "/movie-20240305-060708.femv"));
    movie_stop(&m, &sink);
}

TEST_F(MovieTest, BadFilesAreRefusedWithoutTouchingTheGame) {
    machine.run(3);
    fake_machine before = machine;
    bytes head = movie_head();
    // Each row expects either a toast or an error box: problems with the movie file itself give a
    // toast, problems with its container a box.
    struct row {
        const char* what;
        bytes file;
        std::string toast;  // the reason a toast gives, or empty: an error box
        const char* box;
    };
    bytes wrong_magic = head;
    wrong_magic[7] = '2';
    bytes long_l = head;
    long_l[8] = uint8_t(long_l[8] + 1);
    bytes huge_l = head;
    // The largest length: 4294967295 + 12 = 4294967307. In 32 bits the sum would wrap to 11 and
    // seem to fit in the file.
    for (int i = 8; i < 12; i++) huge_l[i] = 0xFF;
    bytes bad_crc = head;
    // Flips one bit inside the container, at its byte 28, while magic and length stay right, so
    // only the checksum can notice.
    bad_crc[40] ^= 1;
    bytes cut_container = head;
    // The file is cut to 87 container bytes and the length is set to match. The movie's own size
    // check passes, and the container check has to find the fault.
    cut_container.resize(12 + 87);
    for (int i = 0; i < 4; i++) cut_container[8 + i] = uint8_t(87 >> (8 * i));
    // Each says which file it is and why it cannot play. (The head is the
    // magic, L and a container of L bytes: one more in L is one byte missing.)
    const row rows[] = {
        {"empty", {}, "file is empty", nullptr},
        {"11 bytes", bytes(head.begin(), head.begin() + 11), "not a movie file", nullptr},
        {"wrong magic", wrong_magic, "not a movie file", nullptr},
        {"container longer than the file", long_l,
         "file is truncated (" + std::to_string(head.size()) + " of " + std::to_string(head.size() + 1) + " bytes)",
         nullptr},
        {"a length that would wrap", huge_l,
         "file is truncated (" + std::to_string(head.size()) + " of 4294967307 bytes)", nullptr},
        {"a damaged container", bad_crc, "", "file is damaged (checksum mismatch)"},
        {"a container too short", cut_container, "", "file is truncated"},
    };
    const std::string path = dir + "/movie-20240101-000000.femv";
    for (const row& r : rows) {
        // Every row uses the same file name, so the folder starts empty each time.
        fs::remove_all(dir);
        fs::create_directory(dir);
        write("movie-20240101-000000.femv", r.file);
        seen.toasts.clear();
        seen.boxes.clear();
        EXPECT_FALSE(play()) << r.what;
        if (!r.toast.empty()) {
            ASSERT_EQ(seen.toasts.size(), 1u) << r.what;
            EXPECT_EQ(seen.toasts[0], "Cannot play movie " + path + ": " + r.toast) << r.what;
            EXPECT_TRUE(seen.boxes.empty()) << r.what;
        } else {
            ASSERT_EQ(seen.boxes.size(), 1u) << r.what;
            // The recorder joins a box's title and text with '|'.
            EXPECT_EQ(seen.boxes[0], "Cannot play movie|" + path + " could not be played:\n" + r.box) << r.what;
        }
        EXPECT_FALSE(movie_playing(&m));
        EXPECT_EQ(machine, before) << r.what;
    }
    // A container the machine refuses.
    fs::remove_all(dir);
    fs::create_directory(dir);
    write("movie-20240101-000000.femv", head);
    // The file is the intact head, so every check of its bytes passes and only the game's load
    // function says no. Playback must not start then either.
    machine.refuse_load = true;
    EXPECT_FALSE(play());
    EXPECT_EQ(seen.boxes.back(),
              "Cannot play movie|" + path + " could not be played:\nThe state file is damaged or from another build.");
    EXPECT_FALSE(movie_playing(&m));
}

}  // namespace
