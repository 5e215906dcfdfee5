// A private X server for the tests of the program's X11 window: Xvfb on a
// display number of its own, started and ended by the test, and a window
// manager on it where a test needs one; and the process helpers those tests
// start the program, the server and the window manager with.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/x_client.h"

namespace x_test {

// Hang guards only: nothing here is judged by how long it took.
constexpr auto guard = std::chrono::seconds(120);

inline std::string on_path(const char* name) {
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
inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out,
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
    // A signal ignored here would stay ignored in the program: it starts with
    // SIGPIPE as a user's shell gives it, at its default.
    signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Waits for a child until the guard; false (and the child killed) when it did not end.
inline bool wait_for_end(pid_t pid, int* status) {
    const auto until = std::chrono::steady_clock::now() + guard;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

// Ends a server the test started (SIGTERM, then a wait under the guard), once.
inline void end_child(pid_t& pid, const char* what) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    if (!wait_for_end(pid, &status)) ADD_FAILURE() << what << " did not end";
    pid = -1;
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
inline std::vector<std::string> environment_without(const std::vector<std::string>& names) {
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
// once it listens; its one screen of the size given ("1024x768x24").
struct x_server {
    pid_t pid = -1;
    std::string display;
    std::string why;  // why it did not start

    bool start(const std::string& xvfb, const std::string& log, const std::string& screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = spawn({xvfb, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, environment_without({}), log,
                    fds[1]);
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
    void stop() { end_child(pid, "Xvfb"); }
    ~x_server() { stop(); }
};

// A window manager on the server, started with the display and a home folder
// of its own. It is taken to run once the server shows it (see
// x_client::window_manager_ready) and once it maps a window: a manager that is
// still starting may pass over a window asked to be mapped meanwhile (openbox
// does), and a program's window would then wait for good. A probe window is
// asked for every half second until one is mapped; all of them are destroyed.
struct window_manager {
    pid_t pid = -1;
    std::string why;  // why it did not start

    bool start(const std::vector<std::string>& command, bool names_itself, const std::string& display,
               const std::string& home, const std::string& log) {
        std::vector<std::string> env =
            environment_without({"DISPLAY", "HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"});
        env.push_back("DISPLAY=" + display);
        env.push_back("HOME=" + home);
        pid = spawn(command, env, log);
        x_client::connection* x = x_client::open(display);
        if (!x) {
            why = "the display " + display + " could not be reached";
            return false;
        }
        std::vector<unsigned long> probes;
        bool ready = false;
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + guard;
        auto next_probe = std::chrono::steady_clock::now();
        while (!ready && std::chrono::steady_clock::now() < until) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;  // it ended
                break;
            }
            if (x_client::window_manager_ready(x, names_itself)) {
                for (unsigned long p : probes) ready = ready || x_client::viewable(x, p);
                if (!ready && std::chrono::steady_clock::now() >= next_probe) {
                    if (const unsigned long p = x_client::map_probe(x)) probes.push_back(p);
                    next_probe = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                }
            }
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (unsigned long p : probes) x_client::destroy_window(x, p);
        x_client::close(x);
        if (!ready) why = command[0] + " did not take the display: " + get(log);
        return ready;
    }
    void stop() { end_child(pid, "the window manager"); }
    ~window_manager() { stop(); }
};

}  // namespace x_test
