// Errors in place and the Song menu's windows: the song model under the marks, the
// colours and the Problems window; the caret on the first bad token after the
// data-error box; Recent songs; the items of melodies in and out (import, transpose,
// the scores); and the window-level shortcuts for the File and Help commands.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QTextBlock>

#include "app/EventColours.h"
#include "app/ProblemMarks.h"
#include "app/ProblemsWindow.h"
#include "app/RecentSongs.h"
#include "app/SongModel.h"
#include "app/TMainform.h"
#include "platform/Application.h"
#include "platform/WindowFilters.h"

namespace lyrane {

void TMainform::buildSongMenuItems() {
    ProblemsB1 = SongS1->addAction(QStringLiteral("Problems(&B)..."));
    ProblemsB1->setObjectName(QStringLiteral("ProblemsB1"));
    RecentSongsN1 = SongS1->addMenu(QStringLiteral("Recent songs(&N)"));
    RecentSongsN1->setObjectName(QStringLiteral("RecentSongsN1"));
    RecentSongsN1->menuAction()->setObjectName(QStringLiteral("RecentSongsN1Item"));

    auto item = [this](const char* name, const QString& caption) {
        QAction* a = SongS1->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    N7 = SongS1->addSeparator();
    N7->setObjectName(QStringLiteral("N7"));
    ImportMIDII1 = item("ImportMIDII1", QStringLiteral("Import MIDI(&I)..."));
    TransposeO1 = item("TransposeO1", QStringLiteral("Transpose(&O)..."));
    ExporttoMusicXMLM1 = item("ExporttoMusicXMLM1", QStringLiteral("Export to MusicXML(&M)"));
    ExporttoABCE1 = item("ExporttoABCE1", QStringLiteral("Export to ABC(&E)"));
}

void TMainform::wireSongMenu() {
    m_songModel = new SongModel(*Memo1, *TrackName, *Tone, this);
    m_eventColours = new EventColours(*m_songModel, *Memo1, this);
    m_problemMarks = new ProblemMarks(*m_songModel, *Memo1, *TrackName, *Tone, this);

    const std::pair<QAction*, void (TMainform::*)()> items[] = {
        {ProblemsB1, &TMainform::ProblemsB1Click},
        {ImportMIDII1, &TMainform::ImportMIDII1Click},
        {TransposeO1, &TMainform::TransposeO1Click},
        {ExporttoMusicXMLM1, &TMainform::ExporttoMusicXMLM1Click},
        {ExporttoABCE1, &TMainform::ExporttoABCE1Click},
    };
    for (const auto& [action, handler] : items)
        connect(action, &QAction::triggered, this,
                [this, h = handler] { Guarded([&] { (this->*h)(); }); });

    m_recentSongs = new RecentSongs(this);
    connect(m_recentSongs, &RecentSongs::changed, this, &TMainform::fillRecentSongs);
    fillRecentSongs();

    // The keys of any editor, taken by the window before a control sees them: they run
    // the File and Help commands and never type into an editor.
    const std::pair<QKeyCombination, void (TMainform::*)()> keys[] = {
        {Qt::CTRL | Qt::Key_N, &TMainform::NewN1Click},
        {Qt::CTRL | Qt::Key_O, &TMainform::LoadL1Click},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_S, &TMainform::SaveAsA1Click},
        {Qt::CTRL | Qt::Key_Q, &TMainform::ExitX1Click},
        {QKeyCombination(Qt::Key_F1), &TMainform::HelpH1Click},
    };
    for (const auto& [key, handler] : keys)
        m_menuKeys->addKey(key, [this, h = handler] { (this->*h)(); });
}

void TMainform::fillRecentSongs() {
    RecentSongsN1->clear();
    const auto& paths = m_recentSongs->paths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        QString name = QFile::decodeName(QByteArray::fromStdString(paths[i]));
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // 1 to 9 and 0 for the tenth, each its access key.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QAction* a = RecentSongsN1->addAction(number + QLatin1Char(' ') + name);
        a->setObjectName(QStringLiteral("RecentSong%1").arg(i + 1));
        const std::string path = paths[i];
        connect(a, &QAction::triggered, this,
                [this, path] { Guarded([&] { OpenRecentSong(path); }); });
    }
    RecentSongsN1->addSeparator();
    ClearRecentC1 = RecentSongsN1->addAction(QStringLiteral("Clear list(&C)"));
    ClearRecentC1->setObjectName(QStringLiteral("ClearRecentC1"));
    connect(ClearRecentC1, &QAction::triggered, m_recentSongs, &RecentSongs::clear);
    RecentSongsN1->menuAction()->setEnabled(!paths.empty());
}

