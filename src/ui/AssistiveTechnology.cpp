#include "AssistiveTechnology.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace veltrano {
namespace {

constexpr auto DecorationProperty = "veltranoDecoration";
constexpr auto AlertProperty = "veltranoAlert";

// A window of ours; an alert's role is read when asked, as Qt may make the interface before the
// window's constructor has marked it.
class ProgramWindow final : public QAccessibleWidget
{
public:
    explicit ProgramWindow(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    QAccessible::Role role() const override
    {
        return widget()->property(AlertProperty).toBool() ? QAccessible::AlertMessage : QAccessible::Window;
    }
};

// The application as Qt presents it, minus the windows marked as decoration.
class ApplicationWithoutDecoration final : public QAccessibleApplication
{
public:
    int childCount() const override { return static_cast<int>(windows().size()); }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? static_cast<int>(windows().indexOf(child->object())) : -1;
    }

    // Indexes match indexOfChild() because both use windows(), but they hold only until the set of
    // windows or their marks change.
    QAccessibleInterface *child(int index) const override
    {
        const QObjectList shown = windows();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }

private:
    // As Qt lists them: every top-level window but pop-ups and the desktop.
    static QObjectList windows()
    {
        QObjectList list;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Popup || window->type() == Qt::Desktop)
                continue;
            // For a widget's window the accessible root is the widget itself, which is where the
            // decoration property is set; the QWindow does not carry it.
            const QAccessibleInterface *root = window->accessibleRoot();
            QObject *object = root ? root->object() : nullptr;
            if (object && !object->property(DecorationProperty).toBool())
                list.append(object);
        }
        return list;
    }
};

QAccessibleInterface *applicationFactory(const QString &className, QObject *object)
{
    if (!object || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (object == QCoreApplication::instance())
        return new ApplicationWithoutDecoration;
    // Qt presents a plain widget as a client area even when it is a window of its own; our
    // windows are windows to a screen reader.
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->isWindow() && className.startsWith(QLatin1String("veltrano::"))
        && !widget->property(DecorationProperty).toBool())
        return new ProgramWindow(widget);
    return nullptr;
}

class ReturnPresses final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat is passed over, so holding Return clicks once.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat())
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->isEnabled())
            return false;
        button->click();
        // The key is consumed, so neither the button nor its parents handle it again.
        return true;
    }
};

} // namespace

void InstallAccessibleApplication()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(applicationFactory);
}

void HideFromAssistiveTechnology(QWidget *window)
{
    // Without the factory the mark would have no effect, so it is made sure of here.
    InstallAccessibleApplication();
    window->setProperty(DecorationProperty, true);
}

void PresentAsAlert(QWidget *window)
{
    InstallAccessibleApplication();
    window->setProperty(AlertProperty, true);
}

void AnnounceAlert(QWidget *window)
{
    QAccessibleEvent event(window, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void PressOnReturn(QAbstractButton *button)
{
    // The button owns the filter, which goes when the button does.
    button->installEventFilter(new ReturnPresses(button));
}

} // namespace veltrano
