/*
 * Builds the About dialog from fixed pixel places and centres it at each showing. The one dialog
 * can be shown many times, so whatever must be fresh each time is done in showEvent and not in the
 * constructor.
 */
#include "app/TAbout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "Version.h"
#include "app/AppResources.h"
#include "platform/Controls.h"

namespace lyrane {

TAbout::TAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About Lyrane Win"));
    setFont(ClassicFont("ＭＳ Ｐゴシック", 12));
    setFixedSize(268, 96);
    setModal(true);
    OK = MakeButton(this, "OK", QStringLiteral("OK"), {88, 68, 75, 25});
    // Enter presses OK, which closes the dialog through accept.
    OK->setAutoDefault(true);
    OK->setDefault(true);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    // "Lyrane Win Ver. 1.30": the version is the build's one.
    Label1 =
        MakeLabel(this, "Label1",
                  QStringLiteral("Lyrane Win Ver. ") +
                      QString::fromUtf8(kVersion.data(), static_cast<qsizetype>(kVersion.size())),
                  {45, 8, 109, 12});
    Label2 = MakeLabel(this, "Label2", QStringLiteral("A melody editor for one voice"),
                       {45, 22, 184, 12});
    Image1 = MakePicture(this, "Image1", AppIcon32(), {8, 8, 32, 32});
    Label3 = MakeLabel(this, "Label3", QStringLiteral("(C) Lyrane project"), {45, 37, 141, 12});
    Label4 =
        MakeLabel(this, "Label4", QStringLiteral("c496: C, octave 4, 96 ticks"), {45, 51, 198, 12});
    OK->setFocus();
}

void TAbout::showEvent(QShowEvent* event) {
    // The dialog's own screen comes first, the primary one if it has none.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        // Half of 268 x 96 is taken off the centre: on an area of 1920 x 1080 at the origin, (959,
        // 539) gives (825, 491).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Set again here because focus may have been elsewhere when the dialog was last closed.
    OK->setFocus();
    QDialog::showEvent(event);
}

}  // namespace lyrane
