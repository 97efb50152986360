/*
 * Builds the main window and routes its buttons, menu items, keys, dropped files and player
 * notices to the song commands. The constructor makes the controls, then the menu, and only then
 * connects them, as wire() uses the pointers the two builders set. A button and its menu item end
 * in the same command. The first showing centres the window, opens the song named at startup and
 * only then lets dropped files in. Closing the window, like New and Open, first asks about unsaved
 * changes, and Cancel stops it.
 */
#include "app/TMainform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>

#include "app/AppResources.h"
#include "app/RecentSongs.h"
#include "app/TAbout.h"
#include "app/WindowLimits.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/WindowFilters.h"
#include "song/Messages.h"

namespace lyrane {

namespace {

// The client area below the menu bar: the window's outer 407 x 421 pixels less a
// classic frame, caption and menu bar.
constexpr int kClientWidth = 399;
// The controls reach down to y 369 and right to x 393, which leaves 6 pixels at both edges. The
// menu bar's height is not included; the constructor adds it.
constexpr int kClientHeight = 375;

constexpr const char* kWindowFace = "ＭＳ Ｐゴシック";

// Sets the text colour for the active, inactive and disabled states alike, so the editors stay
// black on any desktop theme. The rest of the palette is kept.
void SetBlackText(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, Qt::black);
    w->setPalette(p);
}

}  // namespace

// The player is held by reference and must live at least as long as the window, whose destructor
// still calls it. The process exit is kept as a function object, so it can be replaced without
// touching the code that calls it.
TMainform::TMainform(Dialogs& dialogs, MediaPlayer& player, QWidget* parent)
    : QMainWindow(parent),
      MediaPlayer1(player),
      SaveDialog1(FileDialog::Kind::Save, "lyrane(*.lrn)|*.lrn", "*.lrn"),
      OpenDialog1(FileDialog::Kind::Open, "lyrane(*lrn)|*.lrn", "*.lrn"),
      MidiDialog1(FileDialog::Kind::Open, "MIDI(*.mid)|*.mid *.MID *.midi", "*.mid"),
      m_dialogs(dialogs),
      m_exitProcess([](int status) { std::exit(status); }) {
    setObjectName(QStringLiteral("Mainform"));
    setWindowTitle(QStringLiteral("Lyrane Win"));
    setWindowIcon(AppIcon());
    setFont(ClassicFont(kWindowFace, 12));
    buildControls();
    buildMenu();
    wire();
    // Needs the finished menu, whose height differs with the application font.
    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
    // Applies the new size to the menu bar and the client area now; otherwise the layout would
    // wait for the first showing.
    layout()->activate();
    SongFileName.clear();
}

TMainform::~TMainform() {
    // The player may outlive the window: no notification may reach a window that is gone.
    MediaPlayer1.setNotify(nullptr);
}

