#include "platform/QtDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/FileNames.h"

namespace lyrane {

MessageAnswer QtDialogs::show(std::string_view text, MessageCaption caption, MessageIcon icon,
                              MessageButtons buttons) {
    return showWithDetails(text, {}, caption, icon, buttons);
}

MessageAnswer QtDialogs::showWithDetails(std::string_view text, std::string_view details,
                                         MessageCaption caption, MessageIcon icon,
                                         MessageButtons buttons) {
    QMessageBox box(m_parent);
    box.setWindowModality(Qt::ApplicationModal);
    // Always plain text: a path or an exception message that happens to look like
    // markup (a file named "<b>.lrn") must be shown as it stands, line breaks kept.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    // No caption: the program's own name, as the user knows it (not its file name).
    box.setWindowTitle(caption == MessageCaption::Lyrane ? QStringLiteral("Lyrane")
                                                         : QStringLiteral("Lyrane Win"));
    // The details (what failed: a path, the system's reason) behind the box's button.
    if (!details.empty())
        box.setDetailedText(QString::fromUtf8(details.data(), qsizetype(details.size())));
    switch (icon) {
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    switch (buttons) {
        case MessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case MessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
        case MessageButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        default:
            // Closed from the title bar: the box's escape answer.
            return buttons == MessageButtons::Ok      ? MessageAnswer::Ok
                   : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                      : MessageAnswer::Cancel;
    }
}

std::optional<std::string> QtDialogs::openFileName(const FileDialogRequest& request) {
    return fileName(request, false);
}

std::optional<std::string> QtDialogs::saveFileName(const FileDialogRequest& request) {
    return fileName(request, true);
}

std::optional<int> QtDialogs::transposeBy(const TransposeRequest& request) {
    TransposeDialog dialog(request.selection, m_transpose, m_parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    m_transpose = dialog.choice();
    return dialog.semitones();
}

std::optional<std::string> QtDialogs::fileName(const FileDialogRequest& request, bool save) {
    QFileDialog dialog(m_parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The description is shown as written; the pattern in the last parentheses is
    // what the dialog filters by.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QString::fromUtf8(request.filterDescription) + QStringLiteral(" (") +
                         QString::fromUtf8(request.filterPattern) + QStringLiteral(")"));
    QString suffix = QString::fromUtf8(request.defaultExtension);
    if (suffix.startsWith(QLatin1Char('*'))) suffix.remove(0, 1);
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);  // Save As asks itself
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);  // the file need not exist
    }
    if (!request.fileName.empty()) {
        // Qt can open a folder only by a name it can write back; from the first folder
        // whose name is no UTF-8 on, the path is given relative to the folder above it,
        // and the dialog's answer is mapped back to the bytes (PathBytes).
        const auto [folder, rest] = SplitAtFirstLossyFolder(request.fileName);
        if (!folder.empty()) dialog.setDirectory(QFile::decodeName(folder.c_str()));
        dialog.selectFile(QFile::decodeName(rest.c_str()));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    // The name the dialog was given comes back as its own bytes, also when Qt could only
    // show it with replacement characters.
    return PathBytes(files.first(), request.fileName);
}

}  // namespace lyrane
