#include "platform/Controls.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace lyrane {

QString SubstituteFace(std::string_view face) {
    if (face == "Arial") return QStringLiteral("Liberation Sans");
    if (face == "Courier New") return QStringLiteral("Liberation Mono");
    if (face == "ＭＳ Ｐゴシック" || face == "MS PGothic") return QStringLiteral("IPAPGothic");
    return QString::fromUtf8(face.data(), qsizetype(face.size()));
}

QFont ClassicFont(std::string_view face, int pixelHeight) {
    QFont font;
    const QString named = QString::fromUtf8(face.data(), qsizetype(face.size()));
    const QString twin = SubstituteFace(face);
    font.setFamilies(twin == named ? QStringList{named} : QStringList{twin, named});
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect rect) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(rect);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect rect) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(rect);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setMargin(0);
    l->setIndent(0);
    // A stand-in face may set the caption wider than the box made for the face it
    // stands for: narrow the letters just enough that the caption shows whole.
    QFont font = l->font();
    const int advance = QFontMetrics(font).horizontalAdvance(caption);
    if (advance > rect.width() && advance > 0) {
        // A caption 120 pixels wide in a box of 90 gets 90 * 100 / 120 = 75 percent; the letters
        // never go below 50.
        font.setStretch(std::max(50, rect.width() * 100 / advance));
        l->setFont(font);
    }
    return l;
}

QLabel* MakePicture(QWidget* parent, const char* name, const QPixmap& picture, QRect rect) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(rect);
    l->setPixmap(picture);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

}  // namespace lyrane
