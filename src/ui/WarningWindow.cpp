#include "WarningWindow.h"

#include "Artwork.h"
#include "AssistiveTechnology.h"
#include "Fonts.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrano {
namespace {

constexpr int ContentWidth = 300;
const QColor MessageColour(Qt::red);
const QColor NoteColour(artwork::headerBlue);

QLabel *makeLabel(QWidget *parent, const char *name, const QFont &font, const QColor &colour)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Blockers' reasons come from other programs: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Where a window of this size goes: across the middle of the upper part of the area, where the
// main window, centred at start-up, keeps its countdown in sight; else just above, below, left
// or right of a window in the way. The first of these that lies inside the area and clear of
// every window in the way; the first of all when none does.
QPoint ClearPlace(const QRect &area, QSize size, const QList<QRect> &inTheWay)
{
    constexpr int Gap = 8;
    const int across = area.center().x() - size.width() / 2;
    QList<QPoint> places{{across, area.top() + area.height() / 6}};
    for (const QRect &other : inTheWay) {
        places << QPoint(across, other.top() - Gap - size.height()) << QPoint(across, other.bottom() + 1 + Gap)
               << QPoint(other.left() - Gap - size.width(), other.top())
               << QPoint(other.right() + 1 + Gap, other.top());
    }
    for (const QPoint &place : places) {
        const QRect rect(place, size);
        const auto clear = [&rect](const QRect &other) {
            return !other.intersects(rect);
        };
        if (area.contains(rect) && std::all_of(inTheWay.cbegin(), inTheWay.cend(), clear))
            return place;
    }
    return places.first();
}

} // namespace

WarningWindow::WarningWindow(const QString &name, const WarningAnswer &first, const WarningAnswer &second,
                             QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
{
    PresentAsAlert(this);
    setObjectName(name);
    // Not Qt::WindowDoesNotAcceptFocus: that keeps the keyboard out even once the user clicks
    // the window or switches to it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // With the main window in the tray this may be the only window: closing it is no quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowIcon(artwork::programQIcon());
    setFont(WindowFont());
    QPalette page = palette();
    page.setColor(QPalette::Window, QColor(artwork::pageBlue));
    setPalette(page);
    setAutoFillBackground(true);

    QFont messageFont = SongFont();
    messageFont.setPixelSize(24);
    messageFont.setBold(true);
    m_message = makeLabel(this, "lblWarningText1", messageFont, MessageColour);
    m_message->setAlignment(Qt::AlignCenter);
    m_note = makeLabel(this, "lblWarningNote1", WindowFont(), NoteColour);
    m_blockers = makeLabel(this, "lblWarningBlockers1", WindowFont(), Qt::black);
    for (QLabel *label : {m_note, m_blockers}) {
        label->setWordWrap(true);
        label->setFixedWidth(ContentWidth);
        label->hide();
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(makeButton(first));
    buttons->addWidget(makeButton(second));
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    // The window takes the size its lines ask for, and keeps it while the message changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_message);
    layout->addWidget(m_note);
    layout->addWidget(m_blockers);
    layout->addLayout(buttons);
}

WarningWindow::~WarningWindow() = default;

QPushButton *WarningWindow::makeButton(const WarningAnswer &answer)
{
    auto *button = new QPushButton(answer.text, this);
    button->setObjectName(answer.key + QStringLiteral("Button"));
    button->setAccessibleName(answer.text);
    button->setAccessibleDescription(answer.description);
    button->setMinimumWidth(88);
    PressOnReturn(button);
    connect(button, &QPushButton::clicked, this, [this, key = answer.key] { Q_EMIT answered(key); });
    return button;
}

void WarningWindow::setMessage(const QString &text)
{
    if (text == m_message->text())
        return;
    // A label of fixed size does not ask its window to lay out again when its text changes; it
    // grows only for a text wider than any before.
    const QFontMetrics metrics(m_message->font());
    const QSize wanted(qMax(ContentWidth, metrics.horizontalAdvance(text)), metrics.height());
    if (wanted.width() > m_message->minimumWidth() || wanted.height() != m_message->minimumHeight())
        m_message->setFixedSize(wanted);
    m_message->setText(text);
}

void WarningWindow::setNote(const QString &text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

void WarningWindow::setBlockers(const QString &heading, const QStringList &blockers)
{
    QString text;
    if (!blockers.isEmpty()) {
        text = heading;
        for (const QString &blocker : blockers)
            text += QStringLiteral("\n· ") + blocker;
    }
    m_blockers->setText(text);
    m_blockers->setVisible(!text.isEmpty());
}

void WarningWindow::present(const QList<const QWidget *> &keepClearOf)
{
    // A window that maps comes up in front of its layer; one that shows already is raised.
    if (isVisible()) {
        raise();
        return;
    }
    placeOnScreen(keepClearOf);
    show();
    AnnounceAlert(this);
}

void WarningWindow::placeOnScreen(const QList<const QWidget *> &keepClearOf)
{
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    adjustSize();
    // Before its first show the window system's frame is not known yet: room for a title bar.
    const QSize frame = frameGeometry().size() == size() ? size() + QSize(8, 32) : frameGeometry().size();
    QList<QRect> inTheWay;
    for (const QWidget *window : keepClearOf) {
        if (window && window->isVisible())
            inTheWay << window->frameGeometry();
    }
    move(ClearPlace(screen->availableGeometry(), frame, inTheWay));
}

} // namespace veltrano
