#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class RtMidiOut;

namespace lyrane {

// The MIDI systems a port can belong to, in the order their ports are listed.
enum class MidiSystem : std::uint8_t { Jack, AlsaSequencer };

// A port that takes MIDI messages: the input of another synthesizer or program.
struct MidiPort {
    MidiSystem system = MidiSystem::Jack;
    std::string name;  // as its MIDI system names it: "client:port" for JACK, with the
                       // client and port numbers behind it for the ALSA sequencer

    friend bool operator==(const MidiPort&, const MidiPort&) = default;
};

struct MidiPortList {
    std::vector<MidiPort> ports;        // JACK's, then the ALSA sequencer's
    std::vector<std::string> problems;  // why a MIDI system gave no ports, one line each
};

// Every port a song can be sent to, now. Where no JACK server runs and no ALSA
// sequencer can be opened the list is empty and problems say why; nothing is written on
// the standard streams.
MidiPortList ListMidiPorts();

enum class MidiPortFailure : std::uint8_t {
    NoSuchPort,     // no port has that name, nor begins with it
    AmbiguousName,  // no port has that name, and several begin with it
    CannotOpen,     // the port was found, but its MIDI system refused it
};

// The program's message for a failure.
std::string_view MidiPortFailureMessage(MidiPortFailure failure);

struct MidiPortError {
    MidiPortFailure failure = MidiPortFailure::NoSuchPort;
    std::string reason;  // the names and what the MIDI systems said, for a person
};

// The port a name picks: the one of exactly that name, else the only one whose name
// begins with it (so "FLUID Synth" finds an ALSA port whose name ends in a process id
// and client numbers that change from run to run).
std::expected<std::size_t, MidiPortError> FindMidiPort(std::span<const MidiPort> ports,
                                                       std::string_view name);

// The name to remember a port by from one run to the next: an ALSA sequencer port's
// without the client and port numbers at its end ("Midi Through:Midi Through Port-0" of
// "Midi Through:Midi Through Port-0 14:0"), which the sequencer gives out afresh as
// clients come; FindMidiPort finds the port by it as a beginning. A JACK port's name
// whole.
std::string MidiPortNameToRemember(const MidiPort& port);

class JackWatch;

// A connection to one port. Messages go out at once, in the order sent; one caller at
// a time.
class MidiOutput {
public:
    ~MidiOutput();  // sends what is still queued first (a JACK port: up to a second)
    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;

    const MidiPort& port() const { return m_port; }
    // Sends a channel message; false when it could not go out.
    bool send(std::span<const std::uint8_t> message) noexcept;
    // Whether the way to the port is gone for good: its JACK server has stopped. Nothing
    // is sent then, since the messages would only pile up.
    bool lost() const;
    // The last thing the MIDI system said of a failed send, for a person.
    std::string lastProblem() const;

private:
    friend std::expected<std::unique_ptr<MidiOutput>, MidiPortError> OpenMidiOutput(
        std::string_view name);
    MidiOutput(MidiPort port, std::unique_ptr<RtMidiOut> out, std::unique_ptr<JackWatch> watch);
    static void OnError(int type, const std::string& text, void* self);

    MidiPort m_port;
    std::unique_ptr<RtMidiOut> m_out;
    std::unique_ptr<JackWatch> m_watch;  // for a JACK port
    std::string m_problem;
};

// Connects to the port that name picks (FindMidiPort) as the client "Lyrane" with an
// output port "out".
std::expected<std::unique_ptr<MidiOutput>, MidiPortError> OpenMidiOutput(std::string_view name);

}  // namespace lyrane
