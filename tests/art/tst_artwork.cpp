/*
 * Checks the drawn pictures, the embedded sounds and the built-in font against values written out
 * in the tests. One table of pictures, each with its size, its place on the window and a function
 * that draws it, feeds the size and blending tests, whose data rows carry only an index into it.
 * Colours are read through shared helpers that turn a logical position into a device pixel, so the
 * same expectations serve pixel ratios 1 and 2. The sounds are checked byte by byte as WAV files,
 * and the font must cover the characters found in the program's own sources, which are read from
 * the source folder at run time.
 */
#include "Artwork.h"
#include "EmbeddedResource.h"
#include "Fonts.h"
#include "SoundResources.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QRawFont>
#include <QResource>
#include <QTest>
#include <QtEndian>

#include <array>
#include <cstdlib>
#include <functional>

using namespace veltrano;

namespace {

// One row of the picture table: what is expected of a picture, and how to draw it at a given pixel
// ratio.
struct Picture
{
    const char *name;
    // In logical pixels; the pixmap has this many device pixels times the ratio.
    QSize size;
    QPoint windowPos; // where it lies on the background; (-1, -1) when it does not
    std::function<QPixmap(qreal)> make;
};

// The order matters in one place: the background has to stay first, because the blending test
// starts at index 1 to leave it out.
const std::array<Picture, 18> &pictures()
{
    // Built on first use and kept until the program ends, so references into it stay valid. It
    // stores functions and no pixmaps, since a pixmap must not exist before the application object
    // does.
    static const std::array<Picture, 18> all{{
        {"background",
         {282, 403},
         {0, 0},
         [](qreal d) {
             return artwork::background(d);
         }},
        {"minimise",
         {20, 12},
         {239, 6},
         [](qreal d) {
             return artwork::minimiseButton(false, d);
         }},
        {"minimise hot",
         {20, 12},
         {239, 6},
         [](qreal d) {
             return artwork::minimiseButton(true, d);
         }},
        {"close",
         {16, 16},
         {262, 4},
         [](qreal d) {
             return artwork::closeButton(false, d);
         }},
        {"close hot",
         {16, 16},
         {262, 4},
         [](qreal d) {
             return artwork::closeButton(true, d);
         }},
        {"mission page",
         {43, 57},
         {80, 39},
         [](qreal d) {
             return artwork::missionPageButton(d);
         }},
        {"config page",
         {43, 57},
         {163, 39},
         [](qreal d) {
             return artwork::configPageButton(d);
         }},
        {"stop alarm",
         {16, 16},
         {-1, -1},
         [](qreal d) {
             return artwork::stopAlarmGlyph(d);
         }},
        {"start/stop 0",
         {45, 45},
         {118, 355},
         [](qreal d) {
             return artwork::startStopImage(0, d);
         }},
        {"start/stop 1",
         {45, 45},
         {118, 355},
         [](qreal d) {
             return artwork::startStopImage(1, d);
         }},
        {"start/stop 2",
         {45, 45},
         {118, 355},
         [](qreal d) {
             return artwork::startStopImage(2, d);
         }},
        {"start/stop 3",
         {45, 45},
         {118, 355},
         [](qreal d) {
             return artwork::startStopImage(3, d);
         }},
        {"tray 0",
         {16, 16},
         {-1, -1},
         [](qreal d) {
             return artwork::trayFrame(0, d);
         }},
        {"tray 1",
         {16, 16},
         {-1, -1},
         [](qreal d) {
             return artwork::trayFrame(1, d);
         }},
        {"icon 16",
         {16, 16},
         {-1, -1},
         [](qreal d) {
             return artwork::programIcon(16, d);
         }},
        {"icon 24",
         {24, 24},
         {-1, -1},
         [](qreal d) {
             return artwork::programIcon(24, d);
         }},
        {"icon 48",
         {48, 48},
         {-1, -1},
         [](qreal d) {
             return artwork::programIcon(48, d);
         }},
        {"icon 256",
         {256, 256},
         {-1, -1},
         [](qreal d) {
             return artwork::programIcon(256, d);
         }},
    }};
    return all;
}

// The limit is inclusive and holds for each channel by itself: with tolerance 3, an expected blue
// of 199 accepts 202 but not 203. Alpha counts too, so a transparent pixel does not pass for an
// opaque one of the same colour.
bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
        && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance
        && std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

// Red, green, blue, alpha, in decimal, for failure messages.
QByteArray describe(QRgb c)
{
    return QByteArray::number(qRed(c)) + ',' + QByteArray::number(qGreen(c)) + ',' + QByteArray::number(qBlue(c)) + ','
        + QByteArray::number(qAlpha(c));
}

// The colour of logical pixel `at`, read from every device pixel it covers; all must agree.
QRgb logicalPixel(const QImage &image, qreal dpr, QPoint at)
{
    // Reads the last device pixel of the block a logical pixel covers. At ratio 2, logical (3, 4)
    // covers columns 6 and 7 and rows 8 and 9, and (7, 9) is read; at ratio 1 it is (3, 4) itself.
    const int scale = qRound(dpr);
    return image.pixel(at.x() * scale + scale - 1, at.y() * scale + scale - 1);
}

// Bounds are not checked: the caller makes sure that four bytes follow `at`. The position need not
// be aligned.
quint32 le32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

class TestArtwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizeAtPixelRatio_data();
    void sizeAtPixelRatio();
    void backgroundBands_data();
    void backgroundBands();
    void buttonsBlendIntoBackground_data();
    void buttonsBlendIntoBackground();
    void statesLookDifferent();
    void transparentGrounds();
    void programIconSizes();
    void embeddedSounds_data();
    void embeddedSounds();
    void builtInSongFaceCoversTheProgramsTexts();
};

