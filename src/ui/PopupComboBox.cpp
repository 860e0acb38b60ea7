/*
 * Emits a signal before the base class opens the list.
 */
#include "PopupComboBox.h"

namespace veltrano {

void PopupComboBox::showPopup()
{
    Q_EMIT aboutToShowPopup();
    QComboBox::showPopup();
}

} // namespace veltrano
