/*
 * Steps a font down pixel by pixel until the text fits the label's width, then sets font, wrapping
 * and text.
 */
#include "FittedText.h"

#include <QFontMetrics>
#include <QLabel>

namespace veltrano {

void ShowFittedText(QLabel *label, const QString &text, int largestPixels, int smallestPixels)
{
    if (label->text() == text && !text.isEmpty())
        return;
    QFont font = label->font();
    int pixels = largestPixels;
    // The smallest size is not measured here; the wrap test below does that.
    for (; pixels > smallestPixels; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= label->width())
            break;
    }
    font.setPixelSize(pixels);
    label->setFont(font);
    label->setWordWrap(QFontMetrics(font).horizontalAdvance(text) > label->width());
    label->setText(text);
}

} // namespace veltrano
