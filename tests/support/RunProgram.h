#pragma once

// Runs a program of ours for real: its exit status and what it wrote on its two
// streams, or started in the background for tests that signal it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Files.h"

extern char** environ;

namespace lyrane::test {

struct Outcome {
    int status = -1;  // the exit status; -1 when it ended by a signal
    int signal = 0;   // the signal that ended it, else 0
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string input{};                     // its standard input
    std::filesystem::path directory{};       // where it runs; empty: here
    bool blockInterrupt = false;             // start with SIGINT blocked
    std::vector<std::string> environment{};  // NAME=VALUE set for it on top of ours
    std::filesystem::path standardOutput{};  // where its output goes (/dev/full); empty: kept
};

// A program started and not yet waited for.
class Process {
public:
    Process(const std::string& program, std::vector<std::string> args,
            const RunOptions& options = {})
        : m_files("lyrane-run") {
        WriteBytes(m_files / "in", options.input);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string in = (m_files / "in").string(), out = (m_files / "out").string(),
                          err = (m_files / "err").string();
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        const std::string output =
            options.standardOutput.empty() ? out : options.standardOutput.string();
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const std::string directory = options.directory.string();
        if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (options.blockInterrupt) {
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, SIGINT);
            posix_spawnattr_setsigmask(&attributes, &blocked);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        }
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        for (const std::string& setting : options.environment) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
            env.push_back(setting);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(),
                          envp.data()) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return m_pid; }
    void signal(int number) const {
        if (m_pid > 0) ::kill(m_pid, number);
    }
    // Waits for the end and returns what it did.
    Outcome wait() {
        Outcome outcome;
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
        }
        outcome.out = ReadBytes(m_files / "out");
        outcome.err = ReadBytes(m_files / "err");
        return outcome;
    }

private:
    TempDir m_files;
    pid_t m_pid = -1;
};

inline Outcome RunProgram(const std::string& program, std::vector<std::string> args,
                          const RunOptions& options = {}) {
    return Process(program, std::move(args), options).wait();
}

}  // namespace lyrane::test
