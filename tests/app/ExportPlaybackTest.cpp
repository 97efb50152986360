// Export to SMF, Export to PDB, Play, Stop and the player's notification, on the main
// window with scripted boxes: first with a recording player whose notifications the
// test fires, then with the real FluidSynth player on the silent output.
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/TMainform.h"
#include "platform/QtMediaPlayer.h"
#include "platform/QtTestMain.h"
#include "platform/ScriptedDialogs.h"
#include "song/AtomicFile.h"
#include "song/Messages.h"
#include "song/PdbImage.h"
#include "song/SmfImage.h"
#include "support/FailingFileOps.h"
#include "support/Files.h"
#include "support/RecordingPlayer.h"
#include "support/SongText.h"

using namespace lyrane;

namespace {

using Box = ScriptedDialogs::Box;

using test::ReadBytes;
using test::RecordingPlayer;
using test::WriteBytes;

// The image builders give Bytes while ReadBytes gives a std::string. Converting here lets QCOMPARE
// take both sides as one type, with NUL bytes kept.
std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

using test::Joined;

// The tests compare whole boxes, so a wrong caption, icon or set of buttons fails them just as a
// wrong text does.
Box Info(std::string_view text) {
    return {std::string(text), MessageCaption::Lyrane, MessageIcon::Information,
            MessageButtons::Ok};
}
// Differs from Info in two fields, the missing caption and the warning icon. A test that expects
// the wrong helper fails even when the text is right.
Box Warn(std::string_view text) {
    return {std::string(text), MessageCaption::None, MessageIcon::Warning, MessageButtons::Ok};
}
// The path goes into the text exactly as given. A song file named without a folder therefore
// expects a box without one, as in PathBox("ab.mid").
Box PathBox(const std::string& path) {
    return Info(path + std::string(msg::kWillSaveAs));
}

// The files in a folder.
std::vector<std::string> Listing(const QString& dir) {
    // Names only, without descending into subfolders. The iterator's order is unspecified, so
    // callers compare the list itself only when at most one name is expected, and otherwise its
    // size. A folder that does not exist throws.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.toStdString()))
        names.push_back(entry.path().filename().string());
    return names;
}

// One main window with scripted boxes and a player.
struct Window {
    // The player belongs to the caller and has to outlive the window, so tests declare it first.
    // The exit function is replaced by one that does nothing, so that an exit requested through it
    // does not end the test process.
    explicit Window(MediaPlayer& player) : form(std::make_unique<TMainform>(dialogs, player)) {
        form->setExitFunction([](int) {});
        Application::instance()->setExceptionBoxes(&dialogs);
        form->show();
    }
    // The application object outlives this window. The pointer to dialogs is taken back here,
    // before the members are destroyed, or it would dangle until the next window sets its own.
    ~Window() { Application::instance()->setExceptionBoxes(nullptr); }

    // Fills the editors but leaves the song file name, RepTimes and the play counters as they
    // were. It also empties the record of boxes, so call it before the clicks whose boxes are to
    // be checked.
    void setSong(const std::vector<std::string>& title, const std::string& tone,
                 const std::vector<std::string>& events, const std::string& tempo = "120") {
        form->TrackName->setText(Joined(title));
        form->Tone->setText(tone);
        form->Tempo->setText(tempo);
        form->Memo1->setText(Joined(events));
        dialogs.clearRecord();  // the title warning at ten lines is not ours
    }
    // Reads the editors at the moment of the call. An expected image built from it matches an
    // export only while the editors still hold what was exported.
    Song song() { return SongFromEditors(*form); }
    // A reference to the live record, which grows with later clicks and empties with clearRecord.
    // Copy it to keep a state.
    const std::vector<Box>& boxes() const { return dialogs.boxes(); }

    // Declared before form on purpose: members are built in this order and destroyed in reverse,
    // so the form never outlives the boxes it was given.
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainform> form;
};

const std::vector<std::string> kTitle = {"Tune"};
// A good song with a comment line between its notes, so that the images are also built past a line
// without tokens.
const std::vector<std::string> kEvents = {"c496 d496 e496", "/ a comment", "f4192"};

using test::FailingFileOps;

}  // namespace

// Each test builds its own player and window, so no state passes between them except the process's
// environment and current folder, which a test that changes them has to put back. As the class has
// Q_OBJECT in a .cpp file, the moc include at the end is needed for its meta-object.
class ExportPlaybackTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportsNeedASavedSong();
    void exportSmfWritesBesideTheSongAndLoadsThePlayer();
    void exportPaths_data();
    void exportPaths();
    void shortSongFileNameExportsToTheCurrentFolder();
    void exportPathsThatAreFolders();
    void exportsChangeNoDocumentState();
    void smfTitleLines_data();
    void smfTitleLines();
    void smfToneOutOfRange();
    void pdbToneOutOfRangeIsWritten();
    void smfBadNoteKeepsTheFileAtThePath();
    void unopenablePath_data();
    void unopenablePath();
    void failedWritesAndClosesKeepTheOldFile_data();
    void failedWritesAndClosesKeepTheOldFile();
    void anExportWrittenShowsNoPlayerFailure();
    void pdbEventTextLimit();
    void repeatCounts_data();
    void repeatCounts();
    void repeatChangedDuringPlayback();
    void stopInTheSecondOfThreeThenPlayAgain();
    void stopWhenNothingWasLoaded();
    void tenTitleLinesTouchNothing();
    void aSongThatCannotPlayPlaysNothing_data();
    void aSongThatCannotPlayPlaysNothing();
    void playWritesNoFile();
    void realPlayerRepeatsAndLeavesNoFile();
    void realPlayerStopGivesOneNotification();
    void realPlayerNotifiesInsideANestedLoop();
    void realPlayerPlayDuringASeriesStartsANewOne();
    void realPlayerWithoutSoundfontSaysWhyAndTriesAgain();
    void realPlayerWithoutAudioOutputSaysWhy();
    void realPlayerGoneDuringAPlayback();

