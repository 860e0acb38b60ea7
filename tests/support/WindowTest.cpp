/*
 * Opens a window for each case or leaves that to the case, gathers the message boxes nobody took,
 * and fails the case in cleanup if there were any.
 */
#include "WindowTest.h"

#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

namespace veltrano::test {

WindowTest::WindowTest(const WindowOpening &opening)
    : m_opening(opening)
{
}

WindowTest::WindowScope WindowTest::openWindow(const WindowServices &given)
{
    f = std::make_unique<WindowFixture>(given);
    m_caseWindow = true;
    return WindowScope(*this);
}

void WindowTest::closeWindow()
{
    if (!f || !m_caseWindow)
        return;
    m_unexpected += f->notices.take();
    f.reset();
    m_caseWindow = false;
}

void WindowTest::init()
{
    if (m_opening.open) {
        f = std::make_unique<WindowFixture>();
        m_caseWindow = true;
        if (m_opening.now.isValid())
            f->clock.setNow(m_opening.now);
        if (m_opening.show)
            QVERIFY(f->showWindow());
    }
    prepareCase();
}

void WindowTest::cleanup()
{
    // Taken here because closeWindow() leaves a window shared by all cases alone; for a case's own
    // window its second take() finds nothing.
    if (f)
        m_unexpected += f->notices.take();
    closeWindow();
    endCase();
    const QList<Notice> unexpected = std::exchange(m_unexpected, {});
    if (!unexpected.isEmpty())
        QFAIL(qPrintable(u"unexpected notice: "_s + unexpected.first().text));
}

} // namespace veltrano::test
