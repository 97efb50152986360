#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace lyrane {

// The About dialog: the program's name and version beside its icon, and OK.
class TAbout : public QDialog {
    Q_OBJECT

public:
    explicit TAbout(QWidget* parent = nullptr);

    QPushButton* OK;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Image1;
    QLabel* Label3;
    QLabel* Label4;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace lyrane
