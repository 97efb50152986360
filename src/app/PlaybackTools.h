#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/PianoRoll.h"
#include "app/PlaybackFollow.h"
#include "song/Timeline.h"

class QAction;
class QActionGroup;
class QMenu;
class QShortcut;

namespace lyrane {

class TMainform;

// The playback part of the Song menu and what stands behind it: Play, Play from Caret,
// Play Selection and Stop with their keys, the follow highlight, the practice tempo,
// audition of typed notes, and the piano roll window. The choices are remembered.
class PlaybackTools : public QObject {
    Q_OBJECT

public:
    // The practice tempo's steps, in percent of the song's tempo.
    static constexpr std::array<int, 10> kTempoSteps = {50,  60,  70,  80,  90,
                                                        100, 125, 150, 175, 200};
    // How long the roll waits after a change of the text before it redraws the song:
    // a run of typed characters is read once.
    static constexpr int kRollRefreshMilliseconds = 30;

    explicit PlaybackTools(TMainform& form);
    ~PlaybackTools() override;

    // The items at the top of the menu; then the keys and signals.
    void buildMenu(QMenu* menu);
    void wire();

    QAction* PlayP1 = nullptr;
    QAction* PlayfromCaretC1 = nullptr;
    QAction* PlaySelectionL1 = nullptr;
    QAction* StopS1 = nullptr;
    QAction* N5 = nullptr;
    QAction* FollowPlaybackF1 = nullptr;
    QMenu* PracticeTempoT1 = nullptr;
    QAction* AuditionA1 = nullptr;
    QAction* N6 = nullptr;
    QAction* PianoRollR1 = nullptr;

    PlaybackFollow& follow() { return *m_follow; }
    // The roll window, made on first use; null before.
    PianoRoll* roll() const { return m_roll; }
    PianoRoll& openRoll();
    int practiceTempo() const { return m_tempo; }
    void setPracticeTempo(int percent);
    bool auditionOn() const;

    // The player now holds the passage of this timeline that begins at startTick
    // (nothing: it holds nothing that can be followed).
    void passageLoaded(std::shared_ptr<const Timeline> timeline, std::int64_t startTick);
    // Selects token (its name and length) in the event editor, the caret at its start.
    void selectToken(const Timeline& timeline, std::size_t token);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void play();
    void windowLoaded(bool byPlay);
    void escape();
    void refreshRoll();
    void updateCaretToken();
    void followMoved(std::optional<std::int64_t> tick, std::optional<std::size_t> token);
    void typed(int position, int removed, int added);

    TMainform& m_form;
    PlaybackFollow* m_follow = nullptr;
    QActionGroup* m_tempoGroup = nullptr;
    QShortcut* m_escape = nullptr;
    QPointer<PianoRoll> m_roll;
    QTimer m_rollRefresh;
    int m_tempo = 100;
};

}  // namespace lyrane
