#pragma once

#include "ConditionWatch.h"
#include "RunCondition.h"

#include <QObject>
#include <QString>

class QLabel;
class QSpinBox;

namespace veltrano {

class PopupComboBox;
class RunningPrograms;

// The schedule page's row for runs on a condition, made and laid out by the window: the list
// of conditions and each one's input, of which only the chosen one's shows.
struct ConditionControls
{
    PopupComboBox *cbxCondition1 = nullptr;
    PopupComboBox *cbxProgram1 = nullptr; // 程序退出: a running program, or a name typed in
    QSpinBox *seIdleMinute1 = nullptr;    // 无人操作: minutes
    QLabel *lblIdleMinute1 = nullptr;
    QSpinBox *seQuietRate1 = nullptr; // 网络空闲: KB/s and minutes
    QLabel *lblQuietRate1 = nullptr;
    QSpinBox *seQuietMinute1 = nullptr;
    QLabel *lblQuietMinute1 = nullptr;
};

// The row's inputs as a typed condition, both ways. The list of conditions disables a kind this
// session cannot watch, with the reason as its tool tip; the list of programs is read when it
// opens, the user's own first.
class ConditionRow final : public QObject
{
    Q_OBJECT

public:
    ConditionRow(const ConditionControls &controls, const ConditionWatches &watches, RunningPrograms *programs,
                 QObject *parent);

    void connectInputs();

    RunCondition condition() const;
    // Sets the inputs to condition; a process that the list does not hold shows by its id.
    void show(const RunCondition &condition);
    void setEnabled(bool enabled);
    // What the run will wait for, as the digits' place shows it before the start.
    QString previewText() const;

    // Reads again which kinds this session can watch.
    void refreshAvailability();
    // Reads the running programs again, keeping the chosen one where it still runs.
    void refreshPrograms();

Q_SIGNALS:
    // The condition the inputs describe changed.
    void edited();

private:
    ConditionKind chosenKind() const;
    void showKindInputs();

    ConditionControls c;
    ConditionWatches m_watches;
    RunningPrograms *m_programs;
};

} // namespace veltrano
