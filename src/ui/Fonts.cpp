#include "Fonts.h"

#include "EmbeddedResource.h"

#include <QFontDatabase>
#include <QStringList>

#include <cstdio>

namespace veltrano {
namespace {

// The family name of the built-in subset of the Song face.
const QString BuiltInSongFamily = QStringLiteral("Veltrano Song");
constexpr auto BuiltInSongResource = ":/fonts/VeltranoSong.ttf";

} // namespace

void LoadBuiltInFonts()
{
    // Stored uncompressed, so the font is read where the executable is mapped, not copied.
    const QByteArray data = EmbeddedResourceBytes(QString::fromLatin1(BuiltInSongResource));
    if (data.isEmpty())
        return; // built without the subset: the installed faces serve
    if (QFontDatabase::addApplicationFontFromData(data) < 0)
        std::fputs("veltrano: the built-in Song face cannot be loaded; using the installed faces\n", stderr);
}

QFont SongFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), BuiltInSongFamily,
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Zen Hei")});
    font.setStyleHint(QFont::Serif);
    return font;
}

QFont WindowFont()
{
    // The layout was designed for a narrow sans face; prefer one of its metric-alike faces
    // and fall back to the desktop's own. The Chinese captions come from the built-in Song
    // face where the sans face has no such characters, as they do on the original desktop.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                      font.family(), BuiltInSongFamily});
    font.setPixelSize(11);
    return font;
}

} // namespace veltrano
