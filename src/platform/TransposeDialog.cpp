/*
 * Builds the transpose form from a given choice and turns its controls back into a choice or a
 * signed number of semitones. The constructor creates the controls, lays them out and then sets
 * their state; the limits of the amount follow the unit, at the start and at each later change.
 * Results are read straight from the controls, so there is no second copy to keep in step.
 */
#include "platform/TransposeDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <initializer_list>
#include <tuple>

namespace lyrane {

namespace {

// A titled group of two choices side by side, one of which is always chosen.
QGroupBox* Choices(QWidget* parent, const QString& title,
                   std::initializer_list<std::tuple<QRadioButton**, const char*, QString>> items) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QHBoxLayout(group);
    // Qt makes radio buttons with the same parent exclude each other, so a group box for each pair
    // keeps unit and direction independent. The caller's button pointers are set here and must not
    // be used earlier.
    for (const auto& [button, name, caption] : items) {
        *button = new QRadioButton(caption, group);
        (*button)->setObjectName(QLatin1String(name));
        layout->addWidget(*button);
    }
    return group;
}

}  // namespace

TransposeDialog::TransposeDialog(bool selection, const Choice& choice, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TransposeDialog"));
    setWindowTitle(QStringLiteral("Transpose"));

    What = new QLabel(selection ? QStringLiteral("Moves the notes of the selection.")
                                : QStringLiteral("Moves every note of the song."),
                      this);
    What->setObjectName(QStringLiteral("TransposeWhat"));

    Amount = new QSpinBox(this);
    Amount->setObjectName(QStringLiteral("TransposeAmount"));
    auto* amountLabel = new QLabel(QStringLiteral("Amount(&A):"), this);
    // The buddy makes the label's &A shortcut move the focus to the spin box.
    amountLabel->setBuddy(Amount);

    QGroupBox* unit = Choices(this, QStringLiteral("Unit"),
                              {{&Semitones, "TransposeSemitones", QStringLiteral("Semitones(&S)")},
                               {&Octaves, "TransposeOctaves", QStringLiteral("Octaves(&O)")}});
    QGroupBox* direction = Choices(this, QStringLiteral("Direction"),
                                   {{&Up, "TransposeUp", QStringLiteral("Up(&U)")},
                                    {&Down, "TransposeDown", QStringLiteral("Down(&D)")}});

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* amountRow = new QFormLayout;
    amountRow->addRow(amountLabel, Amount);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(What);
    layout->addLayout(amountRow);
    layout->addWidget(unit);
    layout->addWidget(direction);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    (choice.octaves ? Octaves : Semitones)->setChecked(true);
    (choice.down ? Down : Up)->setChecked(true);
    // The range comes before the value: a new spin box ends at 99, so a kept amount of 110
    // semitones would be cut to 99.
    unitChanged();
    Amount->setValue(choice.amount);
    // One button is enough to watch, since Octaves toggles whichever of the two is chosen.
    connect(Octaves, &QRadioButton::toggled, this, [this] { unitChanged(); });
    Amount->setFocus(Qt::OtherFocusReason);
    Amount->selectAll();
}

// Setting the range also pulls the current amount into it. The octave limit is 118 / 12 = 9, so 20
// semitones becomes 9 when Octaves is chosen, and stays 9 on the way back.
void TransposeDialog::unitChanged() {
    // Further than a note can go is no transpose of any song.
    Amount->setRange(1, Octaves->isChecked() ? kMaxOctaves : kMaxSemitones);
}

TransposeDialog::Choice TransposeDialog::choice() const {
    return {Amount->value(), Octaves->isChecked(), Down->isChecked()};
}

// Three octaves down is 3 * 12 = 36, returned as -36. The range starts at 1, so the result is not
// zero.
int TransposeDialog::semitones() const {
    const int semitones = Amount->value() * (Octaves->isChecked() ? 12 : 1);
    return Down->isChecked() ? -semitones : semitones;
}

}  // namespace lyrane
