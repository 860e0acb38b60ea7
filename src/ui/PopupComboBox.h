#pragma once

#include <QComboBox>

namespace veltrano {

// A drop-down list that says when it is about to open, so that its entries can be read anew
// then (the running programs, which kinds this session can watch) and at no other time.
class PopupComboBox final : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;

Q_SIGNALS:
    void aboutToShowPopup();
};

} // namespace veltrano