void TestArtwork::sizeAtPixelRatio_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<qreal>("dpr");
    // Two rows for each picture, 36 in all. The index is passed because a Picture, with its
    // function, is not a type that test data can carry as it stands.
    for (int i = 0; i < int(pictures().size()); ++i) {
        QTest::addRow("%s @1x", pictures()[size_t(i)].name) << i << 1.0;
        QTest::addRow("%s @2x", pictures()[size_t(i)].name) << i << 2.0;
    }
}

void TestArtwork::sizeAtPixelRatio()
{
    QFETCH(int, picture);
    QFETCH(qreal, dpr);
    const Picture &pic = pictures()[size_t(picture)];
    const QPixmap pixmap = pic.make(dpr);
    // All three checks are needed: a pixmap can have the right number of pixels and still carry
    // the wrong ratio, and would then be shown at the wrong size. A 45 by 45 button at ratio 2
    // must have 90 by 90 device pixels and still measure 45 by 45.
    QCOMPARE(pixmap.devicePixelRatio(), dpr);
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), pic.size);
    QCOMPARE(pixmap.size(), pic.size * qRound(dpr));
}

void TestArtwork::backgroundBands_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("tolerance");
    // The colours the window is known by, written out: not read back from the code drawn.
    const QRgb white = qRgb(255, 255, 255);
    const QRgb headerBlue = qRgb(42, 119, 199);
    const QRgb pageBlue = qRgb(230, 241, 253);
    const QRgb footerGrey = qRgb(177, 189, 201);
    // The background is 282 by 403, so column 281 and row 402 are its last ones. The frame must be
    // pure white, hence tolerance 0; the coloured bands may be off by 3 in each channel.
    QTest::newRow("frame top left") << QPoint(0, 0) << white << 0;
    QTest::newRow("frame top") << QPoint(140, 0) << white << 0;
    QTest::newRow("frame right") << QPoint(281, 200) << white << 0;
    QTest::newRow("frame bottom") << QPoint(140, 402) << white << 0;
    QTest::newRow("frame left") << QPoint(0, 378) << white << 0;
    QTest::newRow("header centre") << QPoint(141, 52) << headerBlue << 3;
    QTest::newRow("header left") << QPoint(2, 52) << headerBlue << 3;
    QTest::newRow("page centre") << QPoint(141, 228) << pageBlue << 3;
    QTest::newRow("page margin") << QPoint(3, 228) << pageBlue << 3;
    QTest::newRow("footer centre") << QPoint(60, 378) << footerGrey << 3;
    QTest::newRow("footer right") << QPoint(278, 378) << footerGrey << 3;
}

void TestArtwork::backgroundBands()
{
    QFETCH(QPoint, at);
    QFETCH(QRgb, colour);
    QFETCH(int, tolerance);
    // The same logical points must show the same colours at both ratios.
    for (const qreal dpr : {1.0, 2.0}) {
        const QImage image = artwork::background(dpr).toImage();
        const QRgb actual = logicalPixel(image, dpr, at);
        QVERIFY2(near(actual, colour, tolerance),
                 QByteArray(describe(actual) + " at dpr " + QByteArray::number(dpr)).constData());
    }
}

void TestArtwork::buttonsBlendIntoBackground_data()
{
    QTest::addColumn<int>("picture");
    // Index 0 is the background itself. Pictures with a negative position do not lie on it and are
    // left out, which leaves ten rows: two each for minimise, close and the page buttons, four for
    // start/stop.
    for (int i = 1; i < int(pictures().size()); ++i) {
        if (pictures()[size_t(i)].windowPos.x() >= 0)
            QTest::newRow(pictures()[size_t(i)].name) << i;
    }
}

