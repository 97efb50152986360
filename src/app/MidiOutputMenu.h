#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "playback/MidiPorts.h"

class QAction;
class QActionGroup;
class QMenu;

namespace lyrane {

class PlaybackOutputs;
class TMainform;

// The Song menu's choice of where Play sends the song: the built-in synthesizer, or the
// MIDI port of another synthesizer (JACK MIDI, the ALSA sequencer). The ports are listed
// afresh each time the submenu opens. The choice is remembered across runs and taken
// up again at start when its port is there; when it is not, the built-in synthesizer
// plays, and a box says so once the window shows.
class MidiOutputMenu : public QObject {
    Q_OBJECT

public:
    // The submenu goes into menu before `before`. A player with one output offers the
    // built-in synthesizer alone.
    MidiOutputMenu(TMainform& form, QMenu* menu, QAction* before);

    QMenu* MIDIOutputU1 = nullptr;
    QAction* BuiltinSynthesizerB1 = nullptr;

    // The built-in synthesizer, then every port found now (and the port in use, if it
    // is gone), the output in use checked; with no port found, why, in grey.
    void refresh();
    // Play sends the song there from now on (nothing: the built-in synthesizer), and the
    // choice is remembered. A port that cannot be opened: its box, and the output stays.
    // What plays when the output changes stops.
    void choose(const std::optional<MidiPort>& port);
    // The ports the submenu lists, in its order.
    const std::vector<MidiPort>& listed() const { return m_listed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore();
    void check();

    TMainform& m_form;
    PlaybackOutputs* m_outputs = nullptr;  // null: the player has one output
    QActionGroup* m_group = nullptr;
    std::vector<MidiPort> m_listed;
    std::vector<QAction*> m_items;      // below the built-in synthesizer
    std::vector<QAction*> m_portItems;  // one a port listed
    // The port remembered that could not be taken up again: told once the window shows.
    std::optional<MidiPortError> m_notRestored;
};

}  // namespace lyrane
