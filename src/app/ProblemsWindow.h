#pragma once

#include <QAbstractListModel>
#include <QWidget>
#include <functional>

#include "song/Timeline.h"

class QListView;

namespace lyrane {

class MemoEditor;
class SongModel;

// The rows of the Problems window: one problem of the song each, as
// "LINE:COLUMN: message: token" for a bad token (the line of Memo1 and the character
// in it, both from 1, as the window shows them), "Track Name:LINE: message" for the
// title, "ToneNo.: message: tone" for the tone, and the message alone for an event
// text too long for the handheld.
class ProblemList : public QAbstractListModel {
    Q_OBJECT

public:
    ProblemList(const SongModel& model, const MemoEditor& memo, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The problem of a row; its text (what) stays valid until the next refresh.
    const SongProblem* problem(int row) const;
    QString rowText(int row) const;

    // Takes the model's problems as they are now.
    void refresh();

private:
    struct Row {
        SongProblem problem;  // what points into text
        std::string text;
    };
    const SongModel& m_model;
    const MemoEditor& m_memo;
    std::vector<Row> m_rows;
};

// A window of its own beside the main window, listing every problem of the song, kept
// current as the user types. Activating a row (Enter, a double click) goes to the
// problem.
class ProblemsWindow : public QWidget {
    Q_OBJECT

public:
    ProblemsWindow(const SongModel& model, const MemoEditor& memo,
                   std::function<void(const SongProblem&)> goTo, QWidget* parent);

    QListView* list() const { return m_list; }
    ProblemList& rows() const { return *m_rows; }
    // Shows the window (beside its parent the first time) and brings it to the front.
    void showBeside();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;  // hides with the main window

private:
    void refresh();

    const SongModel& m_model;
    ProblemList* m_rows;
    QListView* m_list;
    std::function<void(const SongProblem&)> m_goTo;
    bool m_placed = false;
    bool m_stale = true;
};

}  // namespace lyrane
