// A private PulseAudio server for the tests of what the program tells SDL's
// pulseaudio driver: its own socket, runtime folder and configuration in a
// temporary folder (no system or user server is touched or started), one null
// sink as its default, started and ended by the test. `env` is what a client
// of this server, and of no other, needs.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/x_server.h"

namespace pulse_test {

struct pulse_server {
    temp_folder folder{"fe_pulse"};
    pid_t pid = -1;
    std::string why;  // why it did not start
    std::vector<std::pair<std::string, std::string>> env;

    // False (why says why) where PulseAudio is not installed or did not answer.
    bool start() {
        const std::string pulseaudio = x_test::on_path("pulseaudio"), pactl = x_test::on_path("pactl");
        if (pulseaudio.empty() || pactl.empty()) {
            why = "PulseAudio (pulseaudio, pactl) is not installed";
            return false;
        }
        const std::string runtime = folder / "runtime", socket = runtime + "/native";
        mkdir(runtime.c_str(), 0700);
        put(folder / "server.pa", ".fail\nload-module module-native-protocol-unix auth-anonymous=1 socket=" + socket +
                                      "\nload-module module-null-sink sink_name=vm_null rate=48000 channels=2 "
                                      "format=s16le\nset-default-sink vm_null\n");
        // A client that cannot reach this server must not start one of its own.
        put(folder / "client.conf", "autospawn = no\n");
        env = {{"PULSE_SERVER", "unix:" + socket},
               {"PULSE_RUNTIME_PATH", runtime},
               {"PULSE_STATE_PATH", runtime},
               {"PULSE_CLIENTCONFIG", folder / "client.conf"},
               {"PULSE_SINK", "vm_null"}};
        std::vector<std::string> server_env = x_test::environment_without(
            {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_CLIENTCONFIG", "PULSE_SINK", "HOME",
             "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"});
        for (const auto& [name, value] : env) server_env.push_back(name + "=" + value);
        server_env.push_back("HOME=" + folder.path);
        server_env.push_back("XDG_RUNTIME_DIR=" + runtime);
        server_env.push_back("XDG_CONFIG_HOME=" + folder / "config");
        pid = x_test::spawn({pulseaudio, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                             "--system=no", "-F", folder / "server.pa", "--log-target=file:" + folder / "server.log"},
                            server_env, folder / "server.out");
        // It answers once its sink is the default (a hang guard, no verdict).
        const auto until = std::chrono::steady_clock::now() + x_test::guard;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                why = "the private PulseAudio server ended at its start: " + get(folder / "server.log");
                return false;
            }
            const pid_t info = x_test::spawn({pactl, "info"}, server_env, folder / "info.txt");
            if (x_test::wait_for_end(info, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                get(folder / "info.txt").find("Default Sink: vm_null") != std::string::npos)
                return true;
            usleep(20000);
        }
        why = "the private PulseAudio server did not answer";
        return false;
    }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        if (!x_test::wait_for_end(pid, &status)) ADD_FAILURE() << "the private PulseAudio server did not end";
        pid = -1;
    }
    ~pulse_server() { stop(); }
};

}  // namespace pulse_test
