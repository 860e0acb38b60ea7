// The alarm through the sound module and Qt Multimedia into a real PulseAudio server with a
// null sink: a playing alarm is a stream on the sink, a stopped one is gone. Without the
// module the player stays silent and says so.
#include "ModuleSoundPlayer.h"
#include "SoundResources.h"
#include "TryMacros.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/prctl.h>

using namespace veltrano;

class TestAlarmSound final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void alarmStreamAppearsAndGoes();
    void missingModuleStaysSilent();

private:
    QProcessEnvironment pulseEnvironment() const;
    QStringList sinkInputs() const;

    // Declared before the process, so it is destroyed after it: the folder with the socket is
    // removed only once the server's process object is gone.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QProcess> m_pulse;
    QString m_socket;
};

// Used for the server and for pactl alike, so both agree on the socket and keep their files in the
// temporary folder instead of the user's home. m_runtime and m_socket must be set before the call.
QProcessEnvironment TestAlarmSound::pulseEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_runtime->path());
    environment.insert(QStringLiteral("HOME"), m_runtime->path());
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_socket);
    // The sound server has no business on anybody's buses or display.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

// One line per playback stream, e.g. "0\t0\t0\tprotocol-native.c\tfloat32le 2ch 44100Hz".
QStringList TestAlarmSound::sinkInputs() const
{
    QProcess pactl;
    pactl.setProcessEnvironment(pulseEnvironment());
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    // A failed call gives a marker line and not an empty list, because an empty list means that
    // the server answered and has no streams.
    if (!pactl.waitForFinished(5'000) || pactl.exitCode() != 0)
        return {QStringLiteral("pactl failed")};
    return QString::fromLocal8Bit(pactl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

void TestAlarmSound::initTestCase()
{
    // A short folder: the socket path must fit in a unix address.
    m_runtime = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/veltrano-pulse-XXXXXX"));
    QVERIFY(m_runtime->isValid());
    m_socket = m_runtime->filePath(QStringLiteral("native"));

    m_pulse = std::make_unique<QProcess>();
    m_pulse->setProcessEnvironment(pulseEnvironment());
    // The server logs to stderr; merged into one channel, its log can be quoted by readAll() when
    // it does not come up.
    m_pulse->setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before pulseaudio is executed. If the test process dies without reaching
    // cleanupTestCase(), the kernel sends the server SIGTERM, so none is left behind.
    m_pulse->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // No default script is loaded, so the server has just the two modules named here: the socket
    // and a sink that needs no hardware. It stays in the foreground as a child of the QProcess and
    // does not exit when idle.
    m_pulse->start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--disallow-exit"), QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + m_socket,
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=nullsink")});
    if (!m_pulse->waitForStarted(10'000))
        QSKIP(qPrintable(QStringLiteral("pulseaudio cannot start: ") + m_pulse->errorString()));
    // Until the socket answers, sinkInputs() returns its marker line, so an empty list is the sign
    // that the server is up. The wait also ends when the process has died, which is why its state
    // is checked again below.
    const bool ready =
        QTest::qWaitFor([this] { return m_pulse->state() != QProcess::Running || sinkInputs().isEmpty(); }, 15'000);
    if (!ready || m_pulse->state() != QProcess::Running)
        QSKIP(qPrintable(QStringLiteral("pulseaudio did not come up: ") + QString::fromLocal8Bit(m_pulse->readAll())));

    // This process plays into that server only.
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + m_socket).toLocal8Bit());
    // A sink name inherited from the user's environment would not exist on this server.
    qunsetenv("PULSE_SINK");
}

void TestAlarmSound::cleanupTestCase()
{
    // The pointer is null when initTestCase() failed before creating the process.
    if (m_pulse && m_pulse->state() != QProcess::NotRunning) {
        m_pulse->terminate();
        if (!m_pulse->waitForFinished(5'000))
            m_pulse->kill();
        // kill() does not wait, so this collects the process before its object is destroyed.
        m_pulse->waitForFinished(5'000);
    }
}

void TestAlarmSound::alarmStreamAppearsAndGoes()
{
    QVERIFY(QFile::exists(QString::fromLatin1(AlarmSoundResource)));
    ModuleSoundPlayer alarm{QString::fromLatin1(AlarmSoundResource), {QStringLiteral(SOUND_MODULE_DIR)}};
    // Creating a player must not open a stream; the one counted later then comes from play().
    QCOMPARE(sinkInputs(), QStringList());

    alarm.play(true);

    TRY_COMPARE_WITH_TIMEOUT(sinkInputs().size(), 1, 15'000);
    QVERIFY(alarm.isPlaying());

    alarm.stop();

    TRY_COMPARE_WITH_TIMEOUT(sinkInputs(), QStringList(), 10'000);
    QVERIFY(!alarm.isPlaying());
}

void TestAlarmSound::missingModuleStaysSilent()
{
    // A folder without any module stands in for an installation that lacks it.
    QTemporaryDir empty;
    ModuleSoundPlayer alarm{QString::fromLatin1(AlarmSoundResource), {empty.path()}};

    // It says why.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^no sound module \\(.+\\); .+ stays silent$")));
    // The expected warning is registered beforehand, and the test fails if it never comes. The
    // second call shows that a player without its module can be asked again.
    alarm.play(true);
    alarm.play(false);

    QVERIFY(!alarm.isPlaying());
    alarm.stop();
    // A stream takes a while to appear on the server, so an immediate look could miss one that was
    // about to start.
    QTest::qWait(500);
    QCOMPARE(sinkInputs(), QStringList());
}

// Needs an event loop but no display.
QTEST_GUILESS_MAIN(TestAlarmSound)
#include "tst_alarmsound.moc"
