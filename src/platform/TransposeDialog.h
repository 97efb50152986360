#pragma once

#include <QDialog>

class QLabel;
class QRadioButton;
class QSpinBox;

namespace lyrane {

// The small dialog of Transpose: how many semitones or octaves, up or down. It says
// whether the selection or the whole song moves.
class TransposeDialog : public QDialog {
    Q_OBJECT

public:
    // What the dialog shows and gives back; the window keeps the last one for the next
    // showing.
    struct Choice {
        int amount = 1;
        bool octaves = false;
        bool down = false;

        friend bool operator==(const Choice&, const Choice&) = default;
    };

    // The furthest a note can move: from C0 (1) to b9 (119).
    static constexpr int kMaxSemitones = 118;
    static constexpr int kMaxOctaves = kMaxSemitones / 12;

    TransposeDialog(bool selection, const Choice& choice, QWidget* parent = nullptr);

    Choice choice() const;
    // The choice in semitones, negative for down.
    int semitones() const;

    QSpinBox* Amount;
    QRadioButton* Semitones;
    QRadioButton* Octaves;
    QRadioButton* Up;
    QRadioButton* Down;
    QLabel* What;

private:
    void unitChanged();
};

}  // namespace lyrane
