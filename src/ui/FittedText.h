#pragma once

#include <QString>

class QLabel;

namespace veltrano {

// Shows text in label, whose bounds stay as laid out, in the label's Song face at the largest
// pixel size from largestPixels down to smallestPixels that fits its width on one line; text
// that does not fit even then wraps. Nothing is done when the label shows text already.
void ShowFittedText(QLabel *label, const QString &text, int largestPixels, int smallestPixels);

} // namespace veltrano
