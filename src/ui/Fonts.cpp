#include "Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace veltrano {

QFont SongFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"),
                      QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setStyleHint(QFont::Serif);
    return font;
}

QFont WindowFont()
{
    // The layout was designed for a narrow sans face; prefer one of its metric-alike faces
    // and fall back to the desktop's own.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                      font.family()});
    font.setPixelSize(11);
    return font;
}

} // namespace veltrano
