#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include <optional>

namespace veltrano {

class OverlayPlacement;

// The countdown overlay: a small black borderless window at the bottom-right corner of the
// screen, just above a bottom panel, showing the remaining time in large red digits. The
// tick paints it and shows or hides it; it places itself each time it is shown.
class TfMessage1 final : public QWidget
{
    Q_OBJECT

public:
    explicit TfMessage1(QWidget *parent = nullptr);
    ~TfMessage1() override;

    // Where the window system places windows itself (see OverlayPlacement).
    void setPlacement(OverlayPlacement *placement) { m_placement = placement; }

    void FormCreate();
    void FormShow();
    void FormDblClick();
    // Width in pixels of the text the overlay painted last.
    int OverlayTextWidth() const { return m_textWidth; }

    // Paints text (now, or when next drawn if hidden) and records its width; a shown window
    // keeps its size.
    void PaintRemaining(const QString &text);
    // The same for what a waiting run waits for: a shown window is sized and placed anew for
    // a text of another width, and one wider than the screen wraps.
    void PaintProgress(const QString &text);
    const QString &remainingText() const { return m_text; }

    // Height of a panel at the bottom of the primary screen; 0 when none.
    static int TaskbarHeight();

    // Puts the overlay above other windows, for the rest of its life.
    void MakeTopmost();
    bool isTopmost() const { return m_topmost; }

Q_SIGNALS:
    // The user double-clicked the overlay: the main window is to be hidden or brought back.
    void mainWindowToggleRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Made at the first text, not at start-up, and kept: the tick asks for it every second.
    const QFontMetrics &metrics();
    // The window's size for the text on a screen of these bounds.
    QSize sizeForText(const QRect &screen);

    QString m_text;
    int m_textWidth = 0;
    QFont m_font;
    std::optional<QFontMetrics> m_metrics;
    bool m_wraps = false;
    int m_wrapFlags = Qt::TextWordWrap;
    bool m_topmost = false;
    OverlayPlacement *m_placement = nullptr;
    bool m_placementPrepared = false;
};

} // namespace veltrano