void TMainform::OpenRecentSong(const std::string& path) {
    if (AskSaveChanges() == SaveAnswer::Cancel) return;
    OpenSongFile(path);
    // A file that is gone leaves the list; one that opened is first in it now.
    if (SongFileName != path &&
        !QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).isFile())
        m_recentSongs->remove(path);
}

ProblemsWindow* TMainform::problemsWindow() {
    if (!m_problemsWindow) {
        m_problemsWindow = new ProblemsWindow(
            *m_songModel, *Memo1,
            [this](const SongProblem& p) { Guarded([&] { GoToProblem(p); }); }, this);
        // The window-level keys work there too: F1, Ctrl+O...
        m_menuKeys->watch(m_problemsWindow);
    }
    return m_problemsWindow;
}

void TMainform::ProblemsB1Click() {
    problemsWindow()->showBeside();
}

void TMainform::ImportMIDII1Click() {
    ImportMidiSong();
}
void TMainform::TransposeO1Click() {
    TransposeSong();
}
void TMainform::ExporttoMusicXMLM1Click() {
    ExportMusicXml();
}
void TMainform::ExporttoABCE1Click() {
    ExportAbc();
}

namespace {

// Selects bytes [column, column + size) of Memo1's displayed line and shows them.
void SelectInMemo(MemoEditor& memo, int line, std::size_t column, std::size_t size) {
    const MemoEditor::LinePlaces places = memo.linePlaces(line);
    const int from = places.positionOf(column);
    const int to = std::max(places.positionOf(column + size), from);
    QTextCursor c = memo.textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    memo.setTextCursor(c);
    memo.ensureCursorVisible();
}

}  // namespace

void TMainform::GoToProblem(const SongProblem& problem) {
    activateWindow();
    raise();
    switch (problem.kind) {
        case SongProblem::Kind::BadToken:
            SelectInMemo(*Memo1, problem.line, problem.column, ShownTokenSize(problem.what));
            Memo1->setFocus(Qt::OtherFocusReason);
            return;
        case SongProblem::Kind::TitleTooLong: {
            QTextCursor c = TrackName->textCursor();
            c.setPosition(TrackName->linePlaces(problem.line).position);
            TrackName->setTextCursor(c);
            TrackName->ensureCursorVisible();
            TrackName->setFocus(Qt::OtherFocusReason);
            return;
        }
        case SongProblem::Kind::ToneOutOfRange:
            Tone->setFocus(Qt::OtherFocusReason);
            Tone->selectAll();
            return;
        case SongProblem::Kind::SmfTooLarge:
        case SongProblem::Kind::EventTextTooLong:
            Memo1->setFocus(Qt::OtherFocusReason);
            return;
    }
}

void TMainform::SelectFirstBadToken(const Song& song) {
    // The token the MIDI image stopped at: the first with a problem, in reading order.
    std::optional<SongProblem> first;
    ForEachTimelineToken(song.eventLines, [&](const TimelineToken& token) {
        if (!first && !token.playable()) first = detail::TokenSongProblem(song, token);
    });
    if (!first) return;
    SelectInMemo(*Memo1, first->line, first->column, ShownTokenSize(first->what));
    Memo1->setFocus(Qt::OtherFocusReason);
}

}  // namespace lyrane
