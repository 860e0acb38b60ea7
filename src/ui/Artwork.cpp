#include "Artwork.h"

#include "Fonts.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace veltrano::artwork {

namespace {

constexpr QSize windowSize(282, 403);

// Where the skin's buttons sit on the window: each is painted over the background it covers,
// so its edges melt into the bands around it.
constexpr QPoint minimisePos(239, 6);
constexpr QPoint closePos(262, 4);
constexpr QPoint missionPos(80, 39);
constexpr QPoint configPos(163, 39);
constexpr QPoint startStopPos(118, 355);

QColor rgb(int r, int g, int b, int a = 255)
{
    return QColor(r, g, b, a);
}

// A transparent pixmap of `size` logical pixels at `dpr`; a painter on it works in logical
// coordinates because the pixmap carries its pixel ratio.
QPixmap makeCanvas(QSize size, qreal dpr)
{
    const QSize device(static_cast<int>(std::ceil(size.width() * dpr)),
                       static_cast<int>(std::ceil(size.height() * dpr)));
    QPixmap pixmap(device);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void beginPainter(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// The whole window skin in window coordinates. The bands run slightly lighter at the top and
// darker at the bottom and hit their flat colour exactly at their centre rows.
void paintSkin(QPainter &p)
{
    p.fillRect(QRectF(0, 0, windowSize.width(), windowSize.height()), Qt::white);

    QLinearGradient header(0, 1, 0, 104);
    header.setColorAt(0.0, rgb(56, 135, 214));
    header.setColorAt(0.5, QColor(headerBlue));
    header.setColorAt(1.0, rgb(33, 106, 184));
    p.fillRect(QRectF(1, 1, 280, 103), header);
    // A faint sheen on the upper edge of the header, as light falling on it from above.
    p.fillRect(QRectF(1, 1, 280, 1), rgb(255, 255, 255, 46));

    p.fillRect(QRectF(1, 104, 280, 250), QColor(pageBlue));
    // A hairline around the spot where the pages lie.
    p.fillRect(QRectF(7, 111, 267, 1), rgb(203, 222, 242));
    p.fillRect(QRectF(7, 345, 267, 1), rgb(203, 222, 242));
    p.fillRect(QRectF(7, 112, 1, 233), rgb(203, 222, 242));
    p.fillRect(QRectF(273, 112, 1, 233), rgb(203, 222, 242));

    QLinearGradient footer(0, 354, 0, 402);
    footer.setColorAt(0.0, rgb(189, 200, 211));
    footer.setColorAt(0.5, QColor(footerGrey));
    footer.setColorAt(1.0, rgb(166, 179, 192));
    p.fillRect(QRectF(1, 354, 280, 48), footer);
    p.fillRect(QRectF(1, 354, 280, 1), rgb(160, 174, 189));
    p.fillRect(QRectF(1, 355, 280, 1), rgb(255, 255, 255, 60));
}

// A picture of `size` whose ground is the skin under the spot `pos` of the window.
QPixmap paintedOnSkin(QSize size, QPoint pos, qreal dpr, const auto &paintContent)
{
    QPixmap pixmap = makeCanvas(size, dpr);
    QPainter p(&pixmap);
    beginPainter(p);
    p.save();
    p.translate(-pos);
    paintSkin(p);
    p.restore();
    paintContent(p);
    return pixmap;
}

QPixmap paintedOnClear(QSize size, qreal dpr, const auto &paintContent)
{
    QPixmap pixmap = makeCanvas(size, dpr);
    QPainter p(&pixmap);
    beginPainter(p);
    paintContent(p);
    return pixmap;
}

QFont songFont(int pixelSize, qreal dpr)
{
    QFont font = SongFont();
    font.setPixelSize(pixelSize);
    // At one device pixel per logical pixel a small Song face is sharpest drawn from its
    // bitmap strikes; smoothing only greys it. Denser screens get the smooth outlines.
    if (dpr < 1.5)
        font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The page button's caption under its symbol.
void paintCaption(QPainter &p, const QString &text)
{
    p.setFont(songFont(12, p.device()->devicePixelRatio()));
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 38, 43, 16), Qt::AlignCenter, text);
}

// Symbols cast a soft shadow one pixel down, so that white reads well on the blue.
void fillWithShadow(QPainter &p, const QPainterPath &path, const QColor &colour)
{
    p.fillPath(path.translated(0, 1), rgb(0, 40, 90, 60));
    p.fillPath(path, colour);
}

// The power symbol: an open ring with a bar through its gap. `centre` is the ring's centre.
QPainterPath powerPath(QPointF centre, qreal radius, qreal barTop, qreal barBottom)
{
    QPainterPath path;
    const QRectF ring(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcMoveTo(ring, 52);
    path.arcTo(ring, 52, -284);
    path.moveTo(centre.x(), barTop);
    path.lineTo(centre.x(), barBottom);
    return path;
}

void strokePath(QPainter &p, const QPainterPath &path, const QBrush &brush, qreal width)
{
    p.strokePath(path, QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QPainterPath roundedTriangle(QPointF a, QPointF b, QPointF c, qreal radius)
{
    // Corners cut back along both edges and joined with a quadratic curve through the corner.
    const QPointF pts[3] = {a, b, c};
    QPainterPath path;
    for (int i = 0; i < 3; ++i) {
        const QPointF prev = pts[(i + 2) % 3];
        const QPointF cur = pts[i];
        const QPointF next = pts[(i + 1) % 3];
        const QPointF toPrev = prev - cur;
        const QPointF toNext = next - cur;
        const qreal lenPrev = std::hypot(toPrev.x(), toPrev.y());
        const qreal lenNext = std::hypot(toNext.x(), toNext.y());
        const QPointF in = cur + toPrev * (radius / lenPrev);
        const QPointF out = cur + toNext * (radius / lenNext);
        if (i == 0)
            path.moveTo(in);
        else
            path.lineTo(in);
        path.quadTo(cur, out);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QPixmap background(qreal dpr)
{
    QPixmap pixmap = makeCanvas(windowSize, dpr);
    QPainter p(&pixmap);
    paintSkin(p);
    return pixmap;
}

QPixmap minimiseButton(bool hot, qreal dpr)
{
    return paintedOnSkin(QSize(20, 12), minimisePos, dpr, [hot](QPainter &p) {
        const QRectF bar(5, 8, 10, 2);
        if (!hot)
            p.fillRect(bar.translated(0, 1), rgb(0, 40, 90, 50));
        p.fillRect(bar, hot ? rgb(255, 160, 160) : QColor(Qt::white));
    });
}

QPixmap closeButton(bool hot, qreal dpr)
{
    return paintedOnSkin(QSize(16, 16), closePos, dpr, [hot](QPainter &p) {
        QPainterPath cross;
        cross.moveTo(4.5, 4.5);
        cross.lineTo(11.5, 11.5);
        cross.moveTo(11.5, 4.5);
        cross.lineTo(4.5, 11.5);
        if (!hot)
            strokePath(p, cross.translated(0, 1), rgb(0, 40, 90, 50), 2.0);
        strokePath(p, cross, hot ? rgb(255, 72, 72) : QColor(Qt::white), 2.0);
    });
}

QPixmap missionPageButton(qreal dpr)
{
    return paintedOnSkin(QSize(43, 57), missionPos, dpr, [](QPainter &p) {
        QPainterPath building;
        building.setFillRule(Qt::WindingFill);
        // Pediment with a round window cut into it.
        QPainterPath roof;
        roof.moveTo(7, 13);
        roof.lineTo(21.5, 4);
        roof.lineTo(36, 13);
        roof.closeSubpath();
        QPainterPath window;
        window.addEllipse(QPointF(21.5, 10), 1.6, 1.6);
        building.addPath(roof.subtracted(window));
        building.addRect(9, 14, 25, 2);
        for (const int x : {11, 17, 23, 29})
            building.addRect(x, 17, 3, 9);
        building.addRect(9, 27, 25, 2);
        building.addRect(7, 30, 29, 2);
        fillWithShadow(p, building.simplified(), Qt::white);
        paintCaption(p, QStringLiteral("任务"));
    });
}

QPixmap configPageButton(qreal dpr)
{
    return paintedOnSkin(QSize(43, 57), configPos, dpr, [](QPainter &p) {
        // Drawn lying along the x axis with the jaws at the origin, then turned to point up
        // and right.
        QPainterPath head;
        head.addEllipse(QPointF(0, 0), 7.0, 7.0);
        QPainterPath handle;
        handle.addRoundedRect(QRectF(2, -2.6, 22, 5.2), 2.6, 2.6);
        QPainterPath jaws;
        jaws.addRect(QRectF(-8, -2.6, 7.5, 5.2));
        QPainterPath hole;
        hole.addEllipse(QPointF(20.8, 0), 1.2, 1.2);
        QPainterPath wrench = head.united(handle).subtracted(jaws).subtracted(hole);

        QTransform turn;
        turn.rotate(135);
        wrench = turn.map(wrench);
        const QPointF shift = QPointF(21.5, 18) - wrench.boundingRect().center();
        fillWithShadow(p, wrench.translated(shift), Qt::white);
        paintCaption(p, QStringLiteral("设置"));
    });
}

QPixmap stopAlarmGlyph(qreal dpr)
{
    return paintedOnClear(QSize(16, 16), dpr, [](QPainter &p) {
        const QPointF centre(8, 8);
        QRadialGradient fill(QPointF(6.2, 5.6), 8.0);
        fill.setColorAt(0.0, rgb(255, 122, 110));
        fill.setColorAt(0.55, rgb(232, 52, 48));
        fill.setColorAt(1.0, rgb(190, 28, 30));
        p.setPen(QPen(rgb(160, 20, 24), 1.0));
        p.setBrush(fill);
        p.drawEllipse(centre, 6.5, 6.5);
        // A soft highlight near the top.
        QRadialGradient shine(QPointF(7, 5), 3.5);
        shine.setColorAt(0.0, rgb(255, 255, 255, 120));
        shine.setColorAt(1.0, rgb(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(shine);
        p.drawEllipse(QPointF(7, 5), 3.5, 3.0);
    });
}

QPixmap startStopImage(int index, qreal dpr)
{
    index = std::clamp(index, 0, startStopImageCount - 1);
    const bool running = index >= 2;
    const bool hot = index % 2 == 1;
    return paintedOnSkin(QSize(45, 45), startStopPos, dpr, [running, hot](QPainter &p) {
        const QPointF centre(22.5, 22.5);
        const qreal faceRadius = 17.5;
        p.setPen(Qt::NoPen);

        if (hot) {
            QRadialGradient glow(centre, 22.5);
            glow.setColorAt(faceRadius / 22.5, rgb(255, 255, 255, 170));
            glow.setColorAt(1.0, rgb(255, 255, 255, 0));
            p.setBrush(glow);
            p.drawEllipse(centre, 22.5, 22.5);
        }

        // The round face, with a faint shadow below it.
        p.setBrush(rgb(40, 60, 90, 45));
        p.drawEllipse(centre + QPointF(0, 1), faceRadius + 0.5, faceRadius + 0.5);
        QLinearGradient face(0, centre.y() - faceRadius, 0, centre.y() + faceRadius);
        face.setColorAt(0.0, hot ? rgb(255, 255, 255) : rgb(250, 252, 254));
        face.setColorAt(1.0, hot ? rgb(234, 240, 247) : rgb(220, 228, 237));
        p.setBrush(face);
        p.setPen(QPen(rgb(141, 156, 173), 1.0));
        p.drawEllipse(centre, faceRadius, faceRadius);
        p.setPen(Qt::NoPen);

        QPainterPath mark;
        QLinearGradient colour(0, 13, 0, 32);
        if (running) {
            mark.addRoundedRect(QRectF(15.5, 15.5, 14, 14), 3, 3);
            colour.setColorAt(0.0, rgb(244, 96, 84));
            colour.setColorAt(1.0, rgb(200, 34, 36));
        } else {
            mark = roundedTriangle(QPointF(18, 13.5), QPointF(18, 31.5), QPointF(32.5, 22.5), 2.2);
            colour.setColorAt(0.0, rgb(72, 152, 232));
            colour.setColorAt(1.0, rgb(30, 100, 180));
        }
        p.fillPath(mark, colour);
    });
}

QPixmap trayFrame(int index, qreal dpr)
{
    index = std::clamp(index, 0, trayFrameCount - 1);
    return paintedOnClear(QSize(16, 16), dpr, [index](QPainter &p) {
        const QPainterPath power = powerPath(QPointF(8, 8.5), 5.5, 2.0, 7.5);
        strokePath(p, power, index == 0 ? rgb(16, 42, 82) : rgb(226, 28, 36), 4.0);
        QLinearGradient blue(0, 2, 0, 14);
        blue.setColorAt(0.0, rgb(92, 170, 245));
        blue.setColorAt(1.0, rgb(42, 119, 199));
        strokePath(p, power, blue, 2.0);
    });
}

QPixmap programIcon(int size, qreal dpr)
{
    return paintedOnClear(QSize(size, size), dpr, [size](QPainter &p) {
        const qreal s = size;
        const qreal inset = std::max(0.5, s * 0.055);
        const QRectF tile(inset, inset, s - 2 * inset, s - 2 * inset);
        const qreal corner = s * 0.2;

        if (size >= 32) {
            // A soft drop shadow under the tile on the larger sizes.
            for (int i = 3; i >= 1; --i) {
                const qreal grow = s * 0.008 * i;
                p.setPen(Qt::NoPen);
                p.setBrush(rgb(10, 30, 60, 18));
                p.drawRoundedRect(tile.adjusted(-grow, -grow + s * 0.012 * i, grow, grow + s * 0.012 * i),
                                  corner + grow, corner + grow);
            }
        }

        QLinearGradient fill(0, tile.top(), 0, tile.bottom());
        fill.setColorAt(0.0, rgb(78, 160, 240));
        fill.setColorAt(1.0, rgb(30, 100, 180));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(tile, corner, corner);

        // Light on the upper half of the tile.
        QLinearGradient sheen(0, tile.top(), 0, tile.center().y());
        sheen.setColorAt(0.0, rgb(255, 255, 255, 60));
        sheen.setColorAt(1.0, rgb(255, 255, 255, 0));
        p.setBrush(sheen);
        p.drawRoundedRect(tile, corner, corner);

        const qreal stroke = std::max(2.0, s * 0.085);
        const QPointF centre(s / 2, s * 0.53);
        const qreal radius = s * 0.25;
        const QPainterPath power = powerPath(centre, radius, s * 0.2, s * 0.5);
        if (size >= 32)
            strokePath(p, power.translated(0, s * 0.012), rgb(0, 30, 70, 70), stroke);
        strokePath(p, power, Qt::white, stroke);
    });
}

QIcon programQIcon()
{
    QIcon icon;
    // The sizes window managers show; every size is drawn at start-up and sent to the X
    // server, so none larger (the launcher and menus take the installed theme icon).
    for (const int size : {16, 24, 32, 48, 64})
        icon.addPixmap(programIcon(size));
    return icon;
}

} // namespace veltrano::artwork
