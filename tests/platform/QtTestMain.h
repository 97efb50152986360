#pragma once

// main() for the Qt Test suites: the offscreen platform unless another is asked for,
// a private runtime folder, and the program's own application object, so that the
// exception box is the one the program uses.
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <string>

#include "platform/Application.h"

namespace lyrane::test {

inline void PrepareQtEnvironment() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::string dir = "/tmp/lyrane-test-runtime-" + std::to_string(getuid());
        mkdir(dir.c_str(), 0700);
        chmod(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
}

// Settings the program remembers go to a folder of this test run, never the user's.
inline void IsolateSettings() {
    QStandardPaths::setTestModeEnabled(true);
    static QTemporaryDir folder;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder.path());
}

}  // namespace lyrane::test

#define LYRANE_QTEST_MAIN(TestClass)                          \
    int main(int argc, char** argv) {                         \
        lyrane::test::PrepareQtEnvironment();                 \
        lyrane::Application app(argc, argv);                  \
        app.setOrganizationName(QStringLiteral("lyrane"));    \
        app.setApplicationName(QStringLiteral("lyrane-win")); \
        lyrane::test::IsolateSettings();                      \
        TestClass test;                                       \
        return QTest::qExec(&test, argc, argv);               \
    }
