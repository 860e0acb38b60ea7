#include "TfShutDown1.h"

#include "Artwork.h"
#include "Fonts.h"
#include "PictureBox.h"
#include "PopupComboBox.h"
#include "RunModel.h"
#include "RunPresenter.h"
#include "ScheduleForm.h"
#include "SkinButton.h"
#include "TaskbarPresence.h"
#include "TrayIcon.h"
#include "WakeTimer.h"
#include "WarningPresenter.h"
#include "WarningRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

namespace veltrano {
namespace {

// Shared by the pages and the labels that fill their own background, so the two match.
const QColor PageColour(230, 241, 253);
const QColor HeaderBlue(42, 119, 199);
const QColor DigitColour(255, 0, 128);

// Makes a child widget that its parent owns and deletes. The object name equals the member's name,
// so a control can be found by it.
template<typename T>
T *make(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Sizes the font in pixels, not points, because the controls it serves sit at fixed pixel
// positions and must not grow with the screen's font scaling.
QFont songFontPixels(int pixels, bool bold = false)
{
    QFont font = SongFont();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Changes a copy of the widget's palette and sets it back, so the other colour roles stay,
// including a background from paintPageBackground. The two can be called in either order.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Setting the colour alone is not enough: a child widget leaves its background unpainted unless
// autoFillBackground is on.
void paintPageBackground(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, PageColour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Makes one piece of the hours:minutes:seconds row. The callers' left edges repeat every 61
// pixels: digits at 49, 110 and 171, and each colon 40 to the right of the digits before it, at 89
// and 150. A change of font size means working these out again.
QLabel *makeDigitLabel(QWidget *parent, const char *name, const QString &text, int left)
{
    auto *label = make<QLabel>(parent, name);
    label->setFont(songFontPixels(37));
    setTextColour(label, DigitColour);
    paintPageBackground(label);
    label->setText(text);
    label->move(left, 120);
    // Comes after the font and the text, since the label's size is computed from both.
    label->adjustSize();
    return label;
}

} // namespace

TfShutDown1::TfShutDown1(const AppServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_services(services)
{
    setObjectName(QStringLiteral("fShutDown1"));
    m_run = m_services.run;
    Q_ASSERT(m_run);
    createControls();
    m_form = new ScheduleForm({cbxShutdownItem1,
                               rbtn1,
                               rbtn2,
                               seHour1,
                               seMinute1,
                               dtpDate1,
                               dtpTime1,
                               lblHour1,
                               lblMinute1,
                               lblSecond1,
                               lblColon1,
                               lblColon2,
                               lblDedatetime1,
                               seLMinute1,
                               rbtn3,
                               {cbxCondition1, cbxProgram1, seIdleMinute1, lblIdleMinute1, seQuietRate1, lblQuietRate1,
                                seQuietMinute1, lblQuietMinute1},
                               lblProgress1},
                              *m_services.clock, m_services.conditionWatches, m_services.runningPrograms, this);
    m_presenter = new RunPresenter(*m_run, *m_form,
                                   {lblHour1, lblMinute1, lblSecond1, lblDedatetime1, lblShutDown1, rbtnStartOrStop1,
                                    ImageList1, sbStopOverSound1, RzTrayIcon1},
                                   m_services, this);
    // After the run presenter: each tick and the alarm show in the main window first.
    new WarningPresenter(*m_run, m_services, this);
    applyStoredLayout();
    connectHandlers();
    FormCreate();
    pushReminderOptions();
    nameControls();
}

TfShutDown1::~TfShutDown1() = default;

// The controls as the window's stored layout gives them; FormCreate then lays much of it
// out anew.
void TfShutDown1::createControls()
{
    setFont(WindowFont());

    Image1 = make<PictureBox>(this, "Image1");
    lblTitle1 = make<QLabel>(this, "lblTitle1");
    rbtnMinimize1 = make<SkinButton>(this, "rbtnMinimize1");
    rbtnClose1 = make<SkinButton>(this, "rbtnClose1");
    rbtnMission1 = make<SkinButton>(this, "rbtnMission1");
    rbtnConfig1 = make<SkinButton>(this, "rbtnConfig1");
    rbtnStartOrStop1 = make<SkinButton>(this, "rbtnStartOrStop1");
    pMission1 = make<QFrame>(this, "pMission1");
    pConfig1 = make<QFrame>(this, "pConfig1");

    // Schedule page, bottom first.
    imgMission1 = make<PictureBox>(pMission1, "imgMission1");
    Label1 = make<QLabel>(pMission1, "Label1");
    Label2 = make<QLabel>(pMission1, "Label2");
    Label3 = make<QLabel>(pMission1, "Label3");
    lblShutDown1 = make<QLabel>(pMission1, "lblShutDown1");
    lblHour1 = makeDigitLabel(pMission1, "lblHour1", QStringLiteral("00"), 49);
    lblMinute1 = makeDigitLabel(pMission1, "lblMinute1", QStringLiteral("00"), 110);
    lblSecond1 = makeDigitLabel(pMission1, "lblSecond1", QStringLiteral("00"), 171);
    lblColon1 = makeDigitLabel(pMission1, "lblColon1", QStringLiteral(":"), 89);
    lblColon2 = makeDigitLabel(pMission1, "lblColon2", QStringLiteral(":"), 150);
    lblDedatetime1 = make<QLabel>(pMission1, "lblDedatetime1");
    sbStopOverSound1 = make<QToolButton>(pMission1, "sbStopOverSound1");
    cbxShutdownItem1 = make<QComboBox>(pMission1, "cbxShutdownItem1");
    seHour1 = make<QSpinBox>(pMission1, "seHour1");
    seMinute1 = make<QSpinBox>(pMission1, "seMinute1");
    dtpDate1 = make<QDateEdit>(pMission1, "dtpDate1");
    dtpTime1 = make<QTimeEdit>(pMission1, "dtpTime1");
    rbtn1 = make<QRadioButton>(pMission1, "rbtn1");
    rbtn2 = make<QRadioButton>(pMission1, "rbtn2");
    lblProgress1 = make<QLabel>(pMission1, "lblProgress1");
    rbtn3 = make<QRadioButton>(pMission1, "rbtn3");
    cbxCondition1 = make<PopupComboBox>(pMission1, "cbxCondition1");
    cbxProgram1 = make<PopupComboBox>(pMission1, "cbxProgram1");
    seIdleMinute1 = make<QSpinBox>(pMission1, "seIdleMinute1");
    lblIdleMinute1 = make<QLabel>(pMission1, "lblIdleMinute1");
    seQuietRate1 = make<QSpinBox>(pMission1, "seQuietRate1");
    lblQuietRate1 = make<QLabel>(pMission1, "lblQuietRate1");
    seQuietMinute1 = make<QSpinBox>(pMission1, "seQuietMinute1");
    lblQuietMinute1 = make<QLabel>(pMission1, "lblQuietMinute1");

    // Settings page, bottom first.
    imgConfig1 = make<PictureBox>(pConfig1, "imgConfig1");
    cbxAStart1 = make<QCheckBox>(pConfig1, "cbxAStart1");
    cbxShowtime1 = make<QCheckBox>(pConfig1, "cbxShowtime1");
    cbxTopLform1 = make<QCheckBox>(pConfig1, "cbxTopLform1");
    GroupBox1 = make<QGroupBox>(pConfig1, "GroupBox1");
    Label6 = make<QLabel>(GroupBox1, "Label6");
    cbxScreen1 = make<QCheckBox>(GroupBox1, "cbxScreen1");
    cbxLMinuteSound1 = make<QCheckBox>(GroupBox1, "cbxLMinuteSound1");
    seLMinute1 = make<QSpinBox>(GroupBox1, "seLMinute1");
    cbxLMinute1 = make<QCheckBox>(GroupBox1, "cbxLMinute1");

    Timer1 = m_services.timer;
    RzTrayIcon1 = new TrayIcon(m_services.trayHosts, this);
    RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));

    const qreal dpr = devicePixelRatioF();
    for (int index = 0; index < 4; ++index)
        ImageList1 << artwork::startStopImage(index, dpr);
    for (int index = 0; index < 2; ++index)
        ImageList2 << artwork::trayFrame(index, dpr);
}

void TfShutDown1::applyStoredLayout()
{
    setWindowTitle(QStringLiteral("Veltrano1.0"));
    setWindowIcon(artwork::programQIcon());
    resize(560, 403);
    const qreal dpr = devicePixelRatioF();

    Image1->setPicture(artwork::background(dpr));
    rbtnMinimize1->setUpPicture(artwork::minimiseButton(false, dpr));
    rbtnMinimize1->setHotPicture(artwork::minimiseButton(true, dpr));
    rbtnClose1->setUpPicture(artwork::closeButton(false, dpr));
    rbtnClose1->setHotPicture(artwork::closeButton(true, dpr));
    rbtnMission1->setUpPicture(artwork::missionPageButton(dpr));
    rbtnConfig1->setUpPicture(artwork::configPageButton(dpr));
    for (SkinButton *button : {rbtnMinimize1, rbtnClose1, rbtnMission1, rbtnConfig1, rbtnStartOrStop1})
        button->setAutoFillBackground(false);

    lblTitle1->setFont(songFontPixels(12));
    setTextColour(lblTitle1, Qt::white);

    for (QFrame *page : {pMission1, pConfig1})
        page->setFrameShape(QFrame::NoFrame);
    pConfig1->setGeometry(288, 112, 265, 233);
    paintPageBackground(pConfig1);
    QPalette grey = pConfig1->palette();
    grey.setColor(QPalette::Window, QColor(160, 160, 164));
    pConfig1->setPalette(grey);

    // Schedule page.
    imgMission1->setGeometry(0, 0, 265, 233);
    Label1->setGeometry(65, 13, 33, 13);
    Label1->setText(QStringLiteral("小时"));
    Label2->setGeometry(136, 13, 33, 13);
    Label2->setText(QStringLiteral("分钟"));
    Label3->setGeometry(88, 86, 81, 25);
    Label3->setText(QStringLiteral("倒计时"));
    Label3->setFont(songFontPixels(24, true));
    setTextColour(Label3, HeaderBlue);
    lblShutDown1->setGeometry(56, 184, 153, 41);

    lblDedatetime1->setFont(songFontPixels(24));
    setTextColour(lblDedatetime1, DigitColour);
    paintPageBackground(lblDedatetime1);
    lblDedatetime1->setText(QStringLiteral("0000-00-00 00:00:00"));
    lblDedatetime1->move(17, 134);
    lblDedatetime1->adjustSize();
    lblDedatetime1->hide();

    sbStopOverSound1->setIcon(QIcon(artwork::stopAlarmGlyph(dpr)));
    cbxShutdownItem1->setGeometry(192, 24, 73, 21);
    seHour1->setGeometry(23, 8, 42, 22);
    seHour1->setRange(0, 99);
    seHour1->setValue(1);
    seMinute1->setGeometry(94, 8, 42, 22);
    seMinute1->setRange(0, 60);
    seMinute1->setValue(0);
    dtpDate1->setGeometry(23, 40, 81, 21);
    dtpDate1->setDateTime(QDateTime(QDate(2017, 5, 17), QTime(11, 19, 15)));
    dtpTime1->setGeometry(111, 40, 58, 21);
    dtpTime1->setTime(QTime(11, 19, 35));
    dtpDate1->setEnabled(false);
    dtpTime1->setEnabled(false);
    rbtn1->setGeometry(5, 11, 17, 17);
    rbtn2->setGeometry(5, 42, 17, 17);
    rbtn1->setChecked(true);

    // The third mode's row, in the band between the at-time row and the title, below the
    // guide line at y 64; its inputs are as high as the band leaves room for.
    rbtn3->setGeometry(5, 68, 17, 17);
    cbxCondition1->setGeometry(23, 66, 73, 20);
    cbxProgram1->setGeometry(100, 66, 160, 20);
    seIdleMinute1->setGeometry(100, 66, 49, 20);
    lblIdleMinute1->setGeometry(153, 70, 33, 13);
    seQuietRate1->setGeometry(100, 66, 64, 20);
    lblQuietRate1->setGeometry(166, 70, 26, 13);
    seQuietMinute1->setGeometry(193, 66, 42, 20);
    lblQuietMinute1->setGeometry(237, 70, 24, 13);
    for (QWidget *input :
         std::initializer_list<QWidget *>{cbxCondition1, cbxProgram1, seIdleMinute1, seQuietRate1, seQuietMinute1})
        input->setEnabled(false);
    // In the digits' place, as wide as the page leaves: a waiting run's progress text.
    lblProgress1->setGeometry(5, 120, 255, 52);
    lblProgress1->setAlignment(Qt::AlignCenter);
    lblProgress1->setFont(songFontPixels(24));
    setTextColour(lblProgress1, DigitColour);
    paintPageBackground(lblProgress1);
    lblProgress1->hide();

    // Settings page.
    cbxAStart1->setGeometry(48, 20, 109, 17);
    cbxAStart1->setText(QStringLiteral("开机启动"));
    cbxShowtime1->setGeometry(48, 39, 173, 17);
    cbxShowtime1->setText(QStringLiteral("右下角显示倒计时进度"));
    cbxTopLform1->setGeometry(48, 60, 133, 17);
    cbxTopLform1->setText(QStringLiteral("置顶倒计时窗体"));
    GroupBox1->setGeometry(40, 79, 185, 80);
    GroupBox1->setTitle(QStringLiteral("倒计时提醒"));
    Label6->setText(QStringLiteral("分"));
    Label6->move(157, 18);
    Label6->adjustSize();
    paintPageBackground(Label6);
    cbxScreen1->setGeometry(28, 58, 141, 17);
    cbxScreen1->setText(QStringLiteral("开启屏幕边框提示"));
    cbxLMinuteSound1->setGeometry(28, 39, 109, 17);
    cbxLMinuteSound1->setText(QStringLiteral("开启声音提示"));
    seLMinute1->setGeometry(104, 14, 49, 22);
    seLMinute1->setRange(1, 20);
    seLMinute1->setValue(5);
    cbxLMinute1->setGeometry(8, 18, 93, 17);
    cbxLMinute1->setText(QStringLiteral("倒计时提醒"));

    RzTrayIcon1->setFrames(ImageList2);
    RzTrayIcon1->setIconIndex(0);
    RzTrayIcon1->setHint(TrayHintText());

    setTabOrders();
}

void TfShutDown1::setTabOrders()
{
    const auto chain = [](std::initializer_list<QWidget *> widgets) {
        QWidget *previous = nullptr;
        for (QWidget *widget : widgets) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    };
    chain({rbtnMinimize1, rbtnClose1, rbtnMission1, rbtnConfig1, rbtnStartOrStop1, pMission1, pConfig1});
    chain({cbxShutdownItem1, seHour1, seMinute1, dtpDate1, dtpTime1, rbtn1, rbtn2, rbtn3, cbxCondition1, cbxProgram1,
           seIdleMinute1, seQuietRate1, seQuietMinute1});
    chain({cbxAStart1, cbxShowtime1, cbxTopLform1, GroupBox1});
    chain({cbxScreen1, cbxLMinuteSound1, seLMinute1, cbxLMinute1});
}

void TfShutDown1::FormCreate()
{
    // 1. The window itself.
    resize(282, 403);
    setFixedSize(282, 403);

    // 2. No taskbar button.
    create();
    KeepOffTaskbar(windowHandle());
    LetShellMinimise(windowHandle());

    // 3. Title.
    lblTitle1->move(6, 6);
    lblTitle1->setText(QStringLiteral("Veltrano3.1 - www.veltrano.org"));
    lblTitle1->adjustSize();

    // 4. Background.
    Image1->setGeometry(0, 0, 282, 403);

    // 5. The four small picture buttons.
    rbtnMinimize1->setGeometry(239, 6, 20, 12);
    rbtnClose1->setGeometry(262, 4, 16, 16);
    rbtnMission1->setGeometry(80, 39, 43, 57);
    rbtnConfig1->setGeometry(163, 39, 43, 57);
    for (SkinButton *button : {rbtnMinimize1, rbtnClose1, rbtnMission1, rbtnConfig1})
        button->setCursor(Qt::PointingHandCursor);

    // 6. Start/stop button with its idle pictures.
    rbtnStartOrStop1->setGeometry(118, 355, 45, 45);
    rbtnStartOrStop1->setUpPicture(ImageList1.at(0));
    rbtnStartOrStop1->setHotPicture(ImageList1.at(1));
    rbtnStartOrStop1->setCursor(Qt::PointingHandCursor);

    // 7. and 8. The two pages on the same spot.
    pMission1->setGeometry(8, 112, 265, 233);
    paintPageBackground(pMission1);
    pConfig1->setGeometry(8, 112, 265, 233);
    paintPageBackground(pConfig1);

    // 9. The settings page's image fills it.
    imgConfig1->setGeometry(0, 0, 265, 233);

    // 10. The action list, selected from code without running its change handler.
    cbxShutdownItem1->setEditable(false);
    cbxShutdownItem1->clear();
    for (const QString &text : ActionListTexts())
        cbxShutdownItem1->addItem(text, static_cast<int>(MatchAction(text).value_or(ActionKind::Alarm)));
    cbxShutdownItem1->setCurrentIndex(0);

    // 11. The stop-alarm button.
    sbStopOverSound1->setGeometry(240, 46, 18, 18);
    sbStopOverSound1->setAutoRaise(true);
    sbStopOverSound1->setToolTip(QStringLiteral("停止闹铃"));
    sbStopOverSound1->hide();

    // 12. The action banner.
    lblShutDown1->move(56, 184);
    QFont banner = SongFont();
    banner.setPointSize(28);
    banner.setBold(true);
    lblShutDown1->setFont(banner);
    setTextColour(lblShutDown1, Qt::red);
    lblShutDown1->hide();
    lblShutDown1->clear();

    // 13. The pickers' formats; their values stay.
    dtpDate1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpDate1->setCalendarPopup(false);
    dtpTime1->setDisplayFormat(QStringLiteral("HH:mm"));

    // 14. Countdown mode; the digits show the spinners' duration so that the start button
    // accepts what the inputs show.
    m_form->ApplyModeView();
    m_form->ShowDurationDigits();

    // 15. Start at log-on as stored.
    ReadAutoStartState();

    // 16. The reminder options wait for their check box.
    seLMinute1->setEnabled(false);
    cbxLMinuteSound1->setEnabled(false);
    cbxScreen1->setEnabled(false);

    // 17. Open on the schedule page.
    pConfig1->hide();
    pMission1->show();

    // 18. No tick until a run starts.
    if (Timer1)
        Timer1->cancel();

    RzTrayIcon1->show();
}

void TfShutDown1::connectHandlers()
{
    connect(Image1, &PictureBox::leftPressed, this, [this](QPoint pos) {
        m_dragOffset = pos - this->pos();
        m_systemMoveTried = false;
    });
    connect(imgMission1, &PictureBox::leftPressed, this, [this](QPoint pos) {
        m_dragOffset = pos - this->pos();
        m_systemMoveTried = false;
    });
    connect(imgConfig1, &PictureBox::leftPressed, this, [this](QPoint pos) {
        m_dragOffset = pos - this->pos();
        m_systemMoveTried = false;
    });
    connect(Image1, &PictureBox::leftDragged, this, &TfShutDown1::BeginWindowDrag);
    connect(imgMission1, &PictureBox::leftDragged, this, &TfShutDown1::BeginWindowDrag);
    connect(imgConfig1, &PictureBox::leftDragged, this, &TfShutDown1::BeginWindowDrag);

    connect(rbtnMinimize1, &SkinButton::clicked, this, &TfShutDown1::rbtnMinimize1Click);
    connect(rbtnClose1, &SkinButton::clicked, this, &TfShutDown1::rbtnClose1Click);
    connect(rbtnMission1, &SkinButton::clicked, this, &TfShutDown1::rbtnMission1Click);
    connect(rbtnConfig1, &SkinButton::clicked, this, &TfShutDown1::rbtnConfig1Click);
    connect(rbtnStartOrStop1, &SkinButton::clicked, this, &TfShutDown1::rbtnStartOrStop1Click);
    connect(RzTrayIcon1, &TrayIcon::leftDoubleClicked, this, &TfShutDown1::RzTrayIcon1LButtonDblClick);
    connect(RzTrayIcon1, &TrayIcon::quitRequested, this, &TfShutDown1::rbtnClose1Click);
    connect(RzTrayIcon1, &TrayIcon::postponeRequested, this, &TfShutDown1::TrayPostponeClick);
    connect(RzTrayIcon1, &TrayIcon::cancelRequested, this, [this] { m_run->stop(); });
    connect(RzTrayIcon1, &TrayIcon::snoozeRequested, this, [this] { m_run->snooze(PostponeButtonMinutes); });
    connect(RzTrayIcon1, &TrayIcon::stopAlarmRequested, this, &TfShutDown1::sbStopOverSound1Click);

    connect(cbxShutdownItem1, &QComboBox::activated, this, &TfShutDown1::cbxShutdownItem1Change);
    connect(sbStopOverSound1, &QToolButton::clicked, this, &TfShutDown1::sbStopOverSound1Click);

    m_form->connectInputs();
    connect(m_form, &ScheduleForm::actionShown, this, &TfShutDown1::cbxShutdownItem1Change);
    connect(m_presenter, &RunPresenter::actionDue, this, qOverload<ActionKind>(&TfShutDown1::ExecuteAction));
    connect(m_presenter, &RunPresenter::runningShown, this, &TfShutDown1::nameStartButton);
    connect(cbxLMinute1, &QCheckBox::toggled, this, &TfShutDown1::cbxLMinute1Click);
    connect(cbxAStart1, &QCheckBox::toggled, this, &TfShutDown1::cbxAStart1Click);
    for (QCheckBox *box : {cbxShowtime1, cbxTopLform1, cbxLMinute1, cbxLMinuteSound1, cbxScreen1})
        connect(box, &QCheckBox::toggled, this, &TfShutDown1::pushReminderOptions);
    // The spinner tells its values, set or typed; its field also what is no number yet (an
    // emptied or half-typed field), which the spinner keeps to itself.
    connect(seLMinute1, &QSpinBox::textChanged, this, &TfShutDown1::pushReminderOptions);
    if (auto *leadField = seLMinute1->findChild<QLineEdit *>())
        connect(leadField, &QLineEdit::textChanged, this, &TfShutDown1::pushReminderOptions);

    connectActionReports();
    if (Timer1) {
        connect(Timer1, &WakeTimer::woke, this, &TfShutDown1::Timer1Timer);
        connect(Timer1, &WakeTimer::wallClockChanged, this, &TfShutDown1::Timer1Timer);
    }
}

void TfShutDown1::showEvent(QShowEvent *event)
{
    // Repeated at each show, on the handle the window has now.
    KeepOffTaskbar(windowHandle());
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Only a show asked for by the program runs FormShow.
    if (!event->spontaneous())
        FormShow();
}

const QString &TfShutDown1::TargetMinuteText() const
{
    return m_form->TargetMinuteText();
}

} // namespace veltrano
