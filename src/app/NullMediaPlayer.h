#pragma once

#include <functional>
#include <string>

#include "playback/MediaPlayer.h"

namespace lyrane {

// A player that can load nothing: every operation that needs a file refuses.
class NullMediaPlayer : public MediaPlayer {
public:
    void setFileName(const std::string& path) override { m_fileName = path; }
    void open() override { throw MediaPlayerError("not open"); }
    void play() override { throw MediaPlayerError("not open"); }
    void rewind() override {}
    void stop() override { throw MediaPlayerError("not open"); }
    void setNotify(std::function<void()> onNotify) override { m_notify = std::move(onNotify); }

private:
    std::string m_fileName;
    std::function<void()> m_notify;
};

}  // namespace lyrane
