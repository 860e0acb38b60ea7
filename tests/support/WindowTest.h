#pragma once

#include "WindowFixture.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <memory>

namespace veltrano::test {

// How the window tests' base opens the window before each case.
struct WindowOpening
{
    bool open = true;   // false: a case opens its own with openWindow()
    bool show = true;   // shown as start-up shows it
    QDateTime now = {}; // what the fake clock reads before the window is shown; none: its own
};

// Base of the window tests. Each case runs on a window of its own, on fake services, and fails
// when a message box opened that it did not take from f->notices. A window that a test builds
// in initTestCase (f set there) serves every case and is checked after each.
class WindowTest : public QObject
{
    Q_OBJECT

public:
    explicit WindowTest(const WindowOpening &opening = {});

protected:
    // Closes the window that openWindow() opened when it goes out of scope, before the
    // services the case gave it.
    class [[nodiscard]] WindowScope
    {
    public:
        explicit WindowScope(WindowTest &test)
            : m_test(test)
        {
        }
        ~WindowScope() { m_test.closeWindow(); }
        WindowScope(const WindowScope &) = delete;
        WindowScope &operator=(const WindowScope &) = delete;

    private:
        WindowTest &m_test;
    };

    // Opens the window within a case, on the given services and the fixture's own for the rest.
    WindowScope openWindow(const WindowServices &given = {});

    std::unique_ptr<WindowFixture> f;

private Q_SLOTS:
    void init();
    void cleanup();

private:
    // What a test adds before each case, once the window is open, and after, once it is gone.
    virtual void prepareCase() {}
    virtual void endCase() {}

    void closeWindow();

    WindowOpening m_opening;
    bool m_caseWindow = false;
    QList<Notice> m_unexpected;
};

} // namespace veltrano::test