// The controls are children of the client widget, so their places count from below the menu bar,
// and Qt deletes them with the window. The object names match the member names and give each
// control a stable name to be found by.
void TMainform::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    // No layout: the controls stay where they are when the window is resized, and a
    // smaller window simply hides part of them.
    client->setMinimumSize(0, 0);
    setCentralWidget(client);

    Label1 = MakeLabel(client, "Label1", QStringLiteral("Track Name"), {9, 0, 62, 12});

    TrackName = new MemoEditor(client);
    TrackName->setObjectName(QStringLiteral("TrackName"));
    TrackName->setGeometry(8, 16, 137, 125);
    TrackName->setFont(ClassicFont("Arial", 13));
    TrackName->setCharLimit(180);
    TrackName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TrackName->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetBlackText(TrackName);

    Memo1 = new MemoEditor(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(153, 0, 240, 369);
    Memo1->setFont(ClassicFont("Courier New", 12));
    // Always shown, so the width left for the text does not change when a song grows past one
    // page. A bar that came and went would wrap the lines anew, and the song is read by its
    // displayed lines.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setCharLimit(kMemo1Chars);
    SetBlackText(Memo1);

    New = MakeButton(client, "New", QStringLiteral("New"), {8, 152, 57, 25});
    Open = MakeButton(client, "Open", QStringLiteral("Open"), {8, 184, 57, 25});
    Save = MakeButton(client, "Save", QStringLiteral("Save"), {8, 216, 57, 25});
    SaveAs = MakeButton(client, "SaveAs", QStringLiteral("SaveAs"), {8, 248, 57, 25});
    Ex2SMF = MakeButton(client, "Ex2SMF", QStringLiteral("Ex2SMF"), {8, 279, 57, 26});
    Ex2PDB = MakeButton(client, "Ex2PDB", QStringLiteral("Ex2PDB"), {8, 311, 57, 26});
    Exit = MakeButton(client, "Exit", QStringLiteral("Exit"), {8, 344, 57, 25});

    // The limit is on length, not on value: 128 to 999 can still be typed into Tone, so its range
    // has to be tested apart from this.
    auto lineEditor = [client](const char* name, QRect rect) {
        auto* e = new LineEditor(client);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(rect);
        e->setFont(ClassicFont("Courier New", 13));
        e->setCharLimit(3);
        SetBlackText(e);
        return e;
    };
    Label2 = MakeLabel(client, "Label2", QStringLiteral("ToneNo."), {73, 160, 41, 12});
    Tone = lineEditor("Tone", {112, 156, 33, 24});
    Label3 = MakeLabel(client, "Label3", QStringLiteral("Tempo "), {73, 192, 38, 12});
    Tempo = lineEditor("Tempo", {112, 188, 33, 24});
    Repeat = MakeLabel(client, "Repeat", QStringLiteral("Repeat"), {73, 244, 36, 12});
    RepTimes = lineEditor("RepTimes", {112, 240, 33, 24});

    Stop = MakeButton(client, "Stop", QStringLiteral("Stop"), {72, 280, 73, 25});
    Play = MakeButton(client, "Play", QStringLiteral("Play"), {72, 312, 73, 57});

    // The tab order; MediaPlayer1 (7) is never visible and takes no focus.
    const QList<QWidget*> order = {Memo1, TrackName, Open, Play,   Save,     Tone,   Tempo,
                                   Exit,  Stop,      New,  SaveAs, RepTimes, Ex2PDB, Ex2SMF};
    // Each call puts one control right after the one before it, so the chain has to be built from
    // front to back. The 14 entries make 13 links.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// The menus are made in the order they stand in the bar. Items and separators get object names
// here, as the controls do in buildControls.
void TMainform::buildMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Set explicitly, because the menu bar would otherwise inherit the classic face the
    // constructor gave the window.
    MainMenu1->setFont(QApplication::font());
    // Keeps the bar inside the window even on a desktop with a global menu; the window's height is
    // reckoned with it.
    MainMenu1->setNativeMenuBar(false);
    setMenuBar(MainMenu1);

    auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    auto separator = [](QMenu* menu, const char* name) {
        QAction* a = menu->addSeparator();
        a->setObjectName(QLatin1String(name));
        return a;
    };

    FileF1 = MainMenu1->addMenu(QStringLiteral("File(&F)"));
    FileF1->setObjectName(QStringLiteral("FileF1"));
    NewN1 = item(FileF1, "NewN1", QStringLiteral("New(&N)"));
    LoadL1 = item(FileF1, "LoadL1", QStringLiteral("Open(&O)"));
    N2 = separator(FileF1, "N2");
    SaveS1 = item(FileF1, "SaveS1", QStringLiteral("Save(&S)"));
    SaveS1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Unlike the edit keys below, this is a real Qt shortcut and works from any control of the
    // window.
    SaveS1->setShortcutContext(Qt::WindowShortcut);
    SaveAsA1 = item(FileF1, "SaveAsA1", QStringLiteral("Save As(&A)"));
    N3 = separator(FileF1, "N3");
    SaveMIDIM1 = item(FileF1, "SaveMIDIM1", QStringLiteral("Export to SMF(&E)"));
    ExporttoPDB1 = item(FileF1, "ExporttoPDB1", QStringLiteral("Export to PDB(&P)"));
    N4 = separator(FileF1, "N4");
    ExitX1 = item(FileF1, "ExitX1", QStringLiteral("Exit(&X)"));

    EditE1 = MainMenu1->addMenu(QStringLiteral("Edit(&E)"));
    EditE1->setObjectName(QStringLiteral("EditE1"));
    UndoU1 = item(EditE1, "UndoU1", QStringLiteral("Undo(&U)"));
    N1 = separator(EditE1, "N1");
    CutC1 = item(EditE1, "CutC1", QStringLiteral("Cut(&T)"));
    CopyC1 = item(EditE1, "CopyC1", QStringLiteral("Copy(&C)"));
    PasteP1 = item(EditE1, "PasteP1", QStringLiteral("Paste(&P)"));
    // The edit shortcuts are shown in the menu and taken by the window's key filter
    // (wire()); as Qt shortcuts they act only while the menu itself is open.
    const std::pair<QAction*, Qt::Key> editKeys[] = {
        {UndoU1, Qt::Key_Z}, {CutC1, Qt::Key_X}, {CopyC1, Qt::Key_C}, {PasteP1, Qt::Key_V}};
    for (const auto& [action, key] : editKeys) {
        action->setShortcut(QKeySequence(Qt::CTRL | key));
        action->setShortcutContext(Qt::WidgetShortcut);
    }

    SongS1 = MainMenu1->addMenu(QStringLiteral("Song(&S)"));
    SongS1->setObjectName(QStringLiteral("SongS1"));
    buildPlaybackMenu();
    buildSongMenuItems();

    Help1 = MainMenu1->addMenu(QStringLiteral("Help(&H)"));
    Help1->setObjectName(QStringLiteral("Help1"));
    HelpH1 = item(Help1, "HelpH1", QStringLiteral("Help(&H)"));
    AboutA1 = item(Help1, "AboutA1", QStringLiteral("About(A)"));
}

