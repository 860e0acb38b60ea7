/*
 * Runs X11 command-line tools and hands back their output as text; the property helpers build on
 * that one call.
 */
#include "X11Tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace veltrano::test {

QString X11Tool(const QString &tool, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return {};
    QProcess process;
    process.start(path, args);
    if (!process.waitForFinished(10'000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString WindowProperty(const QWidget &widget, const QString &property)
{
    // The native window of this moment: the window system may have made a new one.
    return X11Tool(u"xprop"_s, {u"-id"_s, QString::number(widget.windowHandle()->winId()), property});
}

QString NetWmState(const QWidget &widget)
{
    return WindowProperty(widget, u"_NET_WM_STATE"_s);
}

bool WaitWithdrawn(const QWidget &widget)
{
    // A missing or failing tool gives an empty string, which does not contain the words looked
    // for, so the wait then runs to its time limit and returns false instead of passing for a
    // withdrawn window.
    return QTest::qWaitFor([&] { return NetWmState(widget).contains(u"not found"_s); }, 5'000);
}

} // namespace veltrano::test
