/*
 * Flashes a border round the primary screen, red and then green for about 100 ms each. A flash
 * enters at phase 1; showPhase draws the phase and starts a one-shot timer, whose timeout picks
 * the next phase from m_phase until 0 hides the frame. The four edge windows are built when first
 * needed, then hidden and reused until the destructor.
 */
#include "ScreenFrameFlasher.h"

#include "AssistiveTechnology.h"
#include "TaskbarPresence.h"

#include <QGuiApplication>
#include <QScreen>

using namespace std::chrono_literals;

namespace veltrano {
namespace {

constexpr int FrameWidth = 3;

} // namespace

ScreenFrameFlasher::ScreenFrameFlasher(QObject *parent)
    : QObject(parent)
{
    m_step.setSingleShot(true);
    m_step.setInterval(100ms);
    m_step.setTimerType(Qt::PreciseTimer);
    connect(&m_step, &QTimer::timeout, this, [this] { showPhase(m_phase == 1 ? 2 : 0); });
}

ScreenFrameFlasher::~ScreenFrameFlasher()
{
    // The edges have no parent to delete them; those never built are null, which delete accepts.
    for (QWidget *edge : m_edges)
        delete edge;
}

void ScreenFrameFlasher::flash()
{
    // Called during a flash, this goes back to red, and starting the timer again restarts its
    // wait.
    showPhase(1);
}

void ScreenFrameFlasher::showPhase(int phase)
{
    m_phase = phase;
    if (phase == 0) {
        for (QWidget *edge : m_edges) {
            if (edge)
                edge->hide();
        }
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Read afresh for each colour, so a change of resolution between them is followed.
    const QRect whole = screen->geometry();
    // QRect's bottom and right are inclusive, hence the + 1: on a screen 1080 high from 0, bottom
    // is 1079 and the lower edge covers rows 1077 to 1079.
    const std::array<QRect, 4> bounds{{
        {whole.left(), whole.top(), whole.width(), FrameWidth},
        {whole.left(), whole.bottom() - FrameWidth + 1, whole.width(), FrameWidth},
        {whole.left(), whole.top(), FrameWidth, whole.height()},
        {whole.right() - FrameWidth + 1, whole.top(), FrameWidth, whole.height()},
    }};
    const QColor colour = phase == 1 ? QColor(255, 0, 0) : QColor(0, 255, 0);
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        QWidget *&edge = m_edges[i];
        if (!edge) {
            edge = new QWidget(nullptr,
                               Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                   | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                                   | Qt::X11BypassWindowManagerHint);
            edge->setObjectName(QStringLiteral("ScreenFrameEdge%1").arg(i));
            edge->setAttribute(Qt::WA_ShowWithoutActivating);
            // Lets the palette's Window colour set below fill the whole edge.
            edge->setAutoFillBackground(true);
            HideFromAssistiveTechnology(edge);
        }
        QPalette palette = edge->palette();
        palette.setColor(QPalette::Window, colour);
        edge->setPalette(palette);
        edge->setGeometry(bounds[i]);
        edge->show();
        edge->raise();
    }
    m_step.start();
}

} // namespace veltrano
