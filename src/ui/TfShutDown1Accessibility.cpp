// Names and descriptions for assistive technology, in the window's language, and the keys
// that press the picture buttons. Controls with a visible text are named by it already; the
// others say here what they are.
#include "TfShutDown1.h"

#include "AssistiveTechnology.h"
#include "PictureBox.h"
#include "PopupComboBox.h"
#include "SkinButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

namespace veltrano {
namespace {

// Sets only the parts that are given. An empty name leaves the control named by its visible text,
// and an empty description leaves the present one in place.
void describe(QWidget *widget, const QString &name, const QString &description = {})
{
    if (!name.isEmpty())
        widget->setAccessibleName(name);
    if (!description.isEmpty())
        widget->setAccessibleDescription(description);
}

} // namespace

void TfShutDown1::nameControls()
{
    InstallAccessibleApplication();
    describe(this, {}, QStringLiteral("定时关机：倒计时结束或到达指定时间时执行所选操作"));
    describe(Image1, QStringLiteral("窗口背景"), QStringLiteral("按住背景可拖动窗口"));
    describe(rbtnMinimize1, QStringLiteral("最小化到托盘"), QStringLiteral("隐藏窗口到系统托盘，双击托盘图标可恢复"));
    describe(rbtnClose1, QStringLiteral("关闭"), QStringLiteral("退出程序，运行中的任务不执行"));
    describe(rbtnMission1, QStringLiteral("任务"), QStringLiteral("显示任务页"));
    describe(rbtnConfig1, QStringLiteral("设置"), QStringLiteral("显示设置页"));
    nameStartButton(false);
    describe(sbStopOverSound1, QStringLiteral("停止闹铃"));

    describe(pMission1, QStringLiteral("任务"));
    describe(imgMission1, QStringLiteral("任务页背景"));
    describe(cbxShutdownItem1, QStringLiteral("执行的操作"), QStringLiteral("时间到时执行的操作"));
    describe(rbtn1, QStringLiteral("倒计时"), QStringLiteral("按小时和分钟倒计时"));
    describe(seHour1, QStringLiteral("小时"), QStringLiteral("倒计时的小时数"));
    describe(seMinute1, QStringLiteral("分钟"), QStringLiteral("倒计时的分钟数"));
    describe(rbtn2, QStringLiteral("定时"), QStringLiteral("到指定的日期和时间"));
    describe(dtpDate1, QStringLiteral("日期"), QStringLiteral("指定的日期"));
    describe(dtpTime1, QStringLiteral("时间"), QStringLiteral("指定的时间（时:分）"));
    describe(lblHour1, {}, QStringLiteral("剩余小时"));
    describe(lblMinute1, {}, QStringLiteral("剩余分钟"));
    describe(lblSecond1, {}, QStringLiteral("剩余秒数"));
    describe(lblDedatetime1, {}, QStringLiteral("指定的时间，运行时为剩余时间"));
    describe(lblShutDown1, {}, QStringLiteral("将要执行的操作"));
    describe(rbtn3, QStringLiteral("条件"), QStringLiteral("等待所选的条件满足时执行"));
    describe(cbxCondition1, QStringLiteral("等待的条件"), QStringLiteral("程序退出、无人操作或网络空闲"));
    describe(cbxProgram1, QStringLiteral("程序"), QStringLiteral("等待退出的程序，可选正在运行的程序或输入程序名"));
    // The name can be typed: its text field is reached by the keyboard and says the same.
    if (QLineEdit *field = cbxProgram1->lineEdit())
        describe(field, QStringLiteral("程序"), QStringLiteral("等待退出的程序名或进程号"));
    describe(seIdleMinute1, QStringLiteral("无人操作分钟数"), QStringLiteral("无人操作多少分钟后执行"));
    describe(seQuietRate1, QStringLiteral("网速 KB/s"), QStringLiteral("网速低于此值时算作空闲"));
    describe(seQuietMinute1, QStringLiteral("网络空闲分钟数"), QStringLiteral("网络空闲多少分钟后执行"));
    describe(lblProgress1, {}, QStringLiteral("运行时为等待的条件及其进度"));

    describe(pConfig1, QStringLiteral("设置"));
    describe(imgConfig1, QStringLiteral("关于"),
             QStringLiteral("Veltrano3.1 Copyright © 2026 Veltrano www.veltrano.org"));
    describe(cbxAStart1, {}, QStringLiteral("登录时自动启动 Veltrano"));
    describe(cbxShowtime1, {}, QStringLiteral("运行时在屏幕右下角显示剩余时间"));
    describe(cbxTopLform1, {}, QStringLiteral("剩余时间窗口保持在其他窗口之上"));
    describe(cbxLMinute1, {}, QStringLiteral("结束前的几分钟内提醒"));
    describe(seLMinute1, QStringLiteral("提前提醒分钟数"), QStringLiteral("结束前多少分钟开始提醒"));
    describe(cbxLMinuteSound1, {}, QStringLiteral("提醒时每秒播放提示音"));
    describe(cbxScreen1, {}, QStringLiteral("提醒时每秒闪烁屏幕边框"));

    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             rbtnMinimize1, rbtnClose1, rbtnMission1, rbtnConfig1, rbtnStartOrStop1, sbStopOverSound1})
        PressOnReturn(button);
}

// The same button starts and stops a run, so name and description change together to say what a
// press does now. Call it whenever the run state changes, or assistive technology announces the
// wrong action.
void TfShutDown1::nameStartButton(bool running)
{
    if (running)
        describe(rbtnStartOrStop1, QStringLiteral("停止"), QStringLiteral("停止运行，不执行操作"));
    else
        describe(rbtnStartOrStop1, QStringLiteral("开始"), QStringLiteral("开始运行"));
}

} // namespace veltrano
