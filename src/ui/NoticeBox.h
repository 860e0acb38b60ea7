#pragma once

class QString;
class QWidget;

namespace veltrano {

// The program's own refusals: a modal information box captioned "提示" with an OK button.
void ShowNotice(QWidget *owner, const QString &text);

// A failure the user must know about: a modal warning box captioned "提示".
void ShowFailure(QWidget *owner, const QString &text);

} // namespace veltrano
