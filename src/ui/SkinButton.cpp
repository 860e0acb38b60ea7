/*
 * Draws a button from its pixmaps and adds a focus ring that depends on how the focus came. Enter
 * and leave events ask for a repaint, in which paintEvent picks the picture anew; the focus and
 * key handlers maintain the flag it tests along with hasFocus().
 */
#include "SkinButton.h"

#include <QFocusEvent>
#include <QPainter>

namespace veltrano {

SkinButton::SkinButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void SkinButton::setUpPicture(const QPixmap &picture)
{
    m_up = picture;
    update();
}

void SkinButton::setHotPicture(const QPixmap &picture)
{
    m_hot = picture;
    update();
}

QSize SkinButton::sizeHint() const
{
    // In logical pixels: a 90x90 pixmap at ratio 2 gives 45x45.
    return m_up.isNull() ? QSize(16, 16) : m_up.deviceIndependentSize().toSize();
}

void SkinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap &shown = (underMouse() && !m_hot.isNull()) ? m_hot : m_up;
    if (!shown.isNull())
        painter.drawPixmap(rect(), shown);
    // A one-pixel outline reaches one pixel beyond the rectangle's size, so the ring is shrunk to
    // keep its right and bottom sides inside the widget.
    if (hasFocus() && m_showFocus) {
        // White under black dots: seen on the blue header and on the grey band alike.
        const QRect ring = rect().adjusted(0, 0, -1, -1);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(ring);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(ring);
    }
}

void SkinButton::enterEvent(QEnterEvent *event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

void SkinButton::focusInEvent(QFocusEvent *event)
{
    m_showFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SkinButton::focusOutEvent(QFocusEvent *event)
{
    m_showFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void SkinButton::keyPressEvent(QKeyEvent *event)
{
    // Focus that came by another way, such as window activation, gets its ring at the first key
    // press.
    if (!m_showFocus) {
        m_showFocus = true;
        update();
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace veltrano
