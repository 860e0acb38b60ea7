#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace veltrano {

// A button drawn only by its pictures: the Up picture normally, the Hot picture while the
// pointer is over it (the Up picture when it has no Hot one).
class SkinButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SkinButton(QWidget *parent = nullptr);

    void setUpPicture(const QPixmap &picture);
    void setHotPicture(const QPixmap &picture);
    const QPixmap &upPicture() const { return m_up; }
    const QPixmap &hotPicture() const { return m_hot; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPixmap m_up;
    QPixmap m_hot;
    // The focus ring shows once the keyboard is in use: a window that opens with the focus
    // on one of its buttons looks as it always did.
    bool m_showFocus = false;
};

} // namespace veltrano
