#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "playback/MidiPortPlayer.h"
#include "support/JackMidiReceiver.h"
#include "support/JackServer.h"

namespace lyrane::test {

// Tests on real MIDI ports: one JACK server of the process on the dummy driver, started
// for the first of them and ended with the test program; skipped with the reason where
// it cannot start (no jackd).
class JackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Server().server) GTEST_SKIP() << "no JACK server for the tests: " << Server().why;
    }

public:
    // Whether this process has started the server of these tests.
    static bool ServerStarted() { return s_started; }

private:
    struct Started : ::testing::Environment {
        std::unique_ptr<JackServer> server;
        std::string why;
        void TearDown() override { server.reset(); }
    };
    static Started& Server() {
        static Started* started = [] {
            s_started = true;
            auto* environment = new Started;
            ::testing::AddGlobalTestEnvironment(environment);  // ends it after the last test
            auto server = JackServer::start("ports");
            if (server) {
                environment->server = std::move(*server);
            } else {
                environment->why = server.error();
            }
            return environment;
        }();
        return *started;
    }
    static inline bool s_started = false;
};

// The notifications of a port player, stamped on JACK's clock as they come (on the
// player's thread), taken here in order.
class PortNotifications {
public:
    explicit PortNotifications(MidiPortPlayer& player) : m_player(player) {
        player.setPlaybackEnded([this](MidiPortPlayer::PlaybackId id) {
            std::lock_guard lock(m_lock);
            m_ended.push_back({id, JackMidiReceiver::Now()});
            m_changed.notify_all();
        });
    }
    ~PortNotifications() { m_player.setPlaybackEnded(nullptr); }

    // The next notification of the latest playback (stale ones are dropped, as the
    // window drops them), or false after patience.
    bool next(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        std::unique_lock lock(m_lock);
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            while (!m_ended.empty()) {
                const Ended ended = m_ended.front();
                m_ended.pop_front();
                if (m_player.isLatestPlayback(ended.id)) {
                    times.push_back(ended.time);
                    return true;
                }
            }
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_ended.empty())
                return false;
        }
    }

    std::vector<jack_time_t> times;  // of the notifications taken

private:
    struct Ended {
        MidiPortPlayer::PlaybackId id;
        jack_time_t time;
    };
    MidiPortPlayer& m_player;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Ended> m_ended;
};

}  // namespace lyrane::test
