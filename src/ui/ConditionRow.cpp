// The third mode's row: the kinds of condition, the chosen kind's input, and the running
// programs the program's exit is picked from.
#include "ConditionRow.h"

#include "ConditionRules.h"
#include "PopupComboBox.h"
#include "RunningProgram.h"
#include "RunningPrograms.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>

namespace veltrano {
namespace {

// Each entry of the program list carries its process.
enum ProgramRole {
    // The roles are consecutive numbers from Qt::UserRole on, so the three values of one entry do
    // not overwrite each other.
    PidRole = Qt::UserRole,
    StartTicksRole,
    NameRole,
};

// The first kind is the one chosen at the start. Each entry stores its kind as data, so lookups do
// not depend on this order.
constexpr ConditionKind Kinds[] = {ConditionKind::ProgramExits, ConditionKind::UserIdle, ConditionKind::NetworkQuiet};

// "4711": a process id as the command line takes it; anything else is a name.
qint64 typedPid(const QString &text)
{
    // "4711" gives 4711; "12ab", "0", "-5" and a number too large for 64 bits all give 0, which
    // the caller reads as "not a process id".
    bool ok = false;
    const qint64 pid = text.toLongLong(&ok, 10);
    return ok && pid > 0 ? pid : 0;
}

} // namespace

ConditionRow::ConditionRow(const ConditionControls &controls, const ConditionWatches &watches,
                           RunningPrograms *programs, QObject *parent)
    : QObject(parent)
    , c(controls)
    , m_watches(watches)
    , m_programs(programs)
{
    // Nothing is connected to these inputs yet, so filling in the defaults does not emit edited().
    c.cbxCondition1->setEditable(false);
    for (const ConditionKind kind : Kinds)
        c.cbxCondition1->addItem(ConditionListText(kind), static_cast<int>(kind));
    c.cbxCondition1->setCurrentIndex(0);
    // Picked from the list, or a name typed in (every process of that name); the list is read
    // when it opens.
    c.cbxProgram1->setEditable(true);
    // Without this, Return would add the typed text as an entry that carries no process, and
    // condition() would read a pid of 0 and an empty name from it.
    c.cbxProgram1->setInsertPolicy(QComboBox::NoInsert);
    // The limits are in seconds and the spin boxes in whole minutes. The ranges are set before the
    // values, because a spin box clamps a value to the range it has at that moment.
    const qint64 shortest = ShortestConditionSeconds / 60;
    const qint64 longest = LongestConditionSeconds / 60;
    for (QSpinBox *minutes : {c.seIdleMinute1, c.seQuietMinute1})
        minutes->setRange(int(shortest), int(longest));
    c.seIdleMinute1->setValue(20);
    c.seQuietRate1->setRange(int(LowestQuietRateKiBps), int(HighestQuietRateKiBps));
    c.seQuietRate1->setValue(50);
    c.seQuietMinute1->setValue(5);
    c.lblIdleMinute1->setText(QStringLiteral("分钟"));
    c.lblQuietRate1->setText(QStringLiteral("KB/s"));
    c.lblQuietMinute1->setText(QStringLiteral("分钟"));
    // Availability is asked when the list opens, not at start-up: finding the user's absence
    // may ask the session bus or open a connection to the X server.
    showKindInputs();
}

void ConditionRow::connectInputs()
{
    // The signal comes before the list opens, so the entries are already up to date when the user
    // sees them.
    connect(c.cbxCondition1, &PopupComboBox::aboutToShowPopup, this, &ConditionRow::refreshAvailability);
    connect(c.cbxProgram1, &PopupComboBox::aboutToShowPopup, this, &ConditionRow::refreshPrograms);
    // The inputs are switched before edited() goes out, so a listener finds the row already
    // showing the new kind.
    connect(c.cbxCondition1, &QComboBox::currentIndexChanged, this, [this] {
        showKindInputs();
        Q_EMIT edited();
    });
    // The text changes both when an entry is picked and when a name is typed, so this one signal
    // covers both.
    connect(c.cbxProgram1, &QComboBox::currentTextChanged, this, &ConditionRow::edited);
    for (QSpinBox *spinner : {c.seIdleMinute1, c.seQuietRate1, c.seQuietMinute1})
        connect(spinner, &QSpinBox::valueChanged, this, &ConditionRow::edited);
}

ConditionKind ConditionRow::chosenKind() const
{
    // With no current entry the data is invalid, and the first kind stands in.
    const QVariant kind = c.cbxCondition1->currentData();
    return kind.isValid() ? static_cast<ConditionKind>(kind.toInt()) : ConditionKind::ProgramExits;
}

void ConditionRow::showKindInputs()
{
    const ConditionKind kind = chosenKind();
    c.cbxProgram1->setVisible(kind == ConditionKind::ProgramExits);
    c.seIdleMinute1->setVisible(kind == ConditionKind::UserIdle);
    c.lblIdleMinute1->setVisible(kind == ConditionKind::UserIdle);
    for (QWidget *input : {static_cast<QWidget *>(c.seQuietRate1), static_cast<QWidget *>(c.lblQuietRate1),
                           static_cast<QWidget *>(c.seQuietMinute1), static_cast<QWidget *>(c.lblQuietMinute1)})
        input->setVisible(kind == ConditionKind::NetworkQuiet);
}

// Only the chosen kind's inputs are read; the fields of the other kinds keep their defaults.
RunCondition ConditionRow::condition() const
{
    RunCondition condition;
    condition.kind = chosenKind();
    switch (condition.kind) {
    case ConditionKind::ProgramExits: {
        const QString text = c.cbxProgram1->currentText().trimmed();
        const int index = c.cbxProgram1->currentIndex();
        // Typing in an editable combo box can leave the current index on the entry picked before.
        // The entry's process counts only while the text still matches it; otherwise the text is
        // read as an id or a name.
        if (index >= 0 && c.cbxProgram1->itemText(index) == text) {
            condition.pid = c.cbxProgram1->itemData(index, PidRole).toLongLong();
            condition.startTicks = c.cbxProgram1->itemData(index, StartTicksRole).toULongLong();
            condition.program = c.cbxProgram1->itemData(index, NameRole).toString();
        } else if (const qint64 pid = typedPid(text)) {
            // A typed id says nothing of the start time, so startTicks stays unset.
            condition.pid = pid;
        } else {
            condition.program = text;
        }
        break;
    }
    case ConditionKind::UserIdle:
        // Widened before multiplying; 20 minutes become 1200 seconds.
        condition.seconds = qint64{c.seIdleMinute1->value()} * 60;
        break;
    case ConditionKind::NetworkQuiet:
        condition.rateKiBps = c.seQuietRate1->value();
        condition.seconds = qint64{c.seQuietMinute1->value()} * 60;
        break;
    case ConditionKind::None:
        break;
    }
    return condition;
}

void ConditionRow::show(const RunCondition &condition)
{
    // Inputs that already describe the condition are left alone, which spares a new read of the
    // programs and needless edited() signals.
    if (condition.kind == ConditionKind::None || this->condition() == condition)
        return;
    // The kind goes first: refreshPrograms() below calls condition(), which reads the program
    // field only for ProgramExits. Once connected, a change here also swaps the visible inputs.
    c.cbxCondition1->setCurrentIndex(c.cbxCondition1->findData(static_cast<int>(condition.kind)));
    switch (condition.kind) {
    case ConditionKind::ProgramExits: {
        // The system can give an ended process's id to a new one, so the start ticks must match
        // too, unless the condition has none (0).
        const auto find = [this, &condition] {
            for (int i = 0; i < c.cbxProgram1->count(); ++i) {
                const bool samePid = c.cbxProgram1->itemData(i, PidRole).toLongLong() == condition.pid;
                const quint64 ticks = c.cbxProgram1->itemData(i, StartTicksRole).toULongLong();
                if (samePid && (condition.startTicks == 0 || ticks == condition.startTicks))
                    return i;
            }
            return -1;
        };
        int index = condition.pid > 0 ? find() : -1;
        // The list may not have been read yet, or may be older than the process, so it is read
        // once more before giving up.
        if (condition.pid > 0 && index < 0) {
            refreshPrograms();
            index = find();
        }
        // A process that is not listed shows as its number, which condition() reads back as a
        // typed id.
        if (index >= 0)
            c.cbxProgram1->setCurrentIndex(index);
        else
            c.cbxProgram1->setEditText(condition.pid > 0 ? QString::number(condition.pid) : condition.program);
        break;
    }
    case ConditionKind::UserIdle:
        // Whole minutes only: 1200 seconds show as 20, and 90 would show as 1.
        c.seIdleMinute1->setValue(int(condition.seconds / 60));
        break;
    case ConditionKind::NetworkQuiet:
        c.seQuietRate1->setValue(int(condition.rateKiBps));
        c.seQuietMinute1->setValue(int(condition.seconds / 60));
        break;
    case ConditionKind::None:
        break;
    }
}

void ConditionRow::setEnabled(bool enabled)
{
    for (QWidget *input : {static_cast<QWidget *>(c.cbxCondition1), static_cast<QWidget *>(c.cbxProgram1),
                           static_cast<QWidget *>(c.seIdleMinute1), static_cast<QWidget *>(c.seQuietRate1),
                           static_cast<QWidget *>(c.seQuietMinute1)})
        input->setEnabled(enabled);
}

QString ConditionRow::previewText() const
{
    const RunCondition chosen = condition();
    switch (chosen.kind) {
    case ConditionKind::ProgramExits:
        // A typed id leaves the name empty, so the number stands in for it; an empty field gives
        // no preview.
        if (!chosen.program.isEmpty())
            return ProgramExitProgressText(chosen.program);
        return chosen.pid > 0 ? ProgramExitProgressText(QString::number(chosen.pid)) : QString();
    case ConditionKind::UserIdle:
        return UserIdleWaitingText(chosen.seconds / 60);
    case ConditionKind::NetworkQuiet:
        return NetworkWaitingForTrafficText(chosen.rateKiBps);
    case ConditionKind::None:
        break;
    }
    return {};
}

void ConditionRow::refreshAvailability()
{
    // A combo box has a QStandardItemModel unless another is set, and only its items can be
    // disabled one by one.
    auto *model = qobject_cast<QStandardItemModel *>(c.cbxCondition1->model());
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *item = model->item(row);
        const ConditionWatch *watch = m_watches.forKind(static_cast<ConditionKind>(item->data(Qt::UserRole).toInt()));
        // An empty reason means that the kind can be watched.
        const QString reason = !watch ? ConditionUnavailableText() : watch->unavailableReason();
        item->setEnabled(reason.isEmpty());
        item->setToolTip(reason);
        item->setStatusTip(reason);
    }
}

