#pragma once

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "playback/MediaPlayer.h"
#include "song/Timeline.h"

namespace lyrane {

class MemoEditor;

// The playing note followed: while a playback runs, the token sounding now is drawn
// in the event editor's Follow layer and kept in view. Its position is the player's
// own tick, read every half display frame, so the highlight moves with the sound and
// cannot drift from it however long the song; no clock of ours is involved.
//
// The follow knows what the player holds (the timeline of the song it was loaded from
// and the tick of that song its image starts at); once the event text changes, the
// places no longer describe what sounds, and the highlight stays off until the next
// load.
class PlaybackFollow : public QObject {
    Q_OBJECT

public:
    // Half a frame of a 60 Hz display: a note is highlighted in the first frame that
    // shows after it sounds.
    static constexpr int kPollMilliseconds = 8;
    // The player is watched this long after it was last seen playing, so that the
    // next playback of a series is followed too.
    static constexpr int kIdleMilliseconds = 2000;

    PlaybackFollow(MediaPlayer& player, MemoEditor& memo, QObject* parent = nullptr);

    // What the player holds now: the song's timeline and the song's tick at which the
    // loaded image begins.
    void setLoaded(std::shared_ptr<const Timeline> timeline, std::int64_t startTick);
    // A playback was asked for: watch the player.
    void watch();
    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }

    // The token highlighted now, an index into the loaded timeline, and the song's tick
    // the playback is at.
    std::optional<std::size_t> token() const { return m_token; }
    std::optional<std::int64_t> songTick() const { return m_tick; }
    const Timeline* loadedTimeline() const { return m_stale ? nullptr : m_timeline.get(); }
    bool watching() const { return m_timer.isActive(); }

signals:
    // After each reading that changed the position or the token: nothing when no
    // playback runs (or the follow is off).
    void moved(std::optional<std::int64_t> songTick, std::optional<std::size_t> token);
    // When the highlighted token changed.
    void tokenChanged(std::optional<std::size_t> token);

private:
    void poll();
    void show(std::optional<std::int64_t> tick, std::optional<std::size_t> token);
    void highlight(std::optional<std::size_t> token);

    MediaPlayer& m_player;
    MemoEditor& m_memo;
    QTimer m_timer;
    std::shared_ptr<const Timeline> m_timeline;
    std::int64_t m_start = 0;
    bool m_stale = true;  // nothing loaded, or the text changed since
    bool m_enabled = true;
    int m_idlePolls = 0;
    std::optional<std::int64_t> m_tick;
    std::optional<std::size_t> m_token;
};

}  // namespace lyrane
