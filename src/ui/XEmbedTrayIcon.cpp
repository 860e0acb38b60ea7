#include "XEmbedTrayIcon.h"

#include "TrayHostWatch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

namespace veltrano {

XEmbedTrayIcon::XEmbedTrayIcon(TrayHostWatch &hosts)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
    , m_hosts(hosts)
{
    // Qt's xcb backend knows a tray icon's window by this name (its window's, with "Window"
    // added): it gives it the tray's visual and maps it only once the tray has taken it in.
    setObjectName(QStringLiteral("QSystemTrayIconSys"));
    setWindowTitle(QStringLiteral("Veltrano"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_QuitOnClose, false);
    // The size trays give their icons; each tray then sets its own.
    const QSize size(22, 22);
    setGeometry(QRect(QPoint(0, 0), size));
    setMinimumSize(size);
    setAttribute(Qt::WA_TranslucentBackground, m_hosts.trayHasAlpha());
}

bool XEmbedTrayIcon::dock()
{
    winId();
    if (!m_hosts.dock(windowHandle()))
        return false;
    m_background = {};
    show();
    return true;
}

void XEmbedTrayIcon::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void XEmbedTrayIcon::showMessage(const QString &title, const QString &text)
{
    QToolTip::showText(mapToGlobal(rect().center()), title + u'\n' + text, this, {}, 10'000);
}

void XEmbedTrayIcon::mousePressEvent(QMouseEvent *event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        Q_EMIT activated(QSystemTrayIcon::Trigger);
        break;
    case Qt::RightButton:
        Q_EMIT activated(QSystemTrayIcon::Context);
        break;
    case Qt::MiddleButton:
        Q_EMIT activated(QSystemTrayIcon::MiddleClick);
        break;
    default:
        break;
    }
}

void XEmbedTrayIcon::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT activated(QSystemTrayIcon::DoubleClick);
}

void XEmbedTrayIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // The window's X background is its parent's: read once it shows, before the icon is
        // drawn over it.
        if (m_background.isNull() && screen())
            m_background = screen()->grabWindow(winId(), 0, 0, width(), height());
        painter.drawPixmap(0, 0, m_background);
    }
    m_icon.paint(&painter, rect());
}

void XEmbedTrayIcon::resizeEvent(QResizeEvent *event)
{
    // Sized by the tray as it takes the icon in: the X server shows the parent's pixels anew.
    m_background = {};
    update();
    QWidget::resizeEvent(event);
}

} // namespace veltrano
