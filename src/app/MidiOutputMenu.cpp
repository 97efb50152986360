/*
 * Offers the built-in synthesizer and the system's MIDI ports as a submenu with one item ticked.
 * The constructor restores the remembered port; each opening of the menu lists the ports anew, and
 * a click goes through choose(), which switches the output and updates the settings. The ticks are
 * then set from the port the outputs report, not from what was clicked. A port that could not be
 * restored is reported once the form is shown.
 */
#include "app/MidiOutputMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMetaObject>
#include <QSettings>
#include <algorithm>
#include <string>
#include <utility>

#include "app/TMainform.h"
#include "platform/Application.h"
#include "playback/PlaybackOutputs.h"
#include "song/Messages.h"

namespace lyrane {

namespace {

// The output's key in the program's settings: the port's name to remember it by
// (MidiPortNameToRemember); none for the built-in synthesizer.
const QString kOutputKey = QStringLiteral("playback/midiOutput");

// Qt reads a single & in a caption as the mark of an access key, so a port named "A&B" is passed
// as "A&&B" to show as written.
QString Caption(const std::string& text) {
    QString caption = QString::fromStdString(text);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

}  // namespace

MidiOutputMenu::MidiOutputMenu(TMainform& form, QMenu* menu, QAction* before)
    : QObject(&form), m_form(form), m_outputs(form.MediaPlayer1.outputs()) {
    MIDIOutputU1 = new QMenu(QStringLiteral("MIDI Output(&U)"), menu);
    MIDIOutputU1->setObjectName(QStringLiteral("MIDIOutputU1"));
    MIDIOutputU1->menuAction()->setObjectName(QStringLiteral("MIDIOutputU1Item"));
    menu->insertMenu(before, MIDIOutputU1);
    m_group = new QActionGroup(MIDIOutputU1);
    m_group->setExclusive(true);
    BuiltinSynthesizerB1 = MIDIOutputU1->addAction(QStringLiteral("Built-in Synthesizer(&B)"));
    BuiltinSynthesizerB1->setObjectName(QStringLiteral("BuiltinSynthesizerB1"));
    BuiltinSynthesizerB1->setCheckable(true);
    m_group->addAction(BuiltinSynthesizerB1);
    connect(BuiltinSynthesizerB1, &QAction::triggered, this,
            [this] { Guarded([this] { choose(std::nullopt); }); });
    // Listing takes a few milliseconds (a JACK client comes and goes): done as it opens.
    connect(MIDIOutputU1, &QMenu::aboutToShow, this, [this] { Guarded([this] { refresh(); }); });
    // Restoring comes first, so that the tick falls on the port it brought back.
    restore();
    check();
}

void MidiOutputMenu::restore() {
    const QString remembered = QSettings().value(kOutputKey).toString();
    if (!m_outputs || remembered.isEmpty()) return;
    // Found by its beginning: an ALSA port's numbers may differ from run to run.
    const auto chosen = m_outputs->choosePort(remembered.toStdString());
    if (chosen) return;
    // The choice stays remembered, for the next start when the port is back.
    m_notRestored = chosen.error();
    // The constructor runs before the form is shown, so the warning waits for its Show event.
    m_form.installEventFilter(this);
}

bool MidiOutputMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_form && event->type() == QEvent::Show && m_notRestored) {
        m_form.removeEventFilter(this);
        // After the window has come up, between events, as any other box.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_notRestored) return;
                // Emptied before the box opens, so another queued call finds nothing to report.
                const MidiPortError error = *std::exchange(m_notRestored, std::nullopt);
                m_form.messages().warning(std::string(MidiPortFailureMessage(error.failure)) +
                                              "\n" + std::string(msg::kMidiOutputBuiltIn),
                                          error.reason);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void MidiOutputMenu::refresh() {
    // Items leave the group and the menu at once, but are deleted later from the event loop.
    // m_items also holds the separator and the problem lines, which m_portItems leaves out.
    for (QAction* item : m_items) {
        m_group->removeAction(item);
        MIDIOutputU1->removeAction(item);
        item->deleteLater();
    }
    m_items.clear();
    m_portItems.clear();
    m_listed.clear();
    if (!m_outputs) return;

    MidiPortList found = ListMidiPorts();
    m_listed = std::move(found.ports);
    const std::optional<MidiPort> inUse = m_outputs->port();
    // A port in use that the system no longer lists still gets an item, as the first, so that the
    // tick has a place.
    if (inUse && std::find(m_listed.begin(), m_listed.end(), *inUse) == m_listed.end())
        m_listed.insert(m_listed.begin(), *inUse);

    m_items.push_back(MIDIOutputU1->addSeparator());
    for (std::size_t i = 0; i < m_listed.size(); ++i) {
        // 1 to 9 and 0 for the tenth, each its access key, as the recent songs have.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1)
                                     : (i == 9 ? QStringLiteral("1&0") : QString::number(i + 1));
        QAction* item =
            MIDIOutputU1->addAction(number + QLatin1Char(' ') + Caption(m_listed[i].name));
        item->setObjectName(QStringLiteral("MidiPort%1").arg(i + 1));
        item->setCheckable(true);
        m_group->addAction(item);
        // Each item holds its own copy of the port, since m_listed is rebuilt at the next opening.
        const MidiPort port = m_listed[i];
        connect(item, &QAction::triggered, this, [this, port] { Guarded([&] { choose(port); }); });
        m_items.push_back(item);
        m_portItems.push_back(item);
    }
    if (m_listed.empty()) {
        // Why none is offered: no JACK server, no sequencer device.
        for (const std::string& problem : found.problems) {
            QAction* item = MIDIOutputU1->addAction(Caption(problem));
            item->setEnabled(false);
            m_items.push_back(item);
        }
    }
    check();
}

// No port means the built-in synthesizer, which is remembered by removing the key. If a port
// cannot be chosen, the setting keeps its earlier value.
void MidiOutputMenu::choose(const std::optional<MidiPort>& port) {
    if (m_outputs) {
        if (!port) {
            m_outputs->chooseBuiltIn();
            QSettings().remove(kOutputKey);
        } else if (const auto chosen = m_outputs->choosePort(port->name); !chosen) {
            m_form.messages().warning(MidiPortFailureMessage(chosen.error().failure),
                                      chosen.error().reason);
        } else {
            QSettings().setValue(
                kOutputKey, QString::fromStdString(MidiPortNameToRemember(*m_outputs->port())));
        }
    }
    // Needed after a failure too: the click has already moved the tick, and this puts it back on
    // the output in use.
    check();
}

void MidiOutputMenu::check() {
    const std::optional<MidiPort> inUse = m_outputs ? m_outputs->port() : std::nullopt;
    BuiltinSynthesizerB1->setChecked(!inUse);
    // m_portItems and m_listed must keep the same order and length, as the index pairs them.
    for (std::size_t i = 0; i < m_portItems.size(); ++i)
        m_portItems[i]->setChecked(inUse && m_listed[i] == *inUse);
}

}  // namespace lyrane
