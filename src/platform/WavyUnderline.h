#pragma once

#include <QColor>
#include <QWidget>

class QLineEdit;

namespace lyrane {

// A wavy line under the text of a line editor, the way the multi-line editors mark a
// problem, with no change to the editor's layout: a child drawn over the editor that
// lets the mouse and the keyboard through. Hidden until shown.
class WavyUnderline : public QWidget {
    Q_OBJECT

public:
    explicit WavyUnderline(QLineEdit* editor, QColor colour = Qt::red);

    QColor colour() const { return m_colour; }
    // The stretch of the editor the wave runs under: the text, or a short stretch
    // where there is none.
    QRect waveRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_editor;
    QColor m_colour;
};

}  // namespace lyrane
