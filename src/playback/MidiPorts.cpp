#include "playback/MidiPorts.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <RtMidi.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "song/Messages.h"

namespace lyrane {

namespace {

constexpr const char* kClientName = "Lyrane";
constexpr const char* kOutputName = "out";

// What RtMidi and the libraries under it say while a port is looked up or opened. RtMidi
// writes its warnings on std::cerr before an error callback can be set, libjack and the
// ALSA library through handlers of their own; all of it is taken here instead, so that
// listing ports stays quiet and a failure can say why.
std::mutex g_quietLock;
thread_local std::vector<std::string>* t_libraryLines = nullptr;

void JackLine(const char* text) {
    if (t_libraryLines != nullptr) {
        t_libraryLines->emplace_back(text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
}

void AlsaLine(const char* file, int line, const char* function, int err, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string said = text;
    if (err != 0) said += std::string(": ") + snd_strerror(err);
    if (t_libraryLines != nullptr) {
        t_libraryLines->push_back(std::move(said));
    } else {
        std::fprintf(stderr, "ALSA lib %s:%i:(%s) %s\n", file, line, function, said.c_str());
    }
}

class Quiet {
public:
    Quiet() : m_lock(g_quietLock) {
        // libjack's handlers stay in place after (it has no way back to its own); outside
        // a Quiet they write as its own do.
        jack_set_error_function(&JackLine);
        jack_set_info_function(&JackLine);
        snd_lib_error_set_handler(&AlsaLine);
        m_cerr = std::cerr.rdbuf(m_said.rdbuf());
        t_libraryLines = &m_libraryLines;
    }
    ~Quiet() {
        t_libraryLines = nullptr;
        std::cerr.rdbuf(m_cerr);
        snd_lib_error_set_handler(nullptr);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

    // What RtMidi said since the last call, line by line.
    std::vector<std::string> rtMidiLines() {
        std::vector<std::string> lines;
        std::istringstream said(m_said.str());
        for (std::string line; std::getline(said, line);)
            if (!line.empty()) lines.push_back(line);
        m_said.str({});
        return lines;
    }
    // What libjack and the ALSA library said since the last call.
    std::vector<std::string> libraryLines() { return std::exchange(m_libraryLines, {}); }

private:
    std::lock_guard<std::mutex> m_lock;
    std::ostringstream m_said;
    std::streambuf* m_cerr = nullptr;
    std::vector<std::string> m_libraryLines;
};

void Ignore(RtMidiError::Type, const std::string&, void*) {}

// One MIDI system's side of a look-up: its client (kept so that a port found can be
// opened on it) and the names of its ports.
struct SystemPorts {
    MidiSystem system;
    std::unique_ptr<RtMidiOut> out;
    std::vector<std::string> names;
    std::string problem;  // why it has no client
};

std::string JackServerName() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name != nullptr && *name != '\0' ? std::string(name) : std::string("default");
}

SystemPorts LookUp(MidiSystem system, Quiet& quiet) {
    SystemPorts found{system, nullptr, {}, {}};
    quiet.rtMidiLines();  // what was said before is another system's
    quiet.libraryLines();
    const bool jack = system == MidiSystem::Jack;
    try {
        found.out =
            std::make_unique<RtMidiOut>(jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA, kClientName);
        found.out->setErrorCallback(&Ignore);
        // RtMidi's JACK client warns (and has no ports) when it finds no server.
        if (jack && !quiet.rtMidiLines().empty()) {
            found.out.reset();
            found.problem = "JACK: no server \"" + JackServerName() + "\" is running";
            return found;
        }
        const unsigned count = found.out->getPortCount();
        for (unsigned i = 0; i < count; ++i) found.names.push_back(found.out->getPortName(i));
    } catch (const RtMidiError& e) {
        found.out.reset();
        // The system's own words say more than RtMidi's (the ALSA library: "open
        // /dev/snd/seq failed: No such file or directory").
        const std::vector<std::string> lines = quiet.libraryLines();
        found.problem = (jack ? "JACK: " : "ALSA sequencer: ") +
                        (lines.empty() ? e.getMessage() : lines.front());
    }
    return found;
}

std::vector<SystemPorts> LookUpAll(Quiet& quiet) {
    std::vector<SystemPorts> systems;
    for (MidiSystem system : {MidiSystem::Jack, MidiSystem::AlsaSequencer})
        systems.push_back(LookUp(system, quiet));
    return systems;
}

std::string Joined(const std::vector<std::string>& parts, std::string_view between) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += between;
        joined += part;
    }
    return joined;
}

}  // namespace

// Watches a JACK server from a client of its own: RtMidi's client has no word for the
// server's end, and RtMidi would wait for room in its queue for ever once the server
// that empties it is gone.
class JackWatch {
public:
    static std::unique_ptr<JackWatch> open() {
        auto watch = std::unique_ptr<JackWatch>(new JackWatch);
        watch->m_client = jack_client_open("Lyrane watch", JackNoStartServer, nullptr);
        if (watch->m_client == nullptr) return nullptr;
        jack_on_shutdown(watch->m_client, &JackWatch::OnShutdown, watch.get());
        if (jack_activate(watch->m_client) != 0) return nullptr;
        return watch;
    }
    ~JackWatch() {
        if (m_client != nullptr) jack_client_close(m_client);
    }
    bool gone() const { return m_gone.load(); }

private:
    JackWatch() = default;
    // On a thread of libjack, as a signal handler would be: only the flag.
    static void OnShutdown(void* self) { static_cast<JackWatch*>(self)->m_gone.store(true); }