private:
    std::unique_ptr<QTemporaryDir> m_dir;  // the song folder
    std::unique_ptr<QTemporaryDir> m_tmp;  // TMPDIR
    // Only joins the strings: neither the file nor a folder within the name is created. Tests use
    // this for paths that must fail, such as missing/tune.lrn.
    std::string path(const std::string& name) const {
        return (m_dir->path() + "/").toStdString() + name;
    }
};

// Qt Test runs this before each test function and again before each data row, so rows never see
// one another's files. TMPDIR is set last: both folders are made in the usual temporary place, and
// only what the test does afterwards goes to m_tmp.
void ExportPlaybackTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid() && m_tmp->isValid());
    qputenv("TMPDIR", m_tmp->path().toUtf8());
}

// Runs after a failed test too, since a failing check merely returns from the test function.
// TMPDIR has to go before the folder it names, or the next init would try to make its folders
// inside a removed one.
void ExportPlaybackTest::cleanup() {
    qunsetenv("TMPDIR");
    m_tmp.reset();
    m_dir.reset();
}

void ExportPlaybackTest::exportsNeedASavedSong() {
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    // No song file has been set in this test, which is what makes the song unsaved. Each button
    // gives its own box, hence two equal entries.
    w.form->Ex2SMF->click();
    w.form->Ex2PDB->click();
    QCOMPARE(w.boxes(), (std::vector<Box>{Info(msg::kSaveFirst), Info(msg::kSaveFirst)}));
    QVERIFY(player.calls.empty());
    QVERIFY(Listing(m_dir->path()).empty());

    // However full the editors: ten title lines, a tone out of range, a bad note and
    // more event text than the handheld takes.
    w.setSong(std::vector<std::string>(10, "t"), "200", std::vector<std::string>(400, "c496 x496"));
    // setSong has emptied the record, so two boxes are expected again and not four. That no other
    // message appears shows that the file name is checked before the title, the tone, the notes
    // and the text size.
    w.form->Ex2SMF->click();
    w.form->Ex2PDB->click();
    QCOMPARE(w.boxes(), (std::vector<Box>{Info(msg::kSaveFirst), Info(msg::kSaveFirst)}));
    QVERIFY(player.calls.empty());
    QVERIFY(Listing(m_dir->path()).empty());
}

void ExportPlaybackTest::exportSmfWritesBesideTheSongAndLoadsThePlayer() {
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    // This only names the song; nothing is written to the path. The folder holds no tune.lrn
    // during the exports.
    w.form->setSongFile(path("tune.lrn"));
    w.form->SaveMIDIM1->trigger();
    QCOMPARE(w.boxes(), std::vector<Box>{PathBox(path("tune.mid"))});
    // An export loads the song but does not start it: a "play" after the "load" would fail here.
    QCOMPARE(player.calls, std::vector<std::string>{"load"});
    const std::string written = ReadBytes(path("tune.mid"));
    QCOMPARE(written, AsText(*BuildSmfImage(w.song())));
    // The player must have been given the same bytes that are in the file, not merely a song that
    // sounds alike.
    QCOMPARE(player.openedBytes, written);

    w.dialogs.clearRecord();
    w.form->ExporttoPDB1->trigger();
    QCOMPARE(w.boxes(), std::vector<Box>{PathBox(path("tune.PDB"))});
    // The database name is made from the file name with its extension and without its folder, so
    // the builder gets tune.lrn.
    QCOMPARE(ReadBytes(path("tune.PDB")), AsText(BuildPdbImage(w.song(), "tune.lrn")));
    QCOMPARE(player.calls.size(), std::size_t{1});  // Export to PDB leaves the player alone
}

void ExportPlaybackTest::exportPaths_data() {
    QTest::addColumn<QString>("songFile");
    QTest::addColumn<QString>("smf");
    QTest::addColumn<QString>("pdb");
    // An extension is replaced whatever it is, and a name without one gets the suffix appended.
    // The expected case matters on a case-sensitive file system: mid in small letters, PDB in
    // capitals.
    QTest::newRow("lrn") << "tune.lrn"
                         << "tune.mid"
                         << "tune.PDB";
    QTest::newRow("txt") << "tune.txt"
                         << "tune.mid"
                         << "tune.PDB";
    QTest::newRow("no extension") << "sub/tune"
                                  << "sub/tune.mid"
                                  << "sub/tune.PDB";
}