// Connects every source of commands to its handler. It runs once, after both builders, since a
// connection made to a control that does not exist yet would do nothing.
void TMainform::wire() {
    // Every handler runs guarded: an exception it lets out is shown in the exception
    // box and the window goes on.
    auto run = [this](void (TMainform::*handler)()) {
        // The handler pointer is captured by value because run's parameter is gone when the signal
        // comes. The closure takes no arguments, so the checked flag that clicked and triggered
        // carry is dropped.
        return [this, handler] { Guarded([&] { (this->*handler)(); }); };
    };
    connect(New, &QPushButton::clicked, this, run(&TMainform::NewClick));
    connect(NewN1, &QAction::triggered, this, run(&TMainform::NewN1Click));
    connect(Open, &QPushButton::clicked, this, run(&TMainform::OpenClick));
    connect(LoadL1, &QAction::triggered, this, run(&TMainform::LoadL1Click));
    connect(Save, &QPushButton::clicked, this, run(&TMainform::SaveClick));
    connect(SaveS1, &QAction::triggered, this, run(&TMainform::SaveS1Click));
    connect(SaveAs, &QPushButton::clicked, this, run(&TMainform::SaveAsClick));
    connect(SaveAsA1, &QAction::triggered, this, run(&TMainform::SaveAsA1Click));
    connect(Ex2SMF, &QPushButton::clicked, this, run(&TMainform::Ex2SMFClick));
    connect(SaveMIDIM1, &QAction::triggered, this, run(&TMainform::SaveMIDIM1Click));
    connect(Ex2PDB, &QPushButton::clicked, this, run(&TMainform::Ex2PDBClick));
    connect(ExporttoPDB1, &QAction::triggered, this, run(&TMainform::ExporttoPDB1Click));
    connect(Exit, &QPushButton::clicked, this, run(&TMainform::ExitClick));
    connect(ExitX1, &QAction::triggered, this, run(&TMainform::ExitX1Click));
    connect(Play, &QPushButton::clicked, this, run(&TMainform::PlayClick));
    connect(Stop, &QPushButton::clicked, this, run(&TMainform::StopClick));
    connect(TrackName, &MemoEditor::changed, this, run(&TMainform::TrackNameChange));
    // Brings the items up to date just before the menu opens; editShortcut does the same for keys
    // pressed while it is closed.
    connect(EditE1, &QMenu::aboutToShow, this, run(&TMainform::EditE1Click));
    connect(UndoU1, &QAction::triggered, this, run(&TMainform::UndoU1Click));
    connect(CutC1, &QAction::triggered, this, run(&TMainform::CutC1Click));
    connect(CopyC1, &QAction::triggered, this, run(&TMainform::CopyC1Click));
    connect(PasteP1, &QAction::triggered, this, run(&TMainform::PasteP1Click));
    connect(HelpH1, &QAction::triggered, this, run(&TMainform::HelpH1Click));
    connect(AboutA1, &QAction::triggered, this, run(&TMainform::AboutA1Click));

    // This is a plain callback, not a Qt connection, so it does not end by itself with the window;
    // the destructor takes it back.
    MediaPlayer1.setNotify(run(&TMainform::MediaPlayer1Notify));

    // The menu takes its edit shortcuts before any control of the window sees them;
    // Qt's redo keys reach no control at all.
    m_menuKeys = new MenuKeyFilter(this);
    m_menuKeys->addKey(Qt::CTRL | Qt::Key_Z,
                       [this] { editShortcut(UndoU1, &TMainform::UndoU1Click); });
    m_menuKeys->addKey(Qt::CTRL | Qt::Key_X,
                       [this] { editShortcut(CutC1, &TMainform::CutC1Click); });
    m_menuKeys->addKey(Qt::CTRL | Qt::Key_C,
                       [this] { editShortcut(CopyC1, &TMainform::CopyC1Click); });
    m_menuKeys->addKey(Qt::CTRL | Qt::Key_V,
                       [this] { editShortcut(PasteP1, &TMainform::PasteP1Click); });
    m_menuKeys->addKey(Qt::CTRL | Qt::Key_Y, nullptr);
    m_menuKeys->addKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Z, nullptr);
    m_menuKeys->watch(this);
    wireSongMenu();

    // Dropped files, on the window and on every control in it (the editors take drags
    // on their viewports); accepted from the first showing on.
    m_dropFilter =
        new FileDropFilter([this](const std::string& path) { OpenDroppedFile(path); }, this);
    m_dropFilter->watch(this);
    m_dropFilter->watch(centralWidget());
    for (MemoEditor* m : {Memo1, TrackName}) {
        m_dropFilter->watch(m);
        m_dropFilter->watch(m->viewport());
    }
    for (LineEditor* e : {Tone, Tempo, RepTimes}) m_dropFilter->watch(e);
    wirePlayback();
}

