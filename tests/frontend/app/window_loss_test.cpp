// The built program on SDL's real X11 driver under a private X server (Xvfb),
// its window taken away from a second client while a game runs: destroyed,
// its destruction announced alone (a DestroyNotify with no failed request
// beside it), the program's connection killed (as xkill does), or the
// server ended. Each
// must end the program as a close does: the game autosaved, the exit line
// logged, settings.ini and the NVRAM file written, exit code 0; the log says
// what happened, not the errors of the requests that met the window gone.
// Until then SIGPIPE stays ignored, so that a write to a cut connection fails
// (and reaches the handler that saves) rather than ending the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/x_client.h"
#include "tests/frontend/support/x_server.h"

namespace fs = std::filesystem;

namespace {

using namespace x_test;

enum class loss { destroyed, destroy_notified, client_killed, server_ended };

struct loss_case {
    const char* name;
    loss how;
    const char* said;  // the program's log line for it
};

const loss_case loss_cases[] = {
    {"destroyed_by_another_client", loss::destroyed, "the window was destroyed by another program; ending as at a close"},
    // The window's DestroyNotify alone, with no request of the program's
    // failing on it: the event is the loss, whatever SDL still holds of the window.
    {"its_destroy_notify_alone", loss::destroy_notified,
     "the window was destroyed by another program; ending as at a close"},
    {"its_connection_killed", loss::client_killed, "the connection to the display "},
    {"the_server_ended", loss::server_ended, "the connection to the display "},
};

void PrintTo(const loss_case& c, std::ostream* os) { *os << c.name; }

class window_loss : public ::testing::TestWithParam<loss_case> {};

// Whether a process ignores SIGPIPE, as its status in /proc says (its SigIgn
// mask, in hex, bit n - 1 for signal n); false with the reason when that
// cannot be read.
bool ignores_sigpipe(pid_t pid, std::string* said) {
    const std::string status = get("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("\nSigIgn:");
    if (at == std::string::npos) {
        *said = "no SigIgn line in /proc/" + std::to_string(pid) + "/status";
        return false;
    }
    const unsigned long long mask = std::strtoull(status.c_str() + at + 8, nullptr, 16);
    *said = "SigIgn " + status.substr(at + 9, status.find('\n', at + 1) - at - 9);
    return (mask >> (SIGPIPE - 1)) & 1u;
}

// The NVRAM file of the folder (not a temporary file of its write), or "".
std::string nvram_file_in(const std::string& folder) {
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".nv") return e.path().string();
    return "";
}

TEST_P(window_loss, ends_the_program_as_a_close_does) {
    const loss_case& c = GetParam();
    const std::string xvfb = on_path("Xvfb");
    if (!x_client::available()) GTEST_SKIP() << "built without Xlib: the program's X11 window cannot be tested here";
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed: the program's X11 window cannot be tested here";
    temp_folder folder("fe_xwin");
    x_server server;
    if (!server.start(xvfb, folder / "xvfb.txt")) GTEST_SKIP() << "Xvfb could not start: " << server.why;

    const std::string home = folder / "home";
    fs::create_directories(home);
    std::vector<std::string> env =
        environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "HOME",
                             "XDG_DATA_HOME", "USERPROFILE", "APPIMAGE", "SteamDeck", "STEAM_DECK", "ASAN_OPTIONS"});
    // The GL driver's allocations outlive SDL: no leak check in the child.
    for (const char* e : {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0"})
        env.push_back(e);
    env.push_back("DISPLAY=" + server.display);
    env.push_back("HOME=" + home);
    const std::string output = folder / "output.txt";
    running_child child;
    child.pid = spawn({FE_PROGRAM_PATH, "--rom", program_runner::idle_set(), "--no-menu"}, env, output);
    const pid_t program = child.pid;
    ASSERT_GT(program, 0);

    std::unique_ptr<x_client::connection, void (*)(x_client::connection*)> x(x_client::open(server.display),
                                                                            x_client::close);
    ASSERT_NE(x, nullptr) << server.display;
    // The game is in its main loop once its first NVRAM interval has written
    // the file (a set's first file is written when it is missing); settings.ini
    // and the NVRAM file taken away then can only come back from the end.
    const std::string data = program_runner::data_dir(home);
    unsigned long w = 0;
    int status = 0;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + guard;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(program, &status, WNOHANG) == program) {
            child.pid = -1;
            ended = true;
            break;
        }
        // Looked for only then: the window SDL makes first is made anew for the renderer.
        if (!nvram_file_in(data + "/nvram").empty() && (w = x_client::window_of_process(x.get(), program)) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(ended) << "the program ended before its window was taken:\n" << get(output);
    ASSERT_NE(w, 0ul) << "no window of the program:\n" << get(output);
    const std::string nvram = nvram_file_in(data + "/nvram");
    ASSERT_FALSE(nvram.empty()) << get(output);
    // SIGPIPE is still ignored, well into the run (SDL, its video and the GL
    // driver set up long since): a write to a connection the server has cut
    // then fails, and the loss reaches the handler that saves, whichever of the
    // program's reads and writes meets it first.
    std::string said;
    EXPECT_TRUE(ignores_sigpipe(program, &said)) << said;
    ASSERT_TRUE(fs::remove(data + "/settings.ini"));
    ASSERT_TRUE(fs::remove(nvram));

    // This client leaves before a server it would lose itself.
    if (c.how == loss::destroyed) {
        EXPECT_TRUE(x_client::destroy_window(x.get(), w)) << "the window was gone already";
    } else if (c.how == loss::destroy_notified) {
        EXPECT_TRUE(x_client::send_destroy_notify(x.get(), w)) << "the window was gone already";
    } else if (c.how == loss::client_killed) {
        EXPECT_TRUE(x_client::kill_client(x.get(), w)) << "the window was gone already";
    }
    x.reset();
    if (c.how == loss::server_ended) server.stop();

    const bool program_ended = wait_for_end(program, &status);
    child.pid = -1;
    ASSERT_TRUE(program_ended) << "the program did not end:\n" << get(output);
    const std::string out = get(output);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ":\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    const std::string log = get(data + "/frontend.log");
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    // Said as what happened: the requests that met the window gone are not
    // errors of their own in the log.
    EXPECT_EQ(log.find("X error"), std::string::npos) << log;
    EXPECT_NE(log.find("exit: "), std::string::npos) << log;
    EXPECT_NE(log.find("autosaved to "), std::string::npos) << log;
    EXPECT_EQ(get(data + "/settings.ini").rfind("# Settings written by the frontend.", 0), 0u);
    std::error_code ec;
    EXPECT_EQ(fs::file_size(nvram, ec), 128u) << nvram << ": " << ec.message();
    std::string autosave;
    for (auto& e : fs::directory_iterator(data + "/states", ec))
        if (fs::exists(e.path() / "autosave.fest")) autosave = (e.path() / "autosave.fest").string();
    EXPECT_FALSE(autosave.empty()) << "no autosave in " << data << "/states";
}

INSTANTIATE_TEST_SUITE_P(x11, window_loss, ::testing::ValuesIn(loss_cases),
                         [](const ::testing::TestParamInfo<loss_case>& i) { return std::string(i.param.name); });

}  // namespace