void ExportPlaybackTest::exportPaths() {
    QFETCH(QString, songFile);
    QFETCH(QString, smf);
    QFETCH(QString, pdb);
    // The folder has to be there beforehand, because an export does not create it; unopenablePath
    // relies on just that.
    std::filesystem::create_directories(path("sub"));
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->setSongFile(path(songFile.toStdString()));
    w.form->Ex2SMF->click();
    w.form->Ex2PDB->click();
    QCOMPARE(w.boxes(), (std::vector<Box>{PathBox(path(smf.toStdString())),
                                          PathBox(path(pdb.toStdString()))}));
    QVERIFY(std::filesystem::exists(path(smf.toStdString())));
    // The database is named from the song file's name, whatever the PDB path is.
    const std::string name = std::filesystem::path(songFile.toStdString()).filename().string();
    // For sub/tune the expected name is tune, without the folder. For tune.txt it is tune.txt,
    // although the export itself is called tune.PDB.
    QCOMPARE(ReadBytes(path(pdb.toStdString())), AsText(BuildPdbImage(w.song(), name)));
}

void ExportPlaybackTest::shortSongFileNameExportsToTheCurrentFolder() {
    // A song named ab on the command line: a name without an extension is kept whole,
    // the paths are ab.mid and ab.PDB in the current folder, and the database is named
    // from ab.
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process, so it is changed only for the two exports
    // and the reading of their results.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->setSongFile("ab");
    w.form->Ex2SMF->click();
    w.form->Ex2PDB->click();
    // Everything is collected first and compared after the old folder is restored. A failing
    // QCOMPARE returns at once and would otherwise leave the process in a folder that cleanup
    // removes.
    const std::vector<Box> boxes = w.boxes();
    const std::string smf = ReadBytes(path("ab.mid"));
    const std::string pdb = ReadBytes(path("ab.PDB"));
    QDir::setCurrent(before);
    QCOMPARE(boxes, (std::vector<Box>{PathBox("ab.mid"), PathBox("ab.PDB")}));
    QCOMPARE(player.openedBytes, smf);
    QCOMPARE(smf, AsText(*BuildSmfImage(w.song())));
    QCOMPARE(pdb, AsText(BuildPdbImage(w.song(), "ab")));
}

void ExportPlaybackTest::exportPathsThatAreFolders() {
    // A folder where the export goes cannot be replaced by a file.
    std::filesystem::create_directories(path("tune.mid"));
    std::filesystem::create_directories(path("tune.PDB"));
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->setSongFile(path("tune.lrn"));
    w.form->Ex2SMF->click();
    w.form->Ex2PDB->click();
    // The two exports report in opposite order. Export to SMF shows its failure first and the path
    // afterwards, while Export to PDB shows the path first and then the failure.
    QCOMPARE(w.boxes(), (std::vector<Box>{Info(msg::kOpenFailed), PathBox(path("tune.mid")),
                                          PathBox(path("tune.PDB")), Info(msg::kOpenFailed)}));
    QVERIFY(std::filesystem::is_directory(path("tune.mid")));
    QVERIFY(std::filesystem::is_directory(path("tune.PDB")));
    QCOMPARE(player.calls, std::vector<std::string>{"close"});  // a failed export empties it
    // Just the two folders are left, so the failed exports leave no half-written file beside them.
    QCOMPARE(Listing(m_dir->path()).size(), std::size_t{2});
}

void ExportPlaybackTest::exportsChangeNoDocumentState() {
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->setSongFile(path("tune.lrn"));
    // Only one editor is marked as modified, so the test sees a change either way: an export that
    // cleared the flags would show on Memo1, one that set them on TrackName.
    w.form->Memo1->setModified(true);
    const QString caption = w.form->windowTitle();
    w.form->Ex2SMF->click();
    w.form->Ex2PDB->click();
    QCOMPARE(w.form->songFileName(), path("tune.lrn"));
    QCOMPARE(w.form->windowTitle(), caption);
    QVERIFY(w.form->Memo1->modified());
    QVERIFY(!w.form->TrackName->modified());
    QVERIFY(!std::filesystem::exists(path("tune.lrn")));  // the song file is not written
}

void ExportPlaybackTest::smfTitleLines_data() {
    QTest::addColumn<int>("lines");
    // Nine is the last count that passes and ten the first that is refused, so the two rows hold
    // the limit from both sides.
    QTest::newRow("nine") << 9;
    QTest::newRow("ten") << 10;
}

void ExportPlaybackTest::smfTitleLines() {
    QFETCH(int, lines);
    RecordingPlayer player;
    Window w(player);
    w.setSong(std::vector<std::string>(static_cast<std::size_t>(lines), "t"), "0", kEvents);
    w.form->setSongFile(path("tune.lrn"));
    // Makes sure that the editor really shows as many lines as the row says; otherwise the limit
    // would be tested with another count.
    QCOMPARE(w.form->TrackName->lineCount(), lines);
    w.form->Ex2SMF->click();
    if (lines == 9) {
        QCOMPARE(w.boxes(), std::vector<Box>{PathBox(path("tune.mid"))});
        QVERIFY(std::filesystem::exists(path("tune.mid")));
    } else {
        QCOMPARE(w.boxes(), std::vector<Box>{Info(msg::kTitleNineLines)});
        QVERIFY(!std::filesystem::exists(path("tune.mid")));
        // Too many title lines stop the export before it reaches the player. A bad tone or a bad
        // note goes further and leaves a "close" behind, as the next tests expect.
        QVERIFY(player.calls.empty());
        // Export to PDB does not look at the title.
        w.dialogs.clearRecord();
        w.form->Ex2PDB->click();
        QCOMPARE(w.boxes(), std::vector<Box>{PathBox(path("tune.PDB"))});
    }
}

