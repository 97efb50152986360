#pragma once

// A media player that records every call and plays nothing: the window's commands are
// tested against it, and the test fires the notifications itself.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "playback/MediaPlayer.h"
#include "support/Files.h"

namespace lyrane::test {

// Refuses Play while nothing is loaded, as the real player does (Stop then does
// nothing); open() reads the named file whole, as the real one does, and fails when it
// is missing.
class RecordingPlayer : public MediaPlayer {
public:
    void setFileName(const std::string& path) override {
        calls.push_back("setFileName");
        fileName = path;
    }
    void open() override {
        calls.push_back("open");
        loaded = false;
        if (failOpen) throw MediaPlayerError("cannot load");
        if (!std::filesystem::exists(fileName)) throw MediaPlayerError("no file");
        openedBytes = ReadBytes(fileName);
        struct stat st {};
        ::stat(fileName.c_str(), &st);
        openedMode = st.st_mode & 07777;
        loaded = true;
    }
    void load(Bytes image) override {
        calls.push_back("load");
        loaded = false;
        if (failOpen) throw MediaPlayerError("cannot load");
        openedBytes.assign(image.begin(), image.end());
        loaded = true;
    }
    void play() override {
        calls.push_back("play");
        if (!loaded) throw MediaPlayerError("the media player has no song loaded");
    }
    void rewind() override { calls.push_back("rewind"); }
    void stop() override { calls.push_back("stop"); }
    void close() override {
        calls.push_back("close");
        loaded = false;
    }
    void setNotify(std::function<void()> onNotify) override { notify = std::move(onNotify); }
    // The position the test gives; nothing unless it gives one.
    std::optional<std::int64_t> currentTick() const override { return tick; }
    // Kept apart from calls: the window sets the speed when it is made.
    void setSpeed(double factor) override { speed = factor; }
    void audition(int note, int program) override { auditions.push_back({note, program}); }

    int count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    std::vector<std::string> calls;
    std::function<void()> notify;
    std::string fileName;
    std::string openedBytes;
    unsigned openedMode = 0;
    bool loaded = false;
    bool failOpen = false;
    std::optional<std::int64_t> tick;
    double speed = 1.0;
    std::vector<std::pair<int, int>> auditions;  // note, program
};

}  // namespace lyrane::test