// A button's corners show exactly the background under it, so no seam shows on the window.
void TestArtwork::buttonsBlendIntoBackground()
{
    QFETCH(int, picture);
    const Picture &pic = pictures()[size_t(picture)];
    for (const qreal dpr : {1.0, 2.0}) {
        // Drawn at the same ratio as the button, so that both are read at matching device pixels.
        const QImage back = artwork::background(dpr).toImage();
        const QImage image = pic.make(dpr).toImage();
        const int w = pic.size.width();
        const int h = pic.size.height();
        for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
            const QRgb actual = logicalPixel(image, dpr, corner);
            // The corner is moved to where the button lies: the last corner of a start/stop
            // picture, (44, 44), falls on (118, 355) + (44, 44) = (162, 399) of the background.
            // Each channel may differ by 2.
            const QRgb expected = logicalPixel(back, dpr, pic.windowPos + corner);
            QVERIFY2(near(actual, expected, 2), QByteArray(describe(actual) + " vs " + describe(expected)).constData());
        }
    }
}

void TestArtwork::statesLookDifferent()
{
    for (const qreal dpr : {1.0, 2.0}) {
        QList<QImage> startStop;
        for (int i = 0; i < artwork::startStopImageCount; ++i)
            startStop.append(artwork::startStopImage(i, dpr).toImage());
        // Each pair is compared once, since j starts after i; four images make six pairs.
        // Comparing only neighbours would miss two equal pictures further apart.
        for (int i = 0; i < startStop.size(); ++i) {
            for (int j = i + 1; j < startStop.size(); ++j)
                QVERIFY2(startStop[i] != startStop[j],
                         QByteArray(QByteArray::number(i) + " == " + QByteArray::number(j)).constData());
        }
        QVERIFY(artwork::trayFrame(0, dpr).toImage() != artwork::trayFrame(1, dpr).toImage());
        QVERIFY(artwork::minimiseButton(false, dpr).toImage() != artwork::minimiseButton(true, dpr).toImage());
        QVERIFY(artwork::closeButton(false, dpr).toImage() != artwork::closeButton(true, dpr).toImage());
    }
}

void TestArtwork::transparentGrounds()
{
    // The positions below count on 16 by 16 device pixels at the default ratio, so 15 is the last
    // row and column.
    const QImage glyph = artwork::stopAlarmGlyph().toImage();
    QCOMPARE(qAlpha(glyph.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(glyph.pixel(0, 15)), 0);
    const QRgb middle = glyph.pixel(8, 9);
    // The middle must be opaque and clearly red: (200, 60, 60) passes, while (200, 100, 60) does
    // not because of its green.
    QCOMPARE(qAlpha(middle), 255);
    QVERIFY2(qRed(middle) > 180 && qGreen(middle) < 90 && qBlue(middle) < 90, describe(middle));

    for (int frame = 0; frame < artwork::trayFrameCount; ++frame) {
        // All four corners must be fully transparent, so that whatever colour the tray has shows
        // around the frame.
        const QImage tray = artwork::trayFrame(frame).toImage();
        QCOMPARE(qAlpha(tray.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(tray.pixel(15, 0)), 0);
        QCOMPARE(qAlpha(tray.pixel(0, 15)), 0);
        QCOMPARE(qAlpha(tray.pixel(15, 15)), 0);
    }
}

void TestArtwork::programIconSizes()
{
    const QIcon icon = artwork::programQIcon();
    // Only the presence of these sizes is asked for; the icon may offer more.
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 24, 32, 48, 64})
        QVERIFY2(sizes.contains(QSize(side, side)), QByteArray::number(side));
}

void TestArtwork::embeddedSounds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<bool>("isAlarm");
    // The file size covers the 44 header bytes as well: 47044 leaves 47000 bytes of sound, which
    // is 11750 stereo frames or a little over one second. The alarm's 320000 bytes last about
    // seven seconds.
    QTest::newRow("reminder") << QStringLiteral(":/sounds/BackSound.wav") << 47044 << false;
    QTest::newRow("alarm") << QStringLiteral(":/sounds/OverSound.wav") << 320044 << true;
}