// The items' enabled state is otherwise only renewed when the Edit menu opens, so a key pressed
// with the menu closed would go by an old state. It is renewed first, and a disabled item then
// makes the key do nothing.
void TMainform::editShortcut(QAction* item, void (TMainform::*handler)()) {
    EditE1Click();
    if (item->isEnabled()) (this->*handler)();
}

// Makes the dialog at the first call and returns the same one afterwards. It has no parent widget,
// so m_ownAbout alone deletes it. If m_about is already set, that dialog is used and none is made.
TAbout* TMainform::about() {
    if (!m_about) {
        m_ownAbout = std::make_unique<TAbout>();
        m_about = m_ownAbout.get();
    }
    return m_about;
}

// FormShow leaves the focus here if Play was given it before the window was shown.
void TMainform::focusPlay() {
    Play->setFocus(Qt::OtherFocusReason);
}

// The recent list is optional and may be null. It stores the absolute form of the path, while
// SongFileName and the title keep the path as it was passed.
void TMainform::setSongFile(const std::string& path) {
    if (m_recentSongs) m_recentSongs->add(path);
    SongFileName = path;
    // The name is held as file system bytes and decoded for display only, so a name that is no
    // valid text can still be opened and saved under its exact bytes.
    setWindowTitle(QStringLiteral("Lyrane ") +
                   QFile::decodeName(QByteArray::fromStdString(SongFileName)));
}

