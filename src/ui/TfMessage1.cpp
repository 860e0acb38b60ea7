#include "TfMessage1.h"

#include "AssistiveTechnology.h"
#include "Fonts.h"
#include "OverlayPlacement.h"
#include "TaskbarPresence.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace veltrano {

TfMessage1::TfMessage1(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("fMessage1"));
    setWindowTitle(QStringLiteral("倒计时提醒"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The main window's digits say the same to a screen reader.
    HideFromAssistiveTechnology(this);
    FormCreate();
}

TfMessage1::~TfMessage1() = default;

void TfMessage1::FormCreate()
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    resize(1, 40);
}

const QFontMetrics &TfMessage1::metrics()
{
    if (!m_metrics) {
        m_font = SongFont();
        m_font.setPointSize(28);
        m_metrics.emplace(m_font);
    }
    return *m_metrics;
}

int TfMessage1::TaskbarHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const QRect whole = screen->geometry();
    const QRect work = screen->availableGeometry();
    return whole.bottom() - work.bottom();
}

QSize TfMessage1::sizeForText(const QRect &screen)
{
    // A text wider than the screen (what a waiting run waits for) wraps onto more lines.
    m_wraps = m_textWidth > screen.width();
    if (!m_wraps)
        return {qMax(m_textWidth, 1), 40};
    // Between words where they fit; a word wider than the screen (a long name) anywhere.
    const QRect area(0, 0, screen.width(), screen.height());
    m_wrapFlags = Qt::TextWordWrap;
    QRect lines = metrics().boundingRect(area, m_wrapFlags, m_text);
    if (lines.width() > screen.width()) {
        m_wrapFlags = Qt::TextWrapAnywhere;
        lines = metrics().boundingRect(area, m_wrapFlags, m_text);
    }
    return {qMin(lines.width(), screen.width()), qMax(40, lines.height())};
}

void TfMessage1::FormShow()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect whole = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const QSize size = sizeForText(whole);
    resize(size);
    move(whole.x() + whole.width() - size.width(), whole.y() + whole.height() - size.height() - TaskbarHeight());
}

void TfMessage1::FormDblClick()
{
    Q_EMIT mainWindowToggleRequested();
}

void TfMessage1::PaintRemaining(const QString &text)
{
    // The same text needs no new drawing; a later show paints the kept text anyway.
    if (text == m_text)
        return;
    m_text = text;
    m_textWidth = metrics().horizontalAdvance(text);
    if (isVisible())
        repaint();
}

void TfMessage1::PaintProgress(const QString &text)
{
    const int before = m_textWidth;
    PaintRemaining(text);
    if (!isVisible() || m_textWidth == before)
        return;
    FormShow();
    if (m_placement)
        m_placement->place(windowTitle(), size());
}

void TfMessage1::MakeTopmost()
{
    if (m_topmost)
        return;
    m_topmost = true;
    // A native window whose stay-on-top flag changes is replaced by the window system at its
    // next show, after showEvent has kept the old one off the taskbar. Let go of it now: the
    // next show builds a new one with the flag, and showEvent keeps that one off the taskbar.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    destroy();
    if (shown)
        show();
}

void TfMessage1::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_text.isEmpty())
        return;
    const int ascent = metrics().ascent();
    painter.setFont(m_font);
    painter.setPen(Qt::red);
    if (m_wraps)
        painter.drawText(rect(), m_wrapFlags, m_text);
    else
        painter.drawText(QPoint(0, ascent), m_text);
}

void TfMessage1::showEvent(QShowEvent *event)
{
    KeepOffTaskbar(windowHandle());
    if (!event->spontaneous())
        FormShow();
    if (m_placement && !event->spontaneous()) {
        // Told before the window first maps, so that it never takes the focus.
        if (!m_placementPrepared) {
            m_placementPrepared = true;
            m_placement->prepare(windowTitle());
        }
        QTimer::singleShot(0, this, [this] { m_placement->place(windowTitle(), size()); });
    }
    QWidget::showEvent(event);
}

void TfMessage1::mouseDoubleClickEvent(QMouseEvent *)
{
    FormDblClick();
}

} // namespace veltrano
