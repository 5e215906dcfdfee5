/*
 * Exercises saving, loading and listing of slots on real files in a temporary folder, with a small
 * byte-string machine behind the game's callbacks. The fixture passes that game, a fixed picture
 * and a notice recorder to the slot functions; the tests then check the files, the recorded toasts
 * and error boxes, and the machine's bytes. The machine is one global shared by the callbacks and
 * the tests, and SetUp resets it before each test. Its fingerprint picks the folder in which slots
 * are looked up, so changing it in mid-test also moves where the next save or load goes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/platform/files.h"
#include "frontend/platform/paths.h"
#include "frontend/state/state_container.h"
#include "frontend/state/state_slots.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/file_size_limit.h"
#include "tests/frontend/support/leftover_temporary_files.h"
#include "tests/frontend/support/notice_recorder.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

// A stand-in machine: its whole state is a byte string starting "MACH".
struct fake_machine {
    bytes state = {'M', 'A', 'C', 'H', 0};
    // Appears as eight hex digits in the slot folder's name, vashmere-00C0FFEE.
    uint32_t fingerprint = 0x00C0FFEE;
    // Makes fake_load fail although the blob has passed fake_validate, which is the only way here
    // to reach a refusal by the game itself.
    bool refuse_load = false;
    // Counts successful loads only, so a test can show that a rejected file never reached the
    // machine.
    int loads = 0;
} machine;

// Hands out a malloc'd copy, so a test can change machine.state afterwards without altering what
// was saved.
uint8_t* fake_save(size_t* size) {
    auto* p = static_cast<uint8_t*>(std::malloc(machine.state.size()));
    std::memcpy(p, machine.state.data(), machine.state.size());
    *size = machine.state.size();
    return p;
}
// Looks at the first four bytes only; the size test comes first so that memcmp never reads past a
// shorter blob.
bool fake_validate(const uint8_t* blob, size_t size, char* err, size_t err_size) {
    if (size >= 4 && std::memcmp(blob, "MACH", 4) == 0) return true;
    std::snprintf(err, err_size, "This state was made by a different build.");
    return false;
}
// Refuses before it touches the state or the counter, which lets the tests check that a failed
// load leaves the machine as it was.
bool fake_load(const uint8_t* blob, size_t size, char* err, size_t err_size) {
    if (machine.refuse_load) {
        std::snprintf(err, err_size, "The state file is damaged or from another build.");
        return false;
    }
    machine.state.assign(blob, blob + size);
    machine.loads++;
    return true;
}
uint32_t fake_fingerprint() { return machine.fingerprint; }

// The 320 x 224 size must agree with the picture that SetUp allocates; halved, it gives the 160 x
// 112 thumbnails the tests expect.
game_descriptor fake_game() {
    game_descriptor g{};
    g.id = "vashmere";
    g.version = "0.1";
    g.width = 320;
    g.height = 224;
    g.save_state = fake_save;
    g.validate_state = fake_validate;
    g.load_state = fake_load;
    g.rom_fingerprint = fake_fingerprint;
    return g;
}

// Collects what the operations would show.
class SlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        root = folder.path;
        states = root + "/states";
        // The machine outlives each test, so a fingerprint or refusal set by an earlier one would
        // otherwise carry over.
        machine = fake_machine{};
        game = fake_game();
        picture.assign(320 * 224, 0x00336699);
        // The array has no initializer, and TearDown passes it to slots_release even in tests that
        // never call refresh; zeroed entries hold no texture pointers.
        std::memset(slots, 0, sizeof slots);
    }
    void TearDown() override { slots_release(slots); }
    // Asking for a path also creates the game's folder, which several tests rely on before they
    // place files there by hand. The result follows the machine's current fingerprint, so the same
    // slot can give another path later in a test.
    std::string path_of(int slot) {
        char p[fe_path_max];
        EXPECT_TRUE(slot_path(states.c_str(), &game, slot, p, sizeof p));
        return p;
    }
    // The 1234 is the count of frames played, which the refresh test reads back from the file.
    bool save(int slot) { return slot_save(states.c_str(), &game, picture.data(), 1234, slot, &sink); }
    bool load(int slot) { return slot_load(states.c_str(), &game, slot, &sink); }
    // Without a renderer the files are still examined, but no thumbnail textures are made.
    void refresh(SDL_Renderer* r = nullptr) { slots_refresh(slots, r, states.c_str(), &game); }

    temp_folder folder{"fe_slots"};
    std::string root, states;
    game_descriptor game{};
    std::vector<uint32_t> picture;
    notice_recorder seen;
    // Must stay declared after the recorder: members are initialized in order of declaration, and
    // this initializer calls into it.
    fe_notify sink = seen.sink();
    slot_info slots[slot_count];
};

TEST_F(SlotTest, PathsNameTheGameAndRomAndCreateTheFolder) {
    EXPECT_EQ(path_of(0), states + "/vashmere-00C0FFEE/autosave.fest");
    EXPECT_EQ(path_of(1), states + "/vashmere-00C0FFEE/slot01.fest");
    EXPECT_EQ(path_of(10), states + "/vashmere-00C0FFEE/slot10.fest");
    EXPECT_TRUE(dir_exists((states + "/vashmere-00C0FFEE").c_str()));
    // A game without a fingerprint callback gets zeros in the folder name instead of failing.
    game.rom_fingerprint = nullptr;
    EXPECT_EQ(path_of(5), states + "/vashmere-00000000/slot05.fest");
    // Filled beforehand so that the empty string expected below proves a failed call clears the
    // buffer.
    char p[fe_path_max] = "x";
    EXPECT_FALSE(slot_path(states.c_str(), &game, 11, p, sizeof p));
    EXPECT_STREQ(p, "");
    EXPECT_FALSE(slot_path(states.c_str(), &game, -1, p, sizeof p));
    // The folder and file names alone, /vashmere-00C0FFEE/slot01.fest, take 30 characters, so 16
    // bytes can't hold the path and the call must fail rather than cut it short.
    char tiny[16];
    EXPECT_FALSE(slot_path(states.c_str(), &game, 1, tiny, sizeof tiny));
}

// What stands in the slot's place decides whether a save can be made there: a
// file is written over, a folder or a special file (a FIFO) never is, and the
// reason says which.
TEST_F(SlotTest, WritableSaysWhatInTheSlotsPlaceStopsASave) {
    struct place {
        const char* what;
        bool writable;
        const char* why;
    } const places[] = {
        {"nothing", true, ""},
        {"a file", true, ""},
        {"a folder", false, "Is a directory"},
        {"a FIFO", false, "Not a regular file"},
    };
    for (const place& p : places) {
        const std::string at = path_of(2);
        fs::remove_all(at);
        const std::string what = p.what;
        if (what == "a file") std::ofstream(at) << "old";
        if (what == "a folder") fs::create_directories(at);
        if (what == "a FIFO") {
            ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
        }
        // Starts non-empty, so the two writable cases also prove that the reason is cleared on
        // success.
        char why[96] = "x";
        EXPECT_EQ(slot_writable(states.c_str(), &game, 2, why, sizeof why), p.writable) << p.what;
        EXPECT_STREQ(why, p.why) << p.what;
        fs::remove_all(at);
    }
}

TEST_F(SlotTest, SaveThenLoadRestoresTheMachine) {
    machine.state = {'M', 'A', 'C', 'H', 3, 3, 3};
    ASSERT_TRUE(save(3));
    EXPECT_EQ(seen.toasts.back(), "Saved to slot 3");
    EXPECT_EQ(leftover_temporary_files(states), std::vector<std::string>{});
    machine.state = {'M', 'A', 'C', 'H', 9};  // the game moves on
    ASSERT_TRUE(load(3));
    EXPECT_EQ(machine.state, (bytes{'M', 'A', 'C', 'H', 3, 3, 3}));
    EXPECT_EQ(seen.toasts.back(), "Loaded slot 3");
    EXPECT_TRUE(seen.boxes.empty());
}

TEST_F(SlotTest, AutosaveIsOnlyLoggedAndContinues) {
    ASSERT_TRUE(save(0));
    // Slot 0 gives no toast on saving, so the one checked after the load can only come from the
    // load.
    EXPECT_TRUE(seen.toasts.empty());
    EXPECT_TRUE(file_exists(path_of(0).c_str()));
    ASSERT_TRUE(load(0));
    EXPECT_EQ(seen.toasts.back(), "Continued from autosave");
}

TEST_F(SlotTest, EmptySlotsSayEmptyAndChangeNothing) {
    machine.state = {'M', 'A', 'C', 'H', 4};
    EXPECT_FALSE(load(4));
    EXPECT_EQ(seen.toasts.back(), "Slot 4 is empty");
    EXPECT_FALSE(load(0));
    EXPECT_EQ(seen.toasts.back(), "No autosave yet");
    EXPECT_EQ(machine.loads, 0);
    EXPECT_EQ(machine.state, (bytes{'M', 'A', 'C', 'H', 4}));
}

TEST_F(SlotTest, RejectedStatesOpenTheErrorBoxWithTheSlotNamed) {
    ASSERT_TRUE(save(2));
    ASSERT_TRUE(save(0));
    machine.fingerprint = 0x11111111;  // another ROM revision is loaded now
    // Spelled out because path_of now answers with the folder of the new fingerprint, while the
    // file was saved under the old one.
    std::string p2 = states + "/vashmere-00C0FFEE/slot02.fest";
    // The slot folder follows the fingerprint, so put the old file where the new set looks.
    fs::create_directories(states + "/vashmere-11111111");
    fs::copy_file(p2, path_of(2));
    fs::copy_file(states + "/vashmere-00C0FFEE/autosave.fest", path_of(0));
    EXPECT_FALSE(load(2));
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0],
              "Cannot load state|Slot 2 could not be loaded:\nstate was made with a different ROM "
              "revision\n\nThe running game was not changed.");
    EXPECT_FALSE(load(0));
    EXPECT_EQ(seen.boxes[1],
              "Cannot load state|The autosave file could not be loaded:\nstate was made with a "
              "different ROM revision\n\nThe running game was not changed.");
    // With the first fingerprint back, slot 2 resolves to its original file, which passes the ROM
    // check and fake_validate; the refusal then comes from fake_load, and its own text must reach
    // the box.
    machine.fingerprint = 0x00C0FFEE;
    machine.refuse_load = true;
    EXPECT_FALSE(load(2));
    EXPECT_EQ(seen.boxes[2],
              "Cannot load state|Slot 2 could not be loaded:\nThe state file is damaged or from "
              "another build.\n\nThe running game was not changed.");
    EXPECT_EQ(machine.loads, 0);
}

TEST_F(SlotTest, ErrorTextNeverHasAnEmptyWord) {
    char text[300];
    for (int slot = 0; slot < slot_count; slot++) {
        slot_load_error_text(slot, "", text, sizeof text);
        EXPECT_EQ(std::strstr(text, "  "), nullptr) << text;
        // An empty reason must be replaced by some words; pasted in as it is, it would leave the
        // colon followed directly by the blank line.
        EXPECT_EQ(std::strstr(text, ":\n\n"), nullptr) << text;
    }
    slot_load_error_text(10, "why", text, sizeof text);
    EXPECT_STREQ(text, "Slot 10 could not be loaded:\nwhy\n\nThe running game was not changed.");
}

TEST_F(SlotTest, AFailedSaveKeepsThePreviousFile) {
    machine.state = {'M', 'A', 'C', 'H', 1};
    ASSERT_TRUE(save(5));
    std::string p = path_of(5);
    auto before = fs::file_size(p);
    std::ifstream in(p, std::ios::binary);
    bytes old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    machine.state = {'M', 'A', 'C', 'H', 2, 2};
    {
        // The thumbnail alone takes 160 x 112 x 2 = 35,840 bytes, so the write passes the
        // 1,024-byte limit however small the state is. The block ends the limit before the checks
        // that follow.
        file_size_limit small(1024);  // the write fails part way
        EXPECT_FALSE(save(5));
    }
    EXPECT_EQ(seen.toasts.back(), "Save failed: cannot write " + p + ": File too large");
    EXPECT_EQ(leftover_temporary_files(states), std::vector<std::string>{});
    EXPECT_EQ(fs::file_size(p), before);
    size_t size = 0;
    uint8_t* now = read_file(p.c_str(), &size);
    ASSERT_NE(now, nullptr);
    // The contents are compared as well as the size, since a file of the right length could still
    // have been partly overwritten.
    EXPECT_EQ(bytes(now, now + size), old);
    std::free(now);
}

TEST_F(SlotTest, SaveWithoutAStateSaysSo) {
    game.save_state = [](size_t*) -> uint8_t* { return nullptr; };
    EXPECT_FALSE(save(1));
    EXPECT_EQ(seen.toasts.back(), "Save failed: could not serialize the game state");
    EXPECT_FALSE(file_exists(path_of(1).c_str()));
}

TEST_F(SlotTest, RefreshListsPresentUsableAndWhyNot) {
    ASSERT_TRUE(save(1));
    ASSERT_TRUE(save(7));
    // Slot 7 is damaged by one flipped byte; slot 9 comes from another ROM revision.
    {
        // Opening for both reading and writing keeps the existing contents; output alone would
        // truncate the file, and the error would no longer be a checksum mismatch.
        std::fstream f(path_of(7), std::ios::in | std::ios::out | std::ios::binary);
        // Byte 100 lies in the thumbnail, which starts at byte 80. Every pixel is 0x00336699, or
        // 0x3333 in RGB565, so the byte there is 0x33 and writing 0x5A really changes it.
        f.seekp(100);
        f.put(char(0x5A));
    }
    {
        game_descriptor g2 = game;
        g2.rom_fingerprint = [] { return uint32_t(0x22222222); };
        size_t size = 0;
        // Built from g2 but written below to the path that the unchanged game gives. Saving
        // through slot_save with g2 would put the file in the other revision's folder, where
        // refresh doesn't look.
        uint8_t* c = state_build(&g2, picture.data(), 99, &size);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(write_file_atomic(path_of(9).c_str(), c, size));
        std::free(c);
    }
    refresh();
    for (int i = 0; i < slot_count; i++) {
        bool present = i == 1 || i == 7 || i == 9;
        EXPECT_EQ(slots[i].present, present ? 1 : 0) << i;
        // Slots 7 and 9 are present yet not usable: a rejected file is still listed, together with
        // its reason.
        EXPECT_EQ(slots[i].usable, i == 1 ? 1 : 0) << i;
        EXPECT_EQ(slots[i].thumbnail, nullptr);  // no renderer
    }
    EXPECT_EQ(slots[1].frames_played, 1234u);
    EXPECT_EQ(slots[1].thumb_width, 160);
    EXPECT_EQ(slots[1].thumb_height, 112);
    EXPECT_STREQ(slots[1].error, "");
    EXPECT_STREQ(slots[7].error, "file is damaged (checksum mismatch)");
    EXPECT_STREQ(slots[9].error, "state was made with a different ROM revision");
}

TEST_F(SlotTest, RefreshMakesThumbnailsAndDropsThemWithTheirFiles) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    ASSERT_TRUE(save(2));
    refresh(r);
    ASSERT_NE(slots[2].thumbnail, nullptr);
    Uint32 format = 0;
    int w = 0, h = 0;
    SDL_QueryTexture(slots[2].thumbnail, &format, nullptr, &w, &h);
    EXPECT_EQ(format, Uint32(SDL_PIXELFORMAT_RGB565));
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 112);
    fs::remove(path_of(2));
    refresh(r);
    EXPECT_EQ(slots[2].present, 0);
    EXPECT_EQ(slots[2].thumbnail, nullptr);
    // Textures belong to their renderer, so they are released before it is destroyed. TearDown
    // releases the same array again, so a second call on released slots has to be harmless.
    slots_release(slots);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

// What a slot's thumbnail shows is the picture saved: the file holds each pixel as
// RGB565, low byte first, and the texture made from it shows the colour that was
// there, on the renderer the program uses and on the software one. Eight bands of
// colours whose two bytes differ (and white), each 40 pixels of the picture wide
// and so 20 of the half-size thumbnail.
TEST_F(SlotTest, AThumbnailShowsTheColoursSaved) {
    // Red is 0xF800 and is stored as 00 F8; read in the wrong byte order it would become 0x00F8,
    // mostly blue, and fail the comparison. White and black look the same either way.
    const uint32_t bands[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF, 0x000000};
    for (int y = 0; y < 224; y++)
        for (int x = 0; x < 320; x++) picture[size_t(y) * 320 + size_t(x)] = bands[x / 40];
    ASSERT_TRUE(save(3));
    for (const harness::renderer_kind kind : {harness::renderer_kind::opengl, harness::renderer_kind::software}) {
        SCOPED_TRACE(harness::renderer_name(kind));
        harness::in_child([&] {
            harness::run_environment(root, kind);
            ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
            // The window has the thumbnail's own size, so the copy is one to one and no scaling
            // mixes neighbouring pixels.
            SDL_Window* window = SDL_CreateWindow("thumbnail", 0, 0, 160, 112, SDL_WINDOW_HIDDEN);
            ASSERT_NE(window, nullptr) << SDL_GetError();
            SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0);
            ASSERT_NE(r, nullptr) << SDL_GetError();
            refresh(r);
            ASSERT_NE(slots[3].thumbnail, nullptr);
            SDL_SetRenderDrawColor(r, 0x80, 0x80, 0x80, 0xFF);  // none of the bands' colours
            SDL_RenderClear(r);
            const SDL_Rect whole{0, 0, 160, 112};
            ASSERT_EQ(SDL_RenderCopy(r, slots[3].thumbnail, nullptr, &whole), 0) << SDL_GetError();
            std::vector<uint32_t> px(160 * 112);
            ASSERT_EQ(SDL_RenderReadPixels(r, &whole, SDL_PIXELFORMAT_ARGB8888, px.data(), 160 * 4), 0)
                << SDL_GetError();
            // Compared in the 16 bits the file holds: a renderer widens each channel
            // back to 8 bits in its own way.
            auto rgb565 = [](uint32_t p) { return (p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F); };
            for (int b = 0; b < 8; b++)
                for (const int y : {0, 56, 111}) {
                    // Samples the middle of a band, away from its edges. Band 3 is read at x = 70,
                    // which comes from picture column 140, and 140 / 40 = 3, yellow. The three
                    // rows are the top, middle and bottom of the thumbnail.
                    const int x = 20 * b + 10;
                    EXPECT_EQ(rgb565(px[size_t(y) * 160 + size_t(x)]), rgb565(bands[b]))
                        << std::hex << "band " << bands[b] << std::dec << " at " << x << "," << y;
                }
            // Released here, while the renderer that made the texture still exists; TearDown would
            // come too late.
            slots_release(slots);
            SDL_DestroyRenderer(r);
            SDL_DestroyWindow(window);
            SDL_Quit();
        });
    }
}

}  // namespace
