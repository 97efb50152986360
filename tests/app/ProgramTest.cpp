// The real lyrane-win program, started as a user or a desktop starts it: its options,
// its exit statuses, and its end on the signals that ask a program to end.
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/StartupOptions.h"
#include "platform/QtTestMain.h"
#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/SongText.h"

using namespace lyrane;

namespace {

using test::Outcome;
using test::Process;
using test::RunProgram;

// Whether the process catches the signal yet (its handler is in place).
bool Catches(pid_t pid, int signal) {
    // Reads the kernel's list of caught signals, a hexadecimal mask in which signal n is bit n -
    // 1: SIGTERM, 15, is bit 14 or 0x4000. The number starts after the seven characters of
    // "SigCgt:", and stoull skips the blank space before it. If the process is gone the file does
    // not open, no line is read, and the answer is false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1;
    }
    return false;
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void usageErrorsAndFailedStartUpsAreNoSuccess_data();
    void usageErrorsAndFailedStartUpsAreNoSuccess();
    void namesAfterTheEndOfOptions_data();
    void namesAfterTheEndOfOptions();
    void endsCleanlyOnTheSignalsThatAskIt_data();
    void endsCleanlyOnTheSignalsThatAskIt();
};

// Each text is only the beginning of the expected output, so the rest of the help or version text
// may change freely.
void ProgramTest::helpAndVersionNeedNoDisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("begins");
    QTest::newRow("--help") << "--help"
                            << "Usage: lyrane-win [OPTION]... [--] [SONG.lrn]\n";
    QTest::newRow("-h") << "-h"
                        << "Usage: lyrane-win";
    QTest::newRow("--version")
        << "--version"
        << QStringLiteral("lyrane-win (Lyrane Win) %1\nCopyright").arg(LYRANE_VERSION);
}

void ProgramTest::helpAndVersionNeedNoDisplay() {
    QFETCH(QString, option);
    QFETCH(QString, begins);
    // No display at all, and a platform that would fail: neither is needed.
    const Outcome r = RunProgram(
        LYRANE_WIN, {option.toStdString()},
        {.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=nonexistent"}});
    QCOMPARE(r.status, 0);
    QVERIFY2(QString::fromStdString(r.out).startsWith(begins), r.out.c_str());
    // Nothing may be written to the error stream, not even a complaint about the platform that
    // does not exist.
    QCOMPARE(r.err, std::string());
}

void ProgramTest::usageErrorsAndFailedStartUpsAreNoSuccess_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    // When Qt finds no platform plugin it aborts the program, so the outcome may be a signal
    // instead of an exit status. The last row therefore accepts either kind of failure.
    QTest::addColumn<int>("status");  // -1: any status but 0
    QTest::newRow("an unknown option") << QStringList{"--loud"} << "offscreen" << 2;
    QTest::newRow("a name that looks like an option") << QStringList{"-x.lrn"} << "offscreen" << 2;
    QTest::newRow("no platform to show the window on") << QStringList{} << "nonexistent" << -1;
}

void ProgramTest::usageErrorsAndFailedStartUpsAreNoSuccess() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(int, status);
    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(a.toStdString());
    const Outcome r = RunProgram(LYRANE_WIN, args,
                                 {.environment = {"QT_QPA_PLATFORM=" + platform.toStdString()}});
    if (status >= 0) {
        QCOMPARE(r.status, status);
        // A usage error must also point the user to the help, and on the error stream, not in the
        // normal output.
        QVERIFY2(r.err.find("Try 'lyrane-win --help'") != std::string::npos, r.err.c_str());
    } else {
        QVERIFY2(r.status != 0 || r.signal != 0, r.err.c_str());
    }
}

void ProgramTest::namesAfterTheEndOfOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("songs");
    QTest::addColumn<bool>("error");
    QTest::newRow("a song") << QStringList{"a.lrn"} << QStringList{"a.lrn"} << false;
    // Behind the two dashes even --help is a song name; the test checks at its end that the help
    // option stayed off.
    QTest::newRow("after --") << QStringList{"--", "-x.lrn", "--help"}
                              << QStringList{"-x.lrn", "--help"} << false;
    QTest::newRow("before --") << QStringList{"-x.lrn"} << QStringList{} << true;
    QTest::newRow("a lone dash is a name") << QStringList{"-"} << QStringList{"-"} << false;
}

void ProgramTest::namesAfterTheEndOfOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, songs);
    QFETCH(bool, error);
    // All strings are stored before any pointer to them is taken, since a growing vector moves its
    // strings and would leave earlier pointers dangling. The null pointer at the end follows the
    // rule for argv and is not counted in the size passed on.
    std::vector<std::string> storage{"lyrane-win"};
    for (const QString& a : arguments) storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::opterr = 0;  // getopt's words are the program's business, not the test's
    const StartupOptions options = ParseStartupOptions(int(storage.size()), argv.data());
    ::opterr = 1;
    QCOMPARE(!options.error.empty(), error);
    // After an error only its presence matters; the songs collected up to then are not compared.
    if (error) return;
    QStringList parsed;
    for (const std::string& s : options.songs) parsed << QString::fromStdString(s);
    QCOMPARE(parsed, songs);
    QVERIFY(!options.help && !options.version);
}

void ProgramTest::endsCleanlyOnTheSignalsThatAskIt_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void ProgramTest::endsCleanlyOnTheSignalsThatAskIt() {
    // The window started with a song that is missing: its open-failure box is open
    // (a nested loop) when the signal comes. The program ends by its own path, with
    // the status a shell reports for the signal, and leaves no file in its temporary
    // folder.
    QFETCH(int, signal);
    test::TempDir tmp("lyrane-win-signal");
    // The program gets a temporary folder of its own, so whatever is found there at the end was
    // left by it.
    std::filesystem::create_directory(tmp / "tmp");
    // The two dashes are needed because the missing song's name begins with a dash and would
    // otherwise be refused as an option.
    Process window(LYRANE_WIN, {"--", "-missing.lrn"},
                   {.directory = tmp.path(),
                    .environment = {"QT_QPA_PLATFORM=offscreen", "LYRANE_AUDIO=silent",
                                    "TMPDIR=" + (tmp / "tmp").string()}});
    QVERIFY(window.pid() > 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A signal sent before the handler is in place would kill the process by the default action.
    // The loop looks every 20 milliseconds and gives up after a minute, so the check is repeated
    // below to tell success from running out of time.
    while (!Catches(window.pid(), signal) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QVERIFY(Catches(window.pid(), signal));
    window.signal(signal);
    const Outcome r = window.wait();
    // Zero means that the process exited by itself and was not killed. The status is then 128 plus
    // the signal's number, for SIGTERM 128 + 15 = 143.
    QCOMPARE(r.signal, 0);
    QCOMPARE(r.status, 128 + signal);
    QVERIFY(std::filesystem::is_empty(tmp / "tmp"));
}

LYRANE_QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