void TMainform::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    // canClose starts as true and is only ever turned to false, so the window closes unless the
    // user cancels.
    Guarded([&] { FormCloseQuery(this, canClose); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TMainform::showEvent(QShowEvent* event) {
    if (!m_shown) {
        // Set before FormShow runs, so that a further show event, such as one after the window was
        // minimised or one that comes while the song is still being opened, does not open it a
        // second time or move the window.
        m_shown = true;
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect area = s->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
        Guarded([this] { FormShow(); });
    }
    QMainWindow::showEvent(event);
}

// ---- Handlers: each runs its command body ----

void TMainform::NewClick() {
    // The question comes first, while the old song is still there to be saved. Every answer but
    // Cancel goes on to clear it.
    if (AskSaveChanges() != SaveAnswer::Cancel) ClearSong();
}
void TMainform::NewN1Click() {
    // Goes through the button's handler, so the menu item asks the same question, and asks it
    // once.
    NewClick();
}
void TMainform::OpenClick() {
    // Asked before a file is chosen; after Cancel the open command is not started.
    if (AskSaveChanges() != SaveAnswer::Cancel) OpenSong();
}
void TMainform::LoadL1Click() {
    OpenClick();
}
void TMainform::SaveClick() {
    SaveSong();
}
void TMainform::SaveS1Click() {
    SaveSong();
}
void TMainform::SaveAsClick() {
    SaveSongAs();
}
void TMainform::SaveAsA1Click() {
    SaveSongAs();
}
void TMainform::Ex2SMFClick() {
    ExportSmf();
}
void TMainform::SaveMIDIM1Click() {
    ExportSmf();
}
void TMainform::Ex2PDBClick() {
    ExportPdb();
}
void TMainform::ExporttoPDB1Click() {
    ExportPdb();
}
void TMainform::ExitClick() {
    ExitProgram();
}
void TMainform::ExitX1Click() {
    ExitProgram();
}

void TMainform::FormCloseQuery(QObject* /*sender*/, bool& canClose) {
    // Only lowers the flag and never raises it, so the caller must set it to true beforehand.
    if (AskSaveChanges() == SaveAnswer::Cancel) canClose = false;
}

void TMainform::FormShow() {
    // Only the first name is opened; further ones are ignored.
    if (!m_arguments.empty()) OpenSongFile(m_arguments.front());
    // Comes after the song is opened, so a file dropped meanwhile cannot replace a song that is
    // only half loaded.
    m_dropFilter->setAccepting(true);
    // Both are asked because the application has no focus widget while none of its windows is
    // active, whereas the window still remembers which child is to get the focus. Unless that is
    // Play, typing starts in Memo1.
    if (QApplication::focusWidget() != Play && focusWidget() != Play)
        Memo1->setFocus(Qt::ActiveWindowFocusReason);
}

void TMainform::HelpH1Click() {
    // Without an application object of this type the command does nothing.
    if (Application* app = Application::instance()) app->helpCommand();
}

void TMainform::AboutA1Click() {
    // Blocks until the dialog is closed; the dialog itself is kept for the next time.
    about()->exec();
}

}  // namespace lyrane
