#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace veltrano {

// A picture on the window: either a fixed pixmap or a canvas that code draws into. Pressing
// and moving the left button over it is reported, so that the window can be dragged by it.
class PictureBox final : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }

    // A transparent canvas of the widget's size, at the screen's pixel ratio; whatever is
    // drawn on it shows over the widgets beneath.
    QImage &clearCanvas();
    const QImage &canvas() const { return m_canvas; }

Q_SIGNALS:
    void leftPressed(QPoint globalPos);
    void leftDragged(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    QImage m_canvas;
};

} // namespace veltrano
