// Feeds arbitrary bytes to the date-time text reader, the one parser of text a user types or
// that comes back from the pickers. The first byte picks how the rest is read: as UTF-8, as raw
// UTF-16 code units (unpaired surrogates included) or as Latin-1.
#include "DateTimeText.h"
#include "FuzzCheck.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace veltrano;

namespace {

QString decode(const std::uint8_t *data, std::size_t size)
{
    const auto *text = reinterpret_cast<const char *>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    switch (data[0] % 3) {
    case 0:
        return QString::fromUtf8(text, length);
    case 1:
        return QString(reinterpret_cast<const QChar *>(data + 1), length / 2);
    default:
        return QString::fromLatin1(text, length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = decode(data, size);
    const DateTimeParseResult result = ParseDateTimeText(text);

    // Success and failure are exclusive, and a failure always says why.
    check(result.ok() == (result.failure == DateTimeParseFailure::None));
    check(result.ok() == result.message.isEmpty());
    if (result.ok()) {
        // A value read back from its own text is the same minute.
        const DateTimeValue value = *result.value;
        const QString formatted = FormatDateTime(value, DateTimePattern::DateTimeSecond);
        const DateTimeParseResult again = ParseDateTimeText(formatted);
        check(again.ok());
        check(again.value->ms / MsPerSecond == value.ms / MsPerSecond);
    }
    (void)ParseDecimalInt(text);
    return 0;
}
