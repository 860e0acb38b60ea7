// Window behaviour: dragging by the background, hiding into the tray, closing, and the two
// pages with their drawings.
#include "TfShutDown1.h"

#include "Fonts.h"
#include "NoticeBox.h"
#include "PictureBox.h"
#include "RunPresenter.h"
#include "TfMessage1.h"
#include "TrayIcon.h"
#include "WindowActivation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QPainter>
#include <QWindow>

namespace veltrano {

// Handles the window's drag, hide, raise and quit gestures and repaints its two picture pages. The
// close button and a close from the window system both end the program, while minimizing only
// hides the window, so BringToUser has to bring it back. A page switch hides the old panel,
// redraws the new page and then shows it; each drawing starts from clearCanvas(), so repeated
// visits do not pile strokes up.
void TfShutDown1::BeginWindowDrag(QPoint globalPos)
{
    // The window system moves the window where it can; elsewhere it follows the pointer.
    if (!m_systemMoveTried) {
        m_systemMoveTried = true;
        m_systemMoveWorks = windowHandle() && windowHandle()->startSystemMove();
    }
    // A pointer at (500, 300) with an offset of (20, 10) puts the window's corner at (480, 290).
    if (!m_systemMoveWorks)
        move(globalPos - m_dragOffset);
}

void TfShutDown1::rbtnMinimize1Click()
{
    // Without a tray the hidden window could not be brought back.
    if (!RzTrayIcon1->isAvailable()) {
        ShowNotice(this, QStringLiteral("系统托盘不可用，窗口无法隐藏到托盘。"));
        return;
    }
    hide();
}

void TfShutDown1::RzTrayIcon1LButtonDblClick()
{
    BringToUser();
}

void TfShutDown1::BringToUser(const QString &activation)
{
    // show() alone does nothing for a window Qt still counts as visible, minimised or not.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    static QtWindowActivation qtOnly;
    WindowActivation *way = m_services.windowActivation ? m_services.windowActivation : &qtOnly;
    way->bringToUser(windowHandle(), activation);
}

void TfShutDown1::setOverlay(TfMessage1 *overlay)
{
    m_presenter->setOverlay(overlay);
    if (overlay)
        connect(overlay, &TfMessage1::mainWindowToggleRequested, this, &TfShutDown1::ToggleFromOverlay);
}

void TfShutDown1::ToggleFromOverlay()
{
    if (isVisible())
        hide();
    else
        BringToUser();
}

void TfShutDown1::rbtnClose1Click()
{
    QApplication::quit();
}

void TfShutDown1::closeEvent(QCloseEvent *event)
{
    // In Qt 6, quit() first asks open windows to close; an ignored event here would cancel it.
    event->accept();
    QApplication::quit();
}

void TfShutDown1::FormShow()
{
    DrawMissionPage();
}

void TfShutDown1::rbtnMission1Click()
{
    pConfig1->hide();
    DrawMissionPage();
    pMission1->show();
}

void TfShutDown1::rbtnConfig1Click()
{
    pMission1->hide();
    DrawConfigPage();
    pConfig1->show();
}

void TfShutDown1::DrawMissionPage()
{
    QImage &canvas = imgMission1->clearCanvas();
    QPainter painter(&canvas);
    painter.setPen(QPen(QColor(42, 119, 199), 2));
    painter.drawLine(5, 35, 180, 35);
    painter.drawLine(180, 6, 180, 64);
    painter.drawLine(180, 6, 260, 6);
    painter.drawLine(180, 64, 260, 64);
}

void TfShutDown1::DrawConfigPage()
{
    QImage &canvas = imgConfig1->clearCanvas();
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = palette().color(QPalette::WindowText);

    // drawText takes a baseline, hence top plus the ascent. The text starts at x = 2, so the rule
    // begins where it ends: a width of 40 gives a rule from 42 to 240.
    const auto heading = [&](const QString &text, int top, int ruleY) {
        QFont font = SongFont();
        font.setPointSize(14);
        painter.setFont(font);
        painter.setPen(ink);
        const QFontMetrics metrics(font);
        painter.drawText(QPoint(2, top + metrics.ascent()), text);
        const int width = metrics.horizontalAdvance(text);
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(width + 2, ruleY, width + 200, ruleY);
    };
    const auto line = [&](const QString &text, int top) {
        QFont font = SongFont();
        font.setPointSize(9);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QPoint(50, top + QFontMetrics(font).ascent()), text);
    };

    heading(QStringLiteral("设置"), 2, 12);
    heading(QStringLiteral("关于"), 160, 167);
    line(QStringLiteral("Veltrano3.1"), 175);
    line(QStringLiteral("Copyright © 2026 Veltrano"), 195);
    line(QStringLiteral("www.veltrano.org"), 215);
}

} // namespace veltrano