void ExportPlaybackTest::smfToneOutOfRange() {
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "200", kEvents);
    w.form->setSongFile(path("tune.lrn"));
    // The file needs contents of its own: with an absent or empty one, the test could not tell a
    // kept file from one that was truncated.
    WriteBytes(path("tune.mid"), "earlier export");
    w.form->Ex2SMF->click();
    // The path box appears even though nothing was written. It follows the message about the tone
    // and does not mean success.
    QCOMPARE(w.boxes(), (std::vector<Box>{Info(msg::kToneOutOfRange), PathBox(path("tune.mid"))}));
    QCOMPARE(ReadBytes(path("tune.mid")), std::string("earlier export"));
    // The export fails, yet the player is still emptied, so a song loaded earlier cannot be taken
    // for this one.
    QCOMPARE(player.calls, std::vector<std::string>{"close"});
}

void ExportPlaybackTest::pdbToneOutOfRangeIsWritten() {
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "200", kEvents);
    w.form->setSongFile(path("tune.lrn"));
    w.form->Ex2PDB->click();
    QCOMPARE(w.boxes(), std::vector<Box>{PathBox(path("tune.PDB"))});
    const std::string pdb = ReadBytes(path("tune.PDB"));
    // 200 is C8 in hexadecimal, stored as two bytes with the high one first. The length 2 is
    // needed: without it the string would end at its leading NUL and be empty, and an empty string
    // is found in every file.
    QVERIFY(pdb.find(std::string("\x00\xC8", 2)) != std::string::npos);
}

void ExportPlaybackTest::smfBadNoteKeepsTheFileAtThePath() {
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", {"c496 x496"});
    w.form->setSongFile(path("tune.lrn"));
    WriteBytes(path("tune.mid"), "earlier export");
    w.form->Ex2SMF->click();
    // A bad note gives a warning without a caption, unlike the information box for a tone out of
    // range, but the path box follows it in the same way.
    QCOMPARE(w.boxes(), (std::vector<Box>{Warn(msg::kDataError), PathBox(path("tune.mid"))}));
    QCOMPARE(ReadBytes(path("tune.mid")), std::string("earlier export"));
    QCOMPARE(player.calls, std::vector<std::string>{"close"});
    // Nothing left beside it either.
    QCOMPARE(Listing(m_dir->path()), std::vector<std::string>{"tune.mid"});
}

void ExportPlaybackTest::unopenablePath_data() {
    QTest::addColumn<QString>("events");
    QTest::newRow("good song") << "c496";
    // This row expects the same boxes as the good song. With x496 the song also has a bad note, so
    // the absence of a data error shows that the failure to open is reported first and alone.
    QTest::newRow("bad note too") << "x496";
}

void ExportPlaybackTest::unopenablePath() {
    QFETCH(QString, events);
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", {events.toStdString()});
    w.form->setSongFile(path("missing/tune.lrn"));
    w.form->Ex2SMF->click();
    w.form->Ex2PDB->click();
    QCOMPARE(w.boxes(),
             (std::vector<Box>{Info(msg::kOpenFailed), PathBox(path("missing/tune.mid")),
                               PathBox(path("missing/tune.PDB")), Info(msg::kOpenFailed)}));
    QCOMPARE(player.calls, std::vector<std::string>{"close"});
}

void ExportPlaybackTest::failedWritesAndClosesKeepTheOldFile_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("message");
    // The enum travels as an int, a type that QTest columns know without registration. The message
    // is converted with its size because a string view need not end in a NUL.
    QTest::newRow("write") << static_cast<int>(WriteFailure::Write)
                           << QString::fromUtf8(msg::kWriteFailed.data(),
                                                static_cast<int>(msg::kWriteFailed.size()));
    QTest::newRow("close") << static_cast<int>(WriteFailure::Close)
                           << QString::fromUtf8(msg::kCloseFailed.data(),
                                                static_cast<int>(msg::kCloseFailed.size()));
}

