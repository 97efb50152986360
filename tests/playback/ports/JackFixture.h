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
#include "support/JackTest.h"

namespace lyrane::test {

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
