#pragma once

#include <optional>
#include <string>

#include "song/MessageBoxes.h"

namespace lyrane {

// What a file dialog is asked to show. The filter has one entry: its description
// (as the user reads it) and its pattern. Paths are bytes as the file system takes
// them.
struct FileDialogRequest {
    std::string filterDescription;  // e.g. "lyrane(*.lrn)"
    std::string filterPattern;      // e.g. "*.lrn"
    std::string defaultExtension;   // e.g. "*.lrn": completes a name typed without one
    std::string fileName;           // the name the dialog starts with
};

// What the transpose dialog is told: whether the notes it moves are those of the
// selection or every note of the song.
struct TransposeRequest {
    bool selection = false;
};

// Every modal box and dialog of the program goes through one of these, so that tests
// can answer them by script instead of a person.
class Dialogs : public MessageBoxes {
public:
    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> openFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> saveFileName(const FileDialogRequest& request) = 0;
    // How far to move the notes, in semitones (negative: down), or nothing when the
    // dialog was cancelled.
    virtual std::optional<int> transposeBy(const TransposeRequest& request) = 0;
};

// An open or save dialog with its settings and the file name it returned last.
class FileDialog {
public:
    enum class Kind { Open, Save };

    // filter: "description|pattern", one entry.
    FileDialog(Kind kind, std::string_view filter, std::string_view defaultExtension);

    Kind kind() const { return m_kind; }
    const std::string& filterDescription() const { return m_description; }
    const std::string& filterPattern() const { return m_pattern; }
    const std::string& defaultExtension() const { return m_defaultExtension; }

    const std::string& fileName() const { return m_fileName; }
    void setFileName(std::string fileName) { m_fileName = std::move(fileName); }

    // Shows the dialog through dialogs. On OK the chosen name, completed with the
    // default extension when it has none, becomes fileName() and true comes back.
    bool execute(Dialogs& dialogs);

private:
    Kind m_kind;
    std::string m_description;
    std::string m_pattern;
    std::string m_defaultExtension;
    std::string m_fileName;
};

// The name with the extension of "*.ext" appended when its last path component has
// no dot; unchanged otherwise.
std::string CompleteExtension(const std::string& fileName, std::string_view defaultExtension);

}  // namespace lyrane