void ExportPlaybackTest::failedWritesAndClosesKeepTheOldFile() {
    QFETCH(int, failure);
    QFETCH(QString, message);
    const std::string text = message.toStdString();
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->setSongFile(path("tune.lrn"));
    WriteBytes(path("tune.mid"), "old mid");
    WriteBytes(path("tune.PDB"), "old pdb");
    {
        // The object lives only in this block, around the two clicks, and is gone before the files
        // are read back and compared.
        FailingFileOps failing(static_cast<WriteFailure>(failure));
        w.form->Ex2SMF->click();
        w.form->Ex2PDB->click();
    }
    QCOMPARE(w.boxes(), (std::vector<Box>{Info(text), PathBox(path("tune.mid")),
                                          PathBox(path("tune.PDB")), Info(text)}));
    // The old contents must survive whole. A failure on write or on close comes after the opening,
    // so an export that wrote straight into the target would already have emptied it.
    QCOMPARE(ReadBytes(path("tune.mid")), std::string("old mid"));
    QCOMPARE(ReadBytes(path("tune.PDB")), std::string("old pdb"));
    // Nothing new was written: nothing is loaded, and what was is let go.
    QCOMPARE(player.calls, std::vector<std::string>{"close"});
    // Two names, the old exports themselves: whatever a failed export wrote on its way has been
    // removed.
    QCOMPARE(Listing(m_dir->path()).size(), std::size_t{2});
}

void ExportPlaybackTest::anExportWrittenShowsNoPlayerFailure() {
    // The file is written: the export succeeded, whatever the player can do with it.
    RecordingPlayer player;
    // The same refusal gives a warning box when it happens on Play, as
    // aSongThatCannotPlayPlaysNothing checks. After an export only the path box may appear.
    player.failOpen = true;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->setSongFile(path("tune.lrn"));
    w.form->Ex2SMF->click();
    QCOMPARE(w.boxes(), std::vector<Box>{PathBox(path("tune.mid"))});
    QCOMPARE(ReadBytes(path("tune.mid")), AsText(*BuildSmfImage(w.song())));
    QVERIFY(!player.loaded);
}

void ExportPlaybackTest::pdbEventTextLimit() {
    RecordingPlayer player;
    Window w(player);
    w.form->setSongFile(path("tune.lrn"));
    // Every line and its LF, the last LF the closing NUL: 3088 bytes exactly, then one more.
    std::vector<std::string> events(3088 / 16, std::string(15, 'c'));
    // 3088 / 16 gives 193 lines, and 15 letters with their line end take 16 bytes, so 193 * 16 is
    // 3088 again with nothing left over.
    w.setSong(kTitle, "0", events);
    // Checks the fixture against the program's own limit. If the limit changes, this line fails,
    // and not the export below for a reason hard to see.
    QCOMPARE(PdbEventTextSize(w.song()), kPdbMaxEventText);
    w.form->Ex2PDB->click();
    QCOMPARE(w.boxes(), std::vector<Box>{PathBox(path("tune.PDB"))});

    w.dialogs.clearRecord();
    // The first export wrote this file. It has to go, or the check at the end would find it and
    // say nothing about the second export.
    std::filesystem::remove(path("tune.PDB"));
    // One more letter makes 3089 bytes, the smallest text that is refused.
    events.back() += "c";
    w.setSong(kTitle, "0", events);
    w.form->Ex2PDB->click();
    // The warning stands alone: a text that is too long is refused before the path is shown,
    // unlike a failure to open or write.
    QCOMPARE(w.boxes(), std::vector<Box>{Warn(msg::kTooManySteps)});
    QVERIFY(!std::filesystem::exists(path("tune.PDB")));
}

void ExportPlaybackTest::repeatCounts_data() {
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<int>("playbacks");
    // An empty field, 0 and a negative number all count as one playback, so Play never does
    // nothing because of this field.
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("0") << "0" << 1;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("-5") << "-5" << 1;
    QTest::newRow("3") << "3" << 3;
}

void ExportPlaybackTest::repeatCounts() {
    QFETCH(QString, repeat);
    QFETCH(int, playbacks);
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->RepTimes->setText(repeat.toStdString());
    w.form->Play->click();
    QCOMPARE(player.calls, (std::vector<std::string>{"load", "play"}));
    // Each notification stands for the end of one playback. The last one is counted as well,
    // though it starts no other.
    for (int n = 1; n <= playbacks; ++n) {
        player.notify();
        QCOMPARE(w.form->playCountForTest(), n);
    }
    QCOMPARE(player.count("play"), playbacks);
    // The first playback starts from a fresh load and needs no rewind. Three playbacks give load,
    // play, rewind, play, rewind, play: three plays and two rewinds.
    QCOMPARE(player.count("rewind"), playbacks - 1);
    // Each repeat rewinds, then plays.
    for (std::size_t i = 2; i < player.calls.size(); i += 2) {
        QCOMPARE(player.calls[i], std::string("rewind"));
        QCOMPARE(player.calls[i + 1], std::string("play"));
    }
    QVERIFY(w.boxes().empty());
}

void ExportPlaybackTest::repeatChangedDuringPlayback() {
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->RepTimes->setText("2");
    w.form->Play->click();
    // The field is read at each notification and not once at Play. Had the 2 been kept, the series
    // would have ended after the second playback.
    w.form->RepTimes->setText("4");  // during the first playback
    for (int n = 0; n < 4; ++n) player.notify();
    QCOMPARE(player.count("play"), 4);
    QCOMPARE(w.form->playCountForTest(), 4);
}

