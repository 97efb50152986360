// How close to the song's times the port player's messages reach a JACK MIDI port: a
// private JACK server on the dummy driver, a client of ours stamping each arrival on
// JACK's clock. Prints the spread of the errors (arrival minus the song's time, from
// the first message), the delay from play() to the first message and from stop() to
// its note-off.
//   port_timing_bench [NOTES] [STOPS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "playback/MidiPortPlayer.h"
#include "song/SmfImage.h"
#include "song/Song.h"
#include "support/JackMidiReceiver.h"
#include "support/JackServer.h"

namespace {

using namespace lyrane;
using test::JackMidiReceiver;

void Report(const char* what, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    std::printf("%-34s n=%4zu  min %6.2f  median %6.2f  p99 %6.2f  max %6.2f ms\n", what, ms.size(),
                ms.front(), at(0.5), at(0.99), ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int notes = argc > 1 ? std::atoi(argv[1]) : 400;
    const int stops = argc > 2 ? std::atoi(argv[2]) : 50;
    auto server = test::JackServer::start("bench");
    if (!server) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    JackMidiReceiver receiver("lyrane-bench");
    auto output = OpenMidiOutput(receiver.portName());
    if (!output) {
        std::fprintf(stderr, "%s\n", output.error().reason.c_str());
        return 1;
    }
    MidiPortPlayer player(std::move(*output));

    // Notes of 24 ticks at 610 beats a minute: 24.6 ms each, not a whole number of JACK cycles,
    // with a note-off and a note-on at every boundary.
    Song song;
    song.titleLines = {"bench"};
    song.tone = "0";
    song.tempo = "610";
    std::string line;
    for (int i = 0; i < notes; ++i) line += i % 2 == 0 ? "c424" : "e424";
    song.eventLines = {line};
    player.load(*BuildSmfImage(song));
    const double noteMs = 60'000.0 / 610 / 4;

    const jack_time_t played = JackMidiReceiver::Now();
    player.play();
    // Reset, program, then on and off per note, and notes off at the end.
    receiver.waitFor(static_cast<std::size_t>(2 * notes + 3), std::chrono::seconds(30));
    const auto got = receiver.received();
    std::vector<double> errors, starts{(got.front().time - played) / 1000.0};
    for (std::size_t i = 2; i < got.size(); ++i) {
        const double songMs = static_cast<double>((i - 1) / 2) * noteMs;  // on of note k at 2k+2
        errors.push_back((got[i].time - got.front().time) / 1000.0 - songMs);
    }

    std::vector<double> stopped;
    song.tempo = "60";  // a second a note: the stops come in the middle of one
    player.load(*BuildSmfImage(song));
    for (int i = 0; i < stops; ++i) {
        receiver.clear();
        player.rewind();
        const jack_time_t start = JackMidiReceiver::Now();
        player.play();
        receiver.waitFor(3);
        starts.push_back((receiver.received()[0].time - start) / 1000.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + i % 7));
        receiver.clear();
        const jack_time_t stop = JackMidiReceiver::Now();
        player.stop();
        receiver.waitFor(1);
        stopped.push_back((receiver.received()[0].time - stop) / 1000.0);
    }

    std::printf("JACK dummy driver, %d Hz, %d frames a cycle (%.2f ms)\n", test::JackServer::kRate,
                test::JackServer::kPeriod,
                1000.0 * test::JackServer::kPeriod / test::JackServer::kRate);
    Report("arrival - song time", errors);
    Report("play() to first message", starts);
    Report("stop() to its note-off", stopped);
    return 0;
}
