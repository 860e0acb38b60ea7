#include "Fonts.h"

#include "EmbeddedResource.h"
#include "Log.h"

#include <QFontDatabase>
#include <QStringList>

namespace veltrano {
namespace {

// The family name of the built-in subset of the Song face.
const QString BuiltInSongFamily = QStringLiteral("Veltrano Song");
constexpr auto BuiltInSongResource = ":/fonts/VeltranoSong.ttf";

// Kept per list until the built-in face is registered, which adds a family.
QStringList InstalledSongFamilies;
QStringList InstalledWindowFamilies;

// The families of a list that this desktop has. Qt looks up the fallbacks of a family it does
// not find with a sort of every installed face, which cost more than the rest of the font
// work; the families left out would only have led there. (QFontDatabase::hasFamily asks
// fontconfig to resolve each name, which costs as much again.)
QStringList InstalledFamilies(const QStringList &families)
{
    QStringList known = QFontDatabase::families();
    // A family that several foundries make is listed as "Family [foundry]".
    for (QString &family : known) {
        if (const qsizetype foundry = family.indexOf(QLatin1String(" ["));
            foundry > 0 && family.endsWith(QLatin1Char(']')))
            family.truncate(foundry);
    }
    QStringList installed;
    for (const QString &family : families) {
        if (known.contains(family, Qt::CaseInsensitive))
            installed << family;
    }
    return installed.isEmpty() ? families : installed;
}

} // namespace

void LoadBuiltInFonts()
{
    // Stored uncompressed, so the font is read where the executable is mapped, not copied.
    const QByteArray data = EmbeddedResourceBytes(QString::fromLatin1(BuiltInSongResource));
    if (data.isEmpty())
        return; // built without the subset: the installed faces serve
    InstalledSongFamilies.clear();
    InstalledWindowFamilies.clear();
    if (QFontDatabase::addApplicationFontFromData(data) < 0)
        qCWarning(lcFonts, "the built-in Song face cannot be loaded; using the installed faces");
}

QFont SongFont()
{
    if (InstalledSongFamilies.isEmpty()) {
        InstalledSongFamilies = InstalledFamilies(
            {QStringLiteral("SimSun"), QStringLiteral("宋体"), BuiltInSongFamily, QStringLiteral("AR PL UMing CN"),
             QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
             QStringLiteral("WenQuanYi Zen Hei")});
    }
    QFont font;
    font.setFamilies(InstalledSongFamilies);
    font.setStyleHint(QFont::Serif);
    return font;
}

QFont WindowFont()
{
    // The layout was designed for a narrow sans face; prefer one of its metric-alike faces
    // and fall back to the desktop's own. The Chinese captions come from the built-in Song
    // face where the sans face has no such characters, as they do on the original desktop.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (InstalledWindowFamilies.isEmpty()) {
        InstalledWindowFamilies =
            InstalledFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                               QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                               QStringLiteral("Nimbus Sans"), font.family(), BuiltInSongFamily});
    }
    font.setFamilies(InstalledWindowFamilies);
    font.setPixelSize(11);
    return font;
}

} // namespace veltrano