    jack_client_t* m_client = nullptr;
    std::atomic<bool> m_gone{false};
};

std::string_view MidiPortFailureMessage(MidiPortFailure failure) {
    switch (failure) {
        case MidiPortFailure::NoSuchPort:
            return msg::kMidiPortNotFound;
        case MidiPortFailure::AmbiguousName:
            return msg::kMidiPortAmbiguous;
        case MidiPortFailure::CannotOpen:
            return msg::kMidiPortOpenFailed;
    }
    return msg::kMidiPortOpenFailed;
}

std::expected<std::size_t, MidiPortError> FindMidiPort(std::span<const MidiPort> ports,
                                                       std::string_view name) {
    std::vector<std::size_t> beginning;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (ports[i].name == name) return i;
        if (!name.empty() && ports[i].name.starts_with(name)) beginning.push_back(i);
    }
    if (beginning.size() == 1) return beginning.front();
    const std::string quoted = "\"" + std::string(name) + "\"";
    if (beginning.empty())
        return std::unexpected(
            MidiPortError{MidiPortFailure::NoSuchPort, "no MIDI port is named " + quoted});
    std::vector<std::string> names;
    for (std::size_t i : beginning) names.push_back(ports[i].name);
    return std::unexpected(
        MidiPortError{MidiPortFailure::AmbiguousName, quoted + " begins " + Joined(names, ", ")});
}

std::string MidiPortNameToRemember(const MidiPort& port) {
    if (port.system != MidiSystem::AlsaSequencer) return port.name;
    // " CLIENT:PORT" at the end: a blank, digits, a colon, digits.
    const std::string_view name = port.name;
    const std::size_t blank = name.rfind(' ');
    if (blank == std::string_view::npos || blank == 0) return port.name;
    const std::string_view address = name.substr(blank + 1);
    const std::size_t colon = address.find(':');
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (colon == std::string_view::npos || !digits(address.substr(0, colon)) ||
        !digits(address.substr(colon + 1)))
        return port.name;
    return std::string(name.substr(0, blank));
}

MidiPortList ListMidiPorts() {
    Quiet quiet;
    MidiPortList list;
    for (const SystemPorts& system : LookUpAll(quiet)) {
        for (const std::string& name : system.names) list.ports.push_back({system.system, name});
        if (!system.problem.empty()) list.problems.push_back(system.problem);
    }
    return list;
}

