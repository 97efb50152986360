#pragma once

// A private JACK server on its dummy driver (no sound card needed) for tests that send
// MIDI to real ports. Link the test with libjack.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jack/jack.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"

extern char** environ;

namespace lyrane::test {

class JackServer {
public:
    static constexpr int kRate = 48000;
    static constexpr int kPeriod = 64;  // frames a cycle: 1.33 ms at kRate

    // Starts `jackd -n lyrane-WHAT-K -d dummy` with the first K from 0 that no running
    // server has, and waits until it takes clients; sets JACK_DEFAULT_SERVER to its
    // name for this process. The server ends with this object, and also when the thread
    // that started it ends without it (a test that crashes leaves no server behind). The
    // reason when it cannot start, such as no jackd installed (Debian jackd2).
    //
    // JACK keeps a table of eight servers for all users, and only a server of the same
    // name frees the entry of one that was killed: so the names come back from run to
    // run instead of piling up.
    static std::expected<std::unique_ptr<JackServer>, std::string> start(const std::string& what) {
        const std::string jackd = FindProgram("jackd");
        if (jackd.empty()) return std::unexpected("jackd is not installed (Debian jackd2)");
        // Other programs may hold all eight for a while.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            std::expected<std::unique_ptr<JackServer>, std::string> server;
            for (int k = 0; k < 8; ++k) {
                server = startOnce(jackd, "lyrane-" + what + "-" + std::to_string(k));
                if (server || server.error().find("server already active") == std::string::npos)
                    break;
            }
            if (server || server.error().find("Too many servers") == std::string::npos ||
                std::chrono::steady_clock::now() > deadline)
                return server;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    ~JackServer() { stop(); }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    const std::string& name() const { return m_name; }

    // Ends the server as its user would (SIGTERM), by force after 5 s.
    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_pid = -1;
        // The semaphores of clients that were still in it when it ended stay behind.
        const std::string semaphores =
            "jack_sem." + std::to_string(::getuid()) + "_" + m_name + "_";
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
            if (entry.path().filename().string().starts_with(semaphores))
                std::filesystem::remove(entry.path(), ignored);
        }
    }

private:
    explicit JackServer(std::string name) : m_name(std::move(name)), m_files("lyrane-jackd") {}

    static std::expected<std::unique_ptr<JackServer>, std::string> startOnce(
        const std::string& jackd, const std::string& name) {
        auto server = std::unique_ptr<JackServer>(new JackServer(name));
        const std::string log = (server->m_files / "jackd.log").string();
        // Synchronous mode: a client late for its cycle (one without real-time rights on a
        // busy machine) delays the cycle instead of losing the MIDI of it.
        std::vector<std::string> args = {jackd, "-S",
                                         "-n",  name,
                                         "-d",  "dummy",
                                         "-r",  std::to_string(kRate),
                                         "-p",  std::to_string(kPeriod)};
        // Everything the child needs is made before fork: after it only system calls.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        env.emplace_back("JACK_NO_AUDIO_RESERVATION=1");
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        for (std::string& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) return std::unexpected("fork failed");
        if (pid == 0) {
            // Its own process group, so that what kills the test's group at once (a
            // terminal, a time-out) leaves it the SIGTERM below, on which it cleans up.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        server->m_pid = pid;
        // Ready once a client gets in; libjack's complaints until then are not news.
        jack_set_error_function(+[](const char*) {});
        struct Loud {
            ~Loud() {
                jack_set_error_function(
                    +[](const char* text) { std::fprintf(stderr, "%s\n", text); });
            }
        } loud;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            jack_status_t status{};
            jack_client_t* probe = jack_client_open(
                "lyrane-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                &status, name.c_str());
            if (probe != nullptr) {
                jack_client_close(probe);
                break;
            }
            int exited = 0;
            if (::waitpid(pid, &exited, WNOHANG) == pid) {
                server->m_pid = -1;
                return std::unexpected("jackd ended at once: " + ReadBytes(log));
            }
            if (std::chrono::steady_clock::now() > deadline)
                return std::unexpected("jackd took no client within 10 s: " + ReadBytes(log));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        return server;
    }

    static std::string FindProgram(const std::string& program) {
        const char* path = std::getenv("PATH");
        std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
        for (std::size_t begin = 0; begin <= dirs.size();) {
            std::size_t end = dirs.find(':', begin);
            if (end == std::string::npos) end = dirs.size();
            const std::filesystem::path candidate =
                std::filesystem::path(dirs.substr(begin, end - begin)) / program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
            begin = end + 1;
        }
        return {};
    }

    std::string m_name;
    TempDir m_files;
    pid_t m_pid = -1;
};

}  // namespace lyrane::test
