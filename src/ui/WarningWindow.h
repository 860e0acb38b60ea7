#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace veltrano {

// One of the warning's two answers: its key (the same as the notification's action), its
// button's text and what the button does, for assistive technology.
struct WarningAnswer
{
    QString key;
    QString text;
    QString description;
};

// The program's own warning: a small window in front of the others with a line that changes
// (the seconds left), an optional note, an optional list of programs that hold the action
// back, and two answers. It comes up without taking the keyboard focus and announces itself as
// an alert; the keyboard reaches it once the user goes there. Its close button only hides it.
class WarningWindow final : public QWidget
{
    Q_OBJECT

public:
    WarningWindow(const QString &name, const WarningAnswer &first, const WarningAnswer &second,
                  QWidget *parent = nullptr);
    ~WarningWindow() override;

    // The line that changes each second: only it is drawn again, nothing is laid out anew.
    void setMessage(const QString &text);
    // Hidden while empty.
    void setNote(const QString &text);
    // Programs that block or delay the action, each "who: why", under heading; hidden while empty.
    void setBlockers(const QString &heading, const QStringList &blockers);

    // Shows the window in front, without the focus, on the screen the user points at and clear
    // of the windows given where there is room; raises it again when it shows already.
    void present(const QList<const QWidget *> &keepClearOf = {});

Q_SIGNALS:
    void answered(const QString &key);

private:
    QPushButton *makeButton(const WarningAnswer &answer);
    void placeOnScreen(const QList<const QWidget *> &keepClearOf);

    QLabel *m_message = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_blockers = nullptr;
};

} // namespace veltrano
