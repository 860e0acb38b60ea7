#pragma once

#include "Notifier.h"

#include <QObject>

namespace veltrano {

// Desktop notifications through org.freedesktop.Notifications on the session bus. When no
// notification service answers, or it refuses the notice, the fallback shows it instead.
class DesktopNotifier final : public QObject, public Notifier
{
    Q_OBJECT

public:
    // iconName: the program's icon by its theme name, i.e. its application id.
    DesktopNotifier(QString appName, QString iconName, QObject *parent = nullptr);

    void notify(const QString &title, const QString &body) override;

private:
    QString m_appName;
    QString m_iconName;
};

} // namespace veltrano