void ConditionRow::refreshPrograms()
{
    if (!m_programs)
        return;
    // Both are taken before clear(), which empties the entries and the edit field.
    const RunCondition chosen = condition();
    const QString typed = c.cbxProgram1->currentText();
    // Clearing and refilling change the current text several times; unblocked, each change would
    // emit edited().
    const QSignalBlocker blocker(c.cbxProgram1);
    c.cbxProgram1->clear();
    int keep = -1;
    for (const RunningProgram &program : m_programs->list()) {
        c.cbxProgram1->addItem(RunningProgramText(program));
        const int index = c.cbxProgram1->count() - 1;
        c.cbxProgram1->setItemData(index, program.pid, PidRole);
        c.cbxProgram1->setItemData(index, program.startTicks, StartTicksRole);
        c.cbxProgram1->setItemData(index, program.name, NameRole);
        // With 4711 chosen at ticks 900, a new process 4711 at ticks 1200 is not taken for it. A
        // typed id has no ticks and matches on the number alone.
        if (chosen.pid == program.pid && (chosen.startTicks == 0 || chosen.startTicks == program.startTicks))
            keep = index;
    }
    // What was chosen stays, a process that still runs or a name typed in.
    c.cbxProgram1->setCurrentIndex(keep);
    // Setting the index to -1 cleared the edit field, so the text goes back in afterwards.
    if (keep < 0)
        c.cbxProgram1->setEditText(typed);
}

} // namespace veltrano
