#pragma once

#include <QMainWindow>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/LineEditor.h"
#include "platform/MemoEditor.h"
#include "playback/MediaPlayer.h"
#include "song/ScoreLayout.h"
#include "song/Song.h"
#include "song/SongEditors.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace lyrane {

class EventColours;
class FileDropFilter;
class MemorySongWindow;
class MenuKeyFilter;
class MidiOutputMenu;
class ProblemMarks;
class ProblemsWindow;
class RecentSongs;
class SongModel;
struct SongProblem;
class PlaybackTools;
class TAbout;

// What AskSaveChanges found or was told.
enum class SaveAnswer { NothingToSave, Yes, No, Cancel };

// The main window: the song in five editors, the buttons, the main menu, the hidden
// media player and the two file dialogs. Every event runs one handler, and each
// handler one command body.
class TMainform : public QMainWindow, public SongWindow {
    Q_OBJECT

public:
    TMainform(Dialogs& dialogs, MediaPlayer& player, QWidget* parent = nullptr);
    ~TMainform() override;

    // The components, in the form's order.
    MemoEditor* Memo1;
    MemoEditor* TrackName;
    QPushButton* Open;
    QPushButton* Play;
    QPushButton* Save;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    LineEditor* Tone;
    LineEditor* Tempo;
    MediaPlayer& MediaPlayer1;
    QMenuBar* MainMenu1;
    QMenu* Help1;
    QAction* HelpH1;
    QAction* AboutA1;
    QMenu* FileF1;
    QAction* LoadL1;
    QAction* SaveS1;
    QAction* SaveMIDIM1;
    QAction* NewN1;
    QAction* ExitX1;
    QAction* SaveAsA1;
    FileDialog SaveDialog1;
    FileDialog OpenDialog1;
    QPushButton* Exit;
    QPushButton* Stop;
    QMenu* EditE1;
    QAction* CutC1;
    QAction* CopyC1;
    QAction* PasteP1;
    QPushButton* New;
    QPushButton* SaveAs;
    QAction* UndoU1;
    QAction* N1;
    QAction* N2;
    LineEditor* RepTimes;
    QLabel* Repeat;
    QPushButton* Ex2PDB;
    QPushButton* Ex2SMF;
    QAction* ExporttoPDB1;
    QAction* N3;
    QAction* N4;

    // The menu of everything beyond the window's own commands (between Edit and Help):
    // playback from a place, the song's problems and its roll, the recent songs, import
    // and scores.
    QMenu* SongS1;

    // The Song menu's windows and recent songs (TMainformSongMenu.cpp).
    QAction* ProblemsB1 = nullptr;
    QMenu* RecentSongsN1 = nullptr;
    QAction* ClearRecentC1 = nullptr;
    // Melodies in and out, at the end of the Song menu (TMainformSongMenu.cpp).
    QAction* N7 = nullptr;
    QAction* ImportMIDII1 = nullptr;
    QAction* TransposeO1 = nullptr;
    QAction* ExporttoMusicXMLM1 = nullptr;
    QAction* ExporttoABCE1 = nullptr;
    FileDialog MidiDialog1;  // the open dialog of Import MIDI

    // The event handlers.
    void NewClick();
    void NewN1Click();
    void OpenClick();
    void LoadL1Click();
    void SaveClick();
    void SaveS1Click();
    void SaveAsClick();
    void SaveAsA1Click();
    void Ex2SMFClick();
    void SaveMIDIM1Click();
    void Ex2PDBClick();
    void ExporttoPDB1Click();
    void ExitClick();
    void ExitX1Click();
    void PlayClick();           // TMainformPlayback.cpp
    void StopClick();           // TMainformPlayback.cpp
    void MediaPlayer1Notify();  // TMainformPlayback.cpp
    void FormCloseQuery(QObject* sender, bool& canClose);
    void FormShow();
    void TrackNameChange();
    void EditE1Click();
    void UndoU1Click();
    void CutC1Click();
    void CopyC1Click();
    void PasteP1Click();
    void HelpH1Click();
    void AboutA1Click();
    void ImportMIDII1Click();
    void TransposeO1Click();
    void ExporttoMusicXMLM1Click();
    void ExporttoABCE1Click();

    // Document commands.
    SaveAnswer AskSaveChanges();
    void ClearSong();
    void OpenSong();
    void OpenSongFile(const std::string& path);
    void SaveSong();
    void SaveSongAs();
    void ExitProgram();
    void OpenDroppedFile(const std::string& path);
    // Import MIDI: the save question, the open dialog, then the file's song placed as a
    // new song that is not saved yet.
    void ImportMidiSong();
    void ImportMidiFile(const std::string& path);

    // Transpose (TMainformTranspose.cpp): the selection of Memo1, or the whole song, by
    // the semitones the dialog gives, as one change that one Undo takes back.
    void TransposeSong();