void ExportPlaybackTest::stopInTheSecondOfThreeThenPlayAgain() {
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->RepTimes->setText("3");
    w.form->Play->click();
    player.notify();  // the first playback ends; the second starts
    QCOMPARE(player.count("play"), 2);
    w.form->Stop->click();
    QCOMPARE(player.calls.back(), std::string("stop"));
    // Stop records the request apart from the call to the player. The notification that follows
    // looks the same as that of a playback that ended by itself, and the request is what keeps it
    // from starting the third.
    QCOMPARE(w.form->stopRequestedForTest(), 1);
    player.notify();  // the stopped playback's notification
    // The stopped playback is counted too, so the count goes from 1 to 2, while the number of
    // plays stays at 2.
    QCOMPARE(w.form->playCountForTest(), 2);
    QCOMPARE(player.count("play"), 2);
    QCOMPARE(player.calls.back(), std::string("stop"));

    // Play clears both counters: a full new series.
    player.calls.clear();
    w.form->Play->click();
    // Without this reset the old count of 2 would leave only one playback of the new series, and
    // the old stop request would end it at the first notification.
    QCOMPARE(w.form->playCountForTest(), 0);
    QCOMPARE(w.form->stopRequestedForTest(), 0);
    for (int n = 0; n < 3; ++n) player.notify();
    QCOMPARE(player.count("play"), 3);
    QCOMPARE(w.form->playCountForTest(), 3);
    QVERIFY(w.boxes().empty());
}

void ExportPlaybackTest::stopWhenNothingWasLoaded() {
    RecordingPlayer player;
    Window w(player);
    w.form->Stop->click();
    QVERIFY(w.boxes().empty());  // nothing to stop, nothing to say
    // The request is noted even with nothing loaded. It does no harm to a later series, because a
    // Play that goes ahead clears it.
    QCOMPARE(w.form->stopRequestedForTest(), 1);
}

void ExportPlaybackTest::tenTitleLinesTouchNothing() {
    RecordingPlayer player;
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->RepTimes->setText("3");
    w.form->Play->click();
    // This and the Stop below bring both counters to 1, values that a reset would visibly change.
    player.notify();
    w.form->Stop->click();
    player.calls.clear();
    QVERIFY(w.boxes().empty());

    w.setSong(std::vector<std::string>(10, "t"), "0", kEvents);
    w.form->Play->click();
    QCOMPARE(w.boxes(), std::vector<Box>{Info(msg::kTitleNineLines)});
    QVERIFY(player.calls.empty());
    // Both counters keep their values from before, so the title is checked before Play clears
    // them. A song refused for its notes or its tone does get its count cleared, as the next test
    // shows.
    QCOMPARE(w.form->playCountForTest(), 1);
    QCOMPARE(w.form->stopRequestedForTest(), 1);
    QVERIFY(Listing(m_tmp->path()).empty());
}

void ExportPlaybackTest::aSongThatCannotPlayPlaysNothing_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("earlierPlay");  // a song was played before
    // Three failures, each with and without an earlier song, make six rows. The test compares
    // these same strings to choose its song and its expected box, so a text changed here must be
    // changed there too.
    for (const char* failure : {"bad note", "tone 200", "the player cannot take it"}) {
        QTest::addRow("%s, first Play", failure) << failure << false;
        QTest::addRow("%s, after an earlier Play", failure) << failure << true;
    }
}

void ExportPlaybackTest::aSongThatCannotPlayPlaysNothing() {
    // Its box says why, and nothing plays: not the earlier song, and no exception box of
    // the player's. Stop then has nothing to stop.
    QFETCH(QString, failure);
    QFETCH(bool, earlierPlay);
    RecordingPlayer player;
    Window w(player);
    w.form->RepTimes->setText("3");
    if (earlierPlay) {
        w.setSong(kTitle, "0", kEvents);
        w.form->Play->click();
        // Leaves the earlier series in its second playback with a count of 1. The zero expected
        // further down therefore comes from the failed Play and not from a fresh window.
        player.notify();
        player.calls.clear();
    }
    w.setSong(kTitle, failure == "tone 200" ? "200" : "0",
              failure == "bad note" ? std::vector<std::string>{"c496 x496"} : kEvents);
    // Set only now, so that the earlier Play could still load its song.
    player.failOpen = failure == "the player cannot take it";
    w.form->Play->click();
    const Box expected = failure == "tone 200" ? Info(msg::kToneOutOfRange)
                         : failure == "bad note"
                             ? Warn(msg::kDataError)
                             : Box{std::string(msg::kCannotOpenMedia), MessageCaption::None,
                                   MessageIcon::Warning, MessageButtons::Ok, "cannot load"};
    QCOMPARE(w.boxes(), std::vector<Box>{expected});
    QCOMPARE(player.count("play"), 0);
    // The earlier song has been let go as well; otherwise Play could sound a song that is no
    // longer in the editors.
    QVERIFY(!player.loaded);
    QCOMPARE(w.form->playCountForTest(), 0);
    w.form->Stop->click();
    // Still the one box from Play: Stop adds none of its own when the player is empty.
    QCOMPARE(w.boxes().size(), std::size_t(1));
    QVERIFY(Listing(m_tmp->path()).empty());
}

