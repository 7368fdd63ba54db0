#pragma once
// What the benchmarks share: the best of a few timed runs, the median of many, and programs timed
// side by side as whole processes.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

// Seconds of the fastest of `runs` runs; the program ends when a run fails.
inline double Best_Seconds(int runs, const std::function<bool()>& run) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run())
            std::exit(1);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs a program (found on PATH when the name has no slash) with its output and messages going to
// /dev/null; false when it cannot start or does not end with 0.
inline bool Run_Quietly(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

struct Timing {
    double best = 0;   // seconds
    double median = 0; // seconds
};

// Each command run `runs` times, the commands taking turns so that a machine busy with other work
// weighs on all of them alike; the program ends when a run fails.
inline std::vector<Timing> Time_Side_By_Side(const std::vector<std::vector<std::string>>& commands,
                                             int runs) {
    std::vector<std::vector<double>> seconds(commands.size());
    for (int i = 0; i < runs; ++i)
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const auto start = std::chrono::steady_clock::now();
            if (!Run_Quietly(commands[c]))
                std::exit(1);
            seconds[c].push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    std::vector<Timing> out;
    for (const std::vector<double>& s : seconds)
        out.push_back({*std::min_element(s.begin(), s.end()), Median(s)});
    return out;
}

} // namespace bench