MidiOutput::MidiOutput(MidiPort port, std::unique_ptr<RtMidiOut> out,
                       std::unique_ptr<JackWatch> watch)
    : m_port(std::move(port)), m_out(std::move(out)), m_watch(std::move(watch)) {
    m_out->setErrorCallback(
        [](RtMidiError::Type type, const std::string& text, void* self) {
            MidiOutput::OnError(static_cast<int>(type), text, self);
        },
        this);
}

MidiOutput::~MidiOutput() {
    try {
        {
            Quiet quiet;
            m_out->closePort();
        }
        // RtMidi (5.0) frees its queue before it closes its JACK client, and a JACK cycle
        // that began just before the port was closed may still be reading that queue;
        // later cycles see no port and leave it alone. Such a cycle takes microseconds:
        // the wait makes room for one held up by a busy machine.
        if (m_port.system == MidiSystem::Jack && !lost())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Quiet quiet;
        m_out.reset();
        m_watch.reset();
    } catch (...) {
        // A port that cannot be closed is gone with its client all the same.
    }
}

void MidiOutput::OnError(int, const std::string& text, void* self) {
    static_cast<MidiOutput*>(self)->m_problem = text;
}

bool MidiOutput::lost() const {
    return m_watch != nullptr && m_watch->gone();
}

bool MidiOutput::send(std::span<const std::uint8_t> message) noexcept {
    if (lost()) return false;
    try {
        m_problem.clear();
        m_out->sendMessage(message.data(), message.size());
        return m_problem.empty();
    } catch (...) {
        return false;
    }
}

std::string MidiOutput::lastProblem() const {
    return lost() ? "the JACK server has stopped" : m_problem;
}

std::expected<std::unique_ptr<MidiOutput>, MidiPortError> OpenMidiOutput(std::string_view name) {
    Quiet quiet;
    std::string problem;  // what RtMidi says while the port opens; outlives the clients
    std::vector<SystemPorts> systems = LookUpAll(quiet);
    std::vector<MidiPort> ports;
    std::vector<std::string> problems;
    for (const SystemPorts& system : systems) {
        for (const std::string& portName : system.names) ports.push_back({system.system, portName});
        if (!system.problem.empty()) problems.push_back(system.problem);
    }
    auto found = FindMidiPort(ports, name);
    if (!found) {
        if (ports.empty() && !problems.empty())
            found.error().reason += "; " + Joined(problems, "; ");
        return std::unexpected(std::move(found.error()));
    }

    MidiPort port = ports[*found];
    SystemPorts* system = nullptr;
    unsigned index = 0;
    for (std::size_t i = *found; SystemPorts & s : systems) {
        if (i < s.names.size()) {
            system = &s;
            index = static_cast<unsigned>(i);
            break;
        }
        i -= s.names.size();
    }
    const auto refused = [&](std::string why) {
        return std::unexpected(
            MidiPortError{MidiPortFailure::CannotOpen, "\"" + port.name + "\": " + std::move(why)});
    };
    // With its error callback set RtMidi reports through it instead of throwing.
    system->out->setErrorCallback([](RtMidiError::Type, const std::string& text,
                                     void* said) { *static_cast<std::string*>(said) = text; },
                                  &problem);
    try {
        system->out->openPort(index, kOutputName);
    } catch (const RtMidiError& e) {
        problem = e.getMessage();
    }
    if (!system->out->isPortOpen()) return refused(problem.empty() ? "not opened" : problem);
    std::unique_ptr<JackWatch> watch;
    if (port.system == MidiSystem::Jack) {
        watch = JackWatch::open();
        if (!watch) return refused("the JACK server cannot be watched");
    }
    return std::unique_ptr<MidiOutput>(
        new MidiOutput(std::move(port), std::move(system->out), std::move(watch)));
}

}  // namespace lyrane
