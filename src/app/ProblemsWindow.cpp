/*
 * Lists the song's problems in a window that catches up only while it can be seen. A change in the
 * song marks the list stale; a visible window then refreshes at once, a hidden one when it is next
 * shown. A refresh copies the model's problems into rows, and the view asks for the text of a row
 * when it needs it. Activating a row hands its problem to the goTo callback.
 */
#include "app/ProblemsWindow.h"

#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "app/SongModel.h"
#include "platform/MemoEditor.h"
#include "platform/ShiftJis.h"

namespace lyrane {

namespace {

QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace

// Both references are kept, so the model and the editor must outlive the list.
ProblemList::ProblemList(const SongModel& model, const MemoEditor& memo, QObject* parent)
    : QAbstractListModel(parent), m_model(model), m_memo(memo) {}

int ProblemList::rowCount(const QModelIndex& parent) const {
    // Only the root, an invalid index, has rows; a row itself has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The bounds test lets a caller pass the row of an invalid index, -1, and get null.
const SongProblem* ProblemList::problem(int row) const {
    if (row < 0 || row >= int(m_rows.size())) return nullptr;
    return &m_rows[std::size_t(row)].problem;
}

QString ProblemList::rowText(int row) const {
    const SongProblem* p = problem(row);
    if (!p) return {};
    const QString message = Text(p->message);
    // The token is cut while it is still Shift_JIS bytes, the unit its size is counted in, and
    // decoded after.
    const QString what = DecodeShiftJis(p->what.substr(0, ShownTokenSize(p->what)));
    switch (p->kind) {
        case SongProblem::Kind::BadToken: {
            const MemoEditor::LinePlaces places = m_memo.linePlaces(p->line);
            // positionOf gives a place in the whole document, so the start of the line is taken
            // off. A token 2 characters into line index 4 reads "5:3".
            const int column = places.positionOf(p->column) - places.position;
            // The last arg call fills both texts in one pass, so a token such as "%1" is shown as
            // typed and not taken for a placeholder.
            return QStringLiteral("%1:%2: %3: %4")
                .arg(p->line + 1)
                .arg(column + 1)
                .arg(message, what);
        }
        case SongProblem::Kind::TitleTooLong:
            return QStringLiteral("Track Name:%1: %2").arg(p->line + 1).arg(message);
        case SongProblem::Kind::ToneOutOfRange:
            return QStringLiteral("ToneNo.: %1: %2").arg(message, what);
        case SongProblem::Kind::SmfTooLarge:
        case SongProblem::Kind::EventTextTooLong:
            break;
    }
    return message;
}

QVariant ProblemList::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const SongProblem* p = problem(index.row());
    if (!p) return {};
    if (role == Qt::DisplayRole) return rowText(index.row());
    if (role == Qt::ToolTipRole && p->kind == SongProblem::Kind::BadToken)
        return Text(ExplainTokenProblem(p->token));
    return {};
}

void ProblemList::refresh() {
    beginResetModel();
    m_rows.clear();
    for (const SongProblem& p : m_model.problems()) {
        Row& row = m_rows.emplace_back(Row{p, std::string(p.what)});
        row.problem.what = {};
    }
    // Pointed at the rows' own text only now that all are in place: a growing vector moves its
    // rows, and a short string's characters, kept inside the string object, move with it.
    for (Row& row : m_rows) row.problem.what = row.text;
    endResetModel();
}

ProblemsWindow::ProblemsWindow(const SongModel& model, const MemoEditor& memo,
                               std::function<void(const SongProblem&)> goTo, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_model(model),
      m_rows(new ProblemList(model, memo, this)),
      m_list(new QListView(this)),
      m_goTo(std::move(goTo)) {
    setObjectName(QStringLiteral("ProblemsWindow"));
    setWindowTitle(QStringLiteral("Problems"));
    // It goes with the main window; closing it alone never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (parent) parent->installEventFilter(this);
    m_list->setObjectName(QStringLiteral("ProblemList"));
    m_list->setModel(m_rows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);  // a long list lays out only what it shows
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    resize(380, 220);
    connect(&model, &SongModel::problemsChanged, this, [this] {
        m_stale = true;
        if (isVisible()) refresh();
    });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) {
        // The callback gets a reference into the rows, whose text lasts only until the next
        // refresh.
        if (const SongProblem* p = m_rows->problem(index.row())) m_goTo(*p);
    });
}

void ProblemsWindow::refresh() {
    if (!m_stale) return;
    m_stale = false;
    // Read before the reset, which clears the view's current index.
    const int current = m_list->currentIndex().row();
    m_rows->refresh();
    const int rows = m_rows->rowCount();
    // Keeps the user's place by row number, not by problem: from row 7 with 3 rows left it goes to
    // row 2, and with no current row (-1) to row 0.
    if (rows > 0) m_list->setCurrentIndex(m_rows->index(std::clamp(current, 0, rows - 1)));
    setWindowTitle(rows == 0 ? QStringLiteral("Problems: none")
                             : QStringLiteral("Problems: %1").arg(rows));
}

bool ProblemsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Hide) hide();
    return QWidget::eventFilter(watched, event);
}

void ProblemsWindow::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void ProblemsWindow::showBeside() {
    // Later calls leave the position alone.
    if (!m_placed && parentWidget()) {
        m_placed = true;
        // To the right of the main window where the screen has room, else over its
        // right part, lower down. Placed by its client area, which needs no knowledge of
        // the window manager's frames: its top in line with the main window's.
        const QWidget* main = parentWidget();
        const QRect frame = main->frameGeometry();
        const QRect client = main->geometry();
        // The gap is 8 pixels plus the width of the left border, since this window's own border
        // stands left of the client area being placed. A frame from 100 to 508 with its client at
        // 104 gives 508 + 8 + 4 = 520.
        QPoint at(frame.right() + 8 + (client.left() - frame.left()), client.top());
        const QScreen* screen = main->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        if (area.isValid() && at.x() + width() > area.right())
            at = QPoint(std::max(area.left(), area.right() - width()), client.top() + 40);
        // Makes the native window before the first show; until it exists windowHandle() is null.
        create();
        windowHandle()->setPosition(at);
    }
    show();
    raise();
    activateWindow();
}

}  // namespace lyrane
