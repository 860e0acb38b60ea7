/*
 * Shows modal message boxes through one helper, which the two public functions call with different
 * icons; each call returns only after the box has closed.
 */
#include "NoticeBox.h"

#include <QMessageBox>
#include <QString>

namespace veltrano {
namespace {

void showBox(QWidget *owner, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QStringLiteral("提示"), text, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("NoticeBox"));
    box.exec();
}

} // namespace

void ShowNotice(QWidget *owner, const QString &text)
{
    showBox(owner, QMessageBox::Information, text);
}

void ShowFailure(QWidget *owner, const QString &text)
{
    showBox(owner, QMessageBox::Warning, text);
}

} // namespace veltrano