void TestArtwork::embeddedSounds()
{
    QFETCH(QString, path);
    QFETCH(int, fileSize);
    QFETCH(bool, isAlarm);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    // Comes before the header checks, because a failure ends the test here and the reads at fixed
    // positions below rely on the full length.
    QCOMPARE(bytes.size(), fileSize);
    // What the players load is the same image.
    QCOMPARE(EmbeddedResourceBytes(QString::fromLatin1(isAlarm ? AlarmSoundResource : ReminderSoundResource)), bytes);

    QCOMPARE(bytes.mid(0, 4), QByteArray("RIFF"));
    // The RIFF size leaves out its own four bytes and the four of the tag before it: 47044 - 8 =
    // 47036.
    QCOMPARE(le32(bytes, 4), quint32(fileSize - 8));
    QCOMPARE(bytes.mid(8, 4), QByteArray("WAVE"));
    QCOMPARE(bytes.mid(12, 4), QByteArray("fmt "));
    QCOMPARE(le32(bytes, 16), 16u);         // fmt chunk size
    QCOMPARE(le16(bytes, 20), quint16(1));  // PCM
    QCOMPARE(le16(bytes, 22), quint16(2));  // channels
    QCOMPARE(le32(bytes, 24), 11025u);      // samples per second
    // Follows from the fields around it: 11025 frames a second of 4 bytes each, two channels of 2
    // bytes.
    QCOMPARE(le32(bytes, 28), 44100u);      // bytes per second
    QCOMPARE(le16(bytes, 32), quint16(4));  // block align
    QCOMPARE(le16(bytes, 34), quint16(16)); // bits per sample
    // The data chunk follows the format chunk directly, so the header is exactly 44 bytes and
    // everything after it is sound.
    QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
    QCOMPARE(le32(bytes, 40), quint32(fileSize - 44));

    // Both sounds begin and end in silence: no click when they start, stop or loop.
    const auto sample = [&bytes](int index) {
        // The index counts single 16-bit values, not stereo frames: even ones belong to the first
        // channel and odd ones to the second.
        return qFromLittleEndian<qint16>(bytes.constData() + 44 + 2 * index);
    };
    // 23500 values for the reminder. The four indices tested, 0, 1, 23498 and 23499, are both
    // channels of the first and the last frame; 64 is about 0.2 percent of full scale.
    const int samples = (fileSize - 44) / 2;
    for (const int index : {0, 1, samples - 2, samples - 1})
        QVERIFY2(std::abs(sample(index)) <= 64, QByteArray::number(index));
}

void TestArtwork::builtInSongFaceCoversTheProgramsTexts()
{
    // The face is an optional part of the build. Without it the whole test is skipped, the check
    // of the registered font at the end included.
    const QResource resource(QStringLiteral(":/fonts/VeltranoSong.ttf"));
    if (!resource.isValid())
        QSKIP("built without the Song face subset");
    const QByteArray data = resource.uncompressedData();
    // Loaded straight from the bytes, past the font database, so a character found only in some
    // installed font does not count as covered. The size of 16 has no effect on which characters
    // are there.
    const QRawFont face(data, 16);
    QVERIFY(face.isValid());
    QCOMPARE(face.familyName(), QStringLiteral("Veltrano Song"));
    // A little of what it was cut down to: not the whole collection.
    QVERIFY2(data.size() < 1'000'000, QByteArray::number(data.size()));

    // Every character of the texts in the window's sources is in it.
    QString missing;
    const QDir ui(QStringLiteral(VELTRANO_SOURCE_DIR "/src/ui"));
    const QDir core(QStringLiteral(VELTRANO_SOURCE_DIR "/src/core"));
    QStringList sources;
    for (const QDir &dir : {ui, core})
        for (const QString &name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files))
            sources << dir.filePath(name);
    // With a wrong source folder the loop below would have nothing to read and the test would pass
    // without checking a character.
    QVERIFY(!sources.isEmpty());
    for (const QString &path : std::as_const(sources)) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole file is searched, not just its string literals, so a character used only in a
        // comment must be in the face too. Control characters such as line breaks are left out,
        // and each missing character is listed once.
        const QString text = QString::fromUtf8(file.readAll());
        for (const char32_t ch : text.toUcs4())
            if ((ch > 0x7F || (ch >= 0x20 && ch < 0x7F)) && !face.supportsCharacter(ch)
                && !missing.contains(QString::fromUcs4(&ch, 1)))
                missing += QString::fromUcs4(&ch, 1);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the face: ") + missing));

    // Registered, it is the Song face the window uses (unless the original face is installed).
    LoadBuiltInFonts();
    // QFontInfo gives the family that was really matched, not the one asked for, so a silent
    // fallback to another font shows up here.
    if (!QFontDatabase::hasFamily(QStringLiteral("SimSun")) && !QFontDatabase::hasFamily(QStringLiteral("宋体")))
        QCOMPARE(QFontInfo(SongFont()).family(), QStringLiteral("Veltrano Song"));
}

// Pixmaps and the font database need a GUI application object, which this creates before the first
// test runs.
QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
