// The built program on SDL's real X11 driver under a private X server (Xvfb),
// its window taken away from a second client while a game runs: destroyed,
// the program's connection killed (as xkill does), or the server ended. Each
// must end the program as a close does: the game autosaved, the exit line
// logged, settings.ini and the NVRAM file written, exit code 0; the log says
// what happened, not the errors of the requests that met the window gone.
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

namespace fs = std::filesystem;

namespace {

// Hang guards only: nothing here is judged by how long it took.
constexpr auto guard = std::chrono::seconds(120);

std::string on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Starts a program with the environment given (whole) and its output in a
// file; keep_fd, when not negative, stays open in it as descriptor 3.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out,
            int keep_fd = -1) {
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
    }
    if (keep_fd >= 0 && keep_fd != 3) dup2(keep_fd, 3);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Waits for a child until the guard; false (and the child killed) when it did not end.
bool wait_for_end(pid_t pid, int* status) {
    const auto until = std::chrono::steady_clock::now() + guard;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

// A started program that a failed assertion must not leave running.
struct running_child {
    pid_t pid = -1;
    ~running_child() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// This process's environment without the variables a run sets itself.
std::vector<std::string> environment_without(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (char** e = ::environ; *e; e++) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const auto& n : names) drop = drop || n == name;
        if (!drop) out.push_back(entry);
    }
    return out;
}

// Xvfb on the first free display number, which it writes to descriptor 3
// once it listens.
struct x_server {
    pid_t pid = -1;
    std::string display;
    std::string why;  // why it did not start

    bool start(const std::string& xvfb, const std::string& log) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = spawn({xvfb, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                    environment_without({}), log, fds[1]);
        close(fds[1]);
        std::string number;
        const auto until = std::chrono::steady_clock::now() + guard;
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, size_t(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            why = "Xvfb did not tell its display: " + get(log);
            return false;
        }
        display = ":" + number.substr(0, number.find('\n'));
        return true;
    }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        if (!wait_for_end(pid, &status)) ADD_FAILURE() << "Xvfb did not end";
        pid = -1;
    }
    ~x_server() { stop(); }
};

enum class loss { destroyed, client_killed, server_ended };

struct loss_case {
    const char* name;
    loss how;
    const char* said;  // the program's log line for it
};

const loss_case loss_cases[] = {
    {"destroyed_by_another_client", loss::destroyed, "the window was destroyed by another program; ending as at a close"},
    {"its_connection_killed", loss::client_killed, "the connection to the display "},
    {"the_server_ended", loss::server_ended, "the connection to the display "},
};

class window_loss : public ::testing::TestWithParam<loss_case> {};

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
    ASSERT_TRUE(fs::remove(data + "/settings.ini"));
    ASSERT_TRUE(fs::remove(nvram));

    // This client leaves before a server it would lose itself.
    if (c.how == loss::destroyed) {
        EXPECT_TRUE(x_client::destroy_window(x.get(), w)) << "the window was gone already";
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
