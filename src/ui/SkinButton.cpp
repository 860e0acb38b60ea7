#include "SkinButton.h"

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
    return m_up.isNull() ? QSize(16, 16) : m_up.deviceIndependentSize().toSize();
}

void SkinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap &shown = (underMouse() && !m_hot.isNull()) ? m_hot : m_up;
    if (!shown.isNull())
        painter.drawPixmap(rect(), shown);
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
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

} // namespace veltrano