void ExportPlaybackTest::playWritesNoFile() {
    // The song goes to the player from memory: a temporary folder that cannot be
    // written keeps nothing from playing, and none is ever written to.
    RecordingPlayer player;
    // Names a folder that does not exist, so a temporary file could not be made there.
    qputenv("TMPDIR", (m_tmp->path() + "/missing").toUtf8());
    Window w(player);
    w.setSong(kTitle, "0", kEvents);
    w.form->Play->click();
    QCOMPARE(player.calls, (std::vector<std::string>{"load", "play"}));
    QCOMPARE(player.openedBytes, AsText(*BuildSmfImage(w.song())));
    QVERIFY(w.boxes().empty());
    qputenv("TMPDIR", m_tmp->path().toUtf8());
    // Played once more with a folder that can be written, as an empty listing says something only
    // where a file could have appeared.
    w.form->Play->click();
    QVERIFY(Listing(m_tmp->path()).empty());
}

// --- the real player, silent output

namespace {

// Starts a new synthesizer at each call, so every player has its own. With silent output nothing
// can be heard, and the tests go by the number of notes sent and by the play count.
SynthesizerStart Silent() {
    return StartSynthesizer({.soundfont = {}, .output = AudioOutput::Silent});
}

// Four quarters at 480 beats a minute: half a second.
const std::vector<std::string> kShort = {"c496 d496 e496 f496"};

}  // namespace

void ExportPlaybackTest::realPlayerRepeatsAndLeavesNoFile() {
    QtMediaPlayer player(Silent());
    Window w(player);
    w.setSong(kTitle, "0", kShort, "480");
    w.form->RepTimes->setText("2");
    w.form->Play->click();
    QVERIFY(Listing(m_tmp->path()).empty());  // deleted right after play
    // The macro runs the event loop while it waits, which the player's notifications need to
    // arrive. The 20 seconds are a limit for slow machines, not the expected time.
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 2, 20000);
    // A playback lasts half a second, so a third one started by mistake would have ended and been
    // counted within this wait.
    QTest::qWait(800);  // nothing more comes
    QCOMPARE(w.form->playCountForTest(), 2);
    // Four notes in each of two playbacks: the repeat played the song from its beginning and in
    // full.
    QCOMPARE(player.fluidPlayer().noteOnsSent(), 8u);
    QVERIFY(w.boxes().empty());
}

void ExportPlaybackTest::realPlayerStopGivesOneNotification() {
    QtMediaPlayer player(Silent());
    Window w(player);
    // At 60 beats a minute a quarter lasts a second and the song six, which leaves ample time for
    // Stop to fall within the first playback.
    w.setSong(kTitle, "0", {"c496 d496 e496 f496 g496 a496"}, "60");
    w.form->RepTimes->setText("5");
    w.form->Play->click();
    // Waits for a first note, so that Stop meets a playback that is really running and not one
    // still starting.
    QTRY_VERIFY_WITH_TIMEOUT(player.fluidPlayer().noteOnsSent() >= 1, 20000);
    w.form->Stop->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 1, 20000);
    QTest::qWait(500);
    // One playback counted out of the five asked for: stopping gives a single notification, and no
    // repeat follows it.
    QCOMPARE(w.form->playCountForTest(), 1);
    QVERIFY(w.boxes().empty());
}

void ExportPlaybackTest::realPlayerNotifiesInsideANestedLoop() {
    QtMediaPlayer player(Silent());
    Window w(player);
    w.setSong(kTitle, "0", kShort, "480");
    w.form->RepTimes->setText("2");
    w.form->Play->click();
    // A nested loop, as a message box or the About dialog runs one.
    QEventLoop nested;
    QTimer poll;
    // With nested as the context object, the connection ends with the loop. The count can only
    // reach 2 here if the notifications are delivered by this inner loop.
    connect(&poll, &QTimer::timeout, &nested, [&] {
        if (w.form->playCountForTest() == 2) nested.quit();
    });
    poll.start(10);
    // Ends the loop if the count never gets to 2, so that the comparison below fails instead of
    // the test hanging.
    QTimer::singleShot(20000, &nested, &QEventLoop::quit);
    nested.exec();
    QCOMPARE(w.form->playCountForTest(), 2);
}

