#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <string_view>

namespace lyrane {

// The face that stands for a Windows font on this system: Liberation Sans for
// "Arial", Liberation Mono for "Courier New", IPAPGothic for "ＭＳ Ｐゴシック". The
// named face stays in the list, so a system that has it uses it.
QString SubstituteFace(std::string_view face);
// A font by face name and character height in pixels.
QFont ClassicFont(std::string_view face, int pixelHeight);

// Controls at a fixed place, named as the window's tables name them.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect rect);
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect rect);
QLabel* MakePicture(QWidget* parent, const char* name, const QPixmap& picture, QRect rect);

}  // namespace lyrane
