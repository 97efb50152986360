#pragma once

// A JACK client with one MIDI input port that keeps what arrives there and when, as the
// synthesizer at the other end of a port would get it. Link the test with libjack.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace lyrane::test {

struct ReceivedMidi {
    jack_time_t time = 0;  // microseconds on JACK's clock (JackMidiReceiver::Now)
    std::vector<std::uint8_t> bytes;
};

class JackMidiReceiver {
public:
    // Registers the input port "<client>:in" on the server JACK_DEFAULT_SERVER names.
    explicit JackMidiReceiver(const std::string& client = "lyrane-test") {
        m_client = jack_client_open(client.c_str(), JackNoStartServer, nullptr);
        if (m_client == nullptr) throw std::runtime_error("no JACK server for " + client);
        m_port = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &JackMidiReceiver::Process, this);
        if (m_port == nullptr || jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            throw std::runtime_error("JACK refused the port of " + client);
        }
    }
    ~JackMidiReceiver() { jack_client_close(m_client); }
    JackMidiReceiver(const JackMidiReceiver&) = delete;
    JackMidiReceiver& operator=(const JackMidiReceiver&) = delete;

    std::string portName() const { return jack_port_name(m_port); }

    // JACK's clock, on which arrivals are stamped (not the steady clock's zero).
    static jack_time_t Now() { return jack_get_time(); }

    std::vector<ReceivedMidi> received() const {
        std::lock_guard lock(m_lock);
        return m_received;
    }
    // Waits until count messages have arrived in all; false after patience.
    bool waitFor(std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        std::unique_lock lock(m_lock);
        return m_arrived.wait_for(lock, patience, [&] { return m_received.size() >= count; });
    }
    void clear() {
        std::lock_guard lock(m_lock);
        m_received.clear();
    }

private:
    // On JACK's process thread, once a cycle, just after the clients that feed the port.
    static int Process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<JackMidiReceiver*>(arg);
        const jack_time_t now = jack_get_time();
        void* buffer = jack_port_get_buffer(self->m_port, frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        if (count == 0) return 0;
        const jack_nframes_t rate = jack_get_sample_rate(self->m_client);
        std::lock_guard lock(self->m_lock);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0) continue;
            self->m_received.push_back(
                {now + jack_time_t{event.time} * 1'000'000 / rate,
                 std::vector<std::uint8_t>(event.buffer, event.buffer + event.size)});
        }
        self->m_arrived.notify_all();
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<ReceivedMidi> m_received;
};

}  // namespace lyrane::test