void ExportPlaybackTest::realPlayerPlayDuringASeriesStartsANewOne() {
    QtMediaPlayer player(Silent());
    Window w(player);
    w.setSong(kTitle, "0", {"c496 d496 e496 f496 g496 a496"}, "60");
    w.form->RepTimes->setText("3");
    w.form->Play->click();
    QTRY_VERIFY_WITH_TIMEOUT(player.fluidPlayer().noteOnsSent() >= 1, 20000);
    // The load of the second Play ends the long song; its playback is not counted.
    w.setSong(kTitle, "0", kShort, "480");
    w.form->RepTimes->setText("2");
    w.form->Play->click();
    // Checked before the event loop runs again, so no notification of the new series can have been
    // counted yet.
    QCOMPARE(w.form->playCountForTest(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 2, 20000);
    QTest::qWait(800);
    QCOMPARE(w.form->playCountForTest(), 2);
    // The second song sends 4 notes in each of 2 playbacks, 8 in all. The rest belongs to the
    // first song: at least the one waited for, and fewer than its six, since it was cut short.
    const auto firstSong = player.fluidPlayer().noteOnsSent() - 8;
    QVERIFY(firstSong >= 1 && firstSong < 6);
    QVERIFY(w.boxes().empty());
}

void ExportPlaybackTest::realPlayerWithoutSoundfontSaysWhyAndTriesAgain() {
    // The box's details name the soundfont and the reason; no exception box follows.
    // Once the soundfont is there, the next Play starts a synthesizer and plays.
    std::string soundfont = "/nonexistent/none.sf2";
    // Captures the path by reference, so a restart uses what soundfont holds at that moment. The
    // string is declared before the player and so outlives the lambda the player keeps.
    auto start = [&soundfont] {
        return StartSynthesizer({.soundfont = soundfont, .output = AudioOutput::Silent});
    };
    QtMediaPlayer player(start(), {.restart = start});
    Window w(player);
    w.setSong(kTitle, "0", kShort, "480");
    w.form->Play->click();
    QCOMPARE(w.boxes().size(), std::size_t(1));
    // A reference into the record, used up before the next Play: a box added later could move the
    // entries.
    const Box& box = w.boxes()[0];
    QCOMPARE(box.text, std::string(msg::kCannotOpenMedia));
    QVERIFY(box.icon == MessageIcon::Warning && box.caption == MessageCaption::None);
    QVERIFY2(box.details.find("/nonexistent/none.sf2") != std::string::npos, box.details.c_str());
    QVERIFY2(box.details.find("no such file") != std::string::npos, box.details.c_str());

    // The rest of the test needs a soundfont installed on the machine, and fails here without one.
    const auto found = FindSoundfont();
    QVERIFY(found.has_value());
    soundfont = *found;
    w.form->Play->click();
    // The count is unchanged, so the second Play showed no box.
    QCOMPARE(w.boxes().size(), std::size_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 1, 20000);
    // Only the four notes of the second Play: the failed one sent none.
    QCOMPARE(player.fluidPlayer().noteOnsSent(), 4u);
    QVERIFY(Listing(m_tmp->path()).empty());
}

void ExportPlaybackTest::realPlayerWithoutAudioOutputSaysWhy() {
    // The window plays nothing that nobody hears: without an audio output its box says
    // which outputs were tried and why they failed.
    if (std::filesystem::exists("/dev/snd")) QSKIP("this machine has a sound card");
    // Kept because the variable is removed for this test. The environment is shared by the whole
    // process, and the tests after this one need the old value.
    const QByteArray audio = qgetenv("LYRANE_AUDIO");
    qunsetenv("LYRANE_AUDIO");
    // Points to a socket that does not exist, so the connection fails even where a sound server is
    // running.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse-socket");
    {
        QtMediaPlayer player(StartSynthesizer(),
                             {.restart = [] { return StartSynthesizer(); }, .requireSound = true});
        Window w(player);
        w.setSong(kTitle, "0", kShort, "480");
        w.form->Play->click();
        w.form->Play->click();  // tried again, and said again
        // Restored before the first comparison, since a failing one returns from the function and
        // would skip the line at its end.
        qputenv("LYRANE_AUDIO", audio);
        qunsetenv("PULSE_SERVER");
        // One box for each Play: the first failure is not remembered in place of a new try.
        QCOMPARE(w.boxes().size(), std::size_t(2));
        for (const Box& box : w.boxes()) {
            QCOMPARE(box.text, std::string(msg::kCannotOpenMedia));
            QVERIFY2(box.details.find("pulseaudio") != std::string::npos &&
                         box.details.find("unix:/nonexistent/pulse-socket") != std::string::npos,
                     box.details.c_str());
        }
        QCOMPARE(w.form->playCountForTest(), 0);
    }
    qputenv("LYRANE_AUDIO", audio);
}

void ExportPlaybackTest::realPlayerGoneDuringAPlayback() {
    // The window and its player closed while a series plays, at different moments of
    // a playback: the audio thread is left with nothing to call, and a notification
    // already posted is dropped with the player.
    for (int wait : {0, 30, 130, 260}) {
        // Both are held by pointers so that the test can destroy them at a chosen moment and in a
        // chosen order.
        auto player = std::make_unique<QtMediaPlayer>(Silent());
        auto w = std::make_unique<Window>(*player);
        w->setSong(kTitle, "0", {"c496 d496"}, "480");  // a quarter of a second
        // A hundred playbacks of a quarter of a second take some 25 seconds, so the series is
        // still going at the end of every wait.
        w->form->RepTimes->setText("100");
        w->form->Play->click();
        QTRY_VERIFY_WITH_TIMEOUT(player->fluidPlayer().noteOnsSent() >= 1, 20000);
        // Counted from the first note: 0 and 30 ms fall in the first quarter, 130 ms just into the
        // second, and 260 ms about where one playback ends and the next begins.
        QTest::qWait(wait);
        // The window goes first because its form was given the player by reference.
        w.reset();
        player.reset();
        // Runs the event loop with both gone, so that a call still on its way to them would show
        // up here and not in a later test.
        QTest::qWait(20);
    }
    QVERIFY(Listing(m_tmp->path()).empty());
}

LYRANE_QTEST_MAIN(ExportPlaybackTest)
#include "ExportPlaybackTest.moc"
