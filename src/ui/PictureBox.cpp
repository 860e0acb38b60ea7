/*
 * Paints a pixmap with a canvas over it, and turns left presses and drags into signals carrying
 * global positions. Changing either picture schedules a repaint, and paintEvent draws whichever of
 * them exist.
 */
#include "PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace veltrano {

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PictureBox::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

QImage &PictureBox::clearCanvas()
{
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels: 100x40 at ratio 2 gives 200x80, while callers still draw in logical
    // pixels.
    m_canvas = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    m_canvas.setDevicePixelRatio(dpr);
    m_canvas.fill(Qt::transparent);
    update();
    return m_canvas;
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_picture.isNull())
        painter.drawPixmap(rect(), m_picture);
    if (!m_canvas.isNull())
        painter.drawImage(QPointF(0, 0), m_canvas);
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftPressed(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    // A move event's button() is always NoButton, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT leftDragged(event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

} // namespace veltrano