    // Export commands (TMainformExport.cpp).
    void ExportSmf();
    void ExportPdb();
    void WriteSmfFile(const Song& song, const std::string& path);
    void ExportMusicXml();
    void ExportAbc();

    // Errors in place, the Problems window and the recent songs (TMainformSongMenu.cpp).
    // The song in the editors as the checks see it, kept current while the user types.
    const SongModel& songModel() const { return *m_songModel; }
    ProblemMarks& problemMarks() { return *m_problemMarks; }
    ProblemsWindow* problemsWindow();
    RecentSongs& recentSongs() { return *m_recentSongs; }
    void ProblemsB1Click();
    // Open from the Recent songs menu: the save question, then the song.
    void OpenRecentSong(const std::string& path);
    // Moves the focus and the caret to a problem, selecting a bad token.
    void GoToProblem(const SongProblem& problem);
    // After the data-error box: the caret selects the first bad token of song.
    void SelectFirstBadToken(const Song& song);

    // SongWindow: what the song file reader and writer reach.
    MultiLineEditor& trackName() override { return *TrackName; }
    SingleLineEditor& tone() override { return *Tone; }
    SingleLineEditor& tempo() override { return *Tempo; }
    MultiLineEditor& memo1() override { return *Memo1; }
    MessageBoxes& messages() override { return m_dialogs; }
    void focusPlay() override;
    void setSongFile(const std::string& path) override;

    // Start-up: the program's arguments after its name (the first names a song to
    // open when the window is first shown), and the About dialog.
    void setArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
    void setAbout(TAbout* about) { m_about = about; }
    TAbout* about();
    // How Exit ends the process (std::exit unless a test replaces it).
    void setExitFunction(std::function<void(int)> exitProcess) {
        m_exitProcess = std::move(exitProcess);
    }
    FileDropFilter& dropFilter() { return *m_dropFilter; }

    // Playback from a place, the follow highlight, the practice tempo, audition and the
    // piano roll, at the top of SongS1 (TMainformPlayFrom.cpp, PlaybackTools.cpp).
    void PlayFromCaret();
    void PlaySelection();
    PlaybackTools& playbackTools() { return *m_playbackTools; }
    // Where Play sends the song (MidiOutputMenu.cpp), below the practice items.
    MidiOutputMenu& midiOutputMenu() { return *m_midiOutputMenu; }

    // Read access for tests.
    const std::string& songFileName() const { return SongFileName; }
    std::int32_t playCountForTest() const { return playCount; }
    int stopRequestedForTest() const { return stopRequested; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Whether any of the four song editors has its modified flag set.
    bool songModified() const;
    // Places a song read whole into the editors, as a successful read leaves them.
    void placeSong(MemorySongWindow& read);
    // Hands the song to the player for Play (TMainformPlayback.cpp); false, after its
    // box, when it cannot be played. The player then holds nothing.
    bool loadForPlay(const Song& song);

    void buildControls();
    void buildMenu();
    void wire();
    // The song editor that has the keyboard focus: Memo1 first, then TrackName.
    MemoEditor* focusedSongEditor() const;
    void editShortcut(QAction* item, void (TMainform::*handler)());
    void buildSongMenuItems();  // TMainformSongMenu.cpp
    void wireSongMenu();        // TMainformSongMenu.cpp
    void fillRecentSongs();     // TMainformSongMenu.cpp
    // TMainformPlayFrom.cpp.
    void buildPlaybackMenu();
    void wirePlayback();
    void playPassage(bool selection);
    // The score exports: built, then written beside the song file.
    void exportScore(std::expected<std::string, ScoreFailure> (*build)(const Song&),
                     std::string (*exportPath)(std::string_view));

    Dialogs& m_dialogs;
    std::vector<std::string> m_arguments;
    std::function<void(int)> m_exitProcess;
    TAbout* m_about = nullptr;
    std::unique_ptr<TAbout> m_ownAbout;
    MenuKeyFilter* m_menuKeys = nullptr;
    FileDropFilter* m_dropFilter = nullptr;
    bool m_shown = false;
    SongModel* m_songModel = nullptr;
    ProblemMarks* m_problemMarks = nullptr;
    EventColours* m_eventColours = nullptr;
    ProblemsWindow* m_problemsWindow = nullptr;
    RecentSongs* m_recentSongs = nullptr;
    PlaybackTools* m_playbackTools = nullptr;    // a child of the window
    MidiOutputMenu* m_midiOutputMenu = nullptr;  // a child of the window

    std::string SongFileName;    // the current song file; empty when never saved or opened
    std::int32_t playCount = 0;  // playbacks finished since the last Play
    int stopRequested = 0;       // 1 once Stop was pressed in the current series
};

}  // namespace lyrane
