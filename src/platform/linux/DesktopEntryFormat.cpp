/*
 * Writes a program path as the Exec value of a desktop entry, reads one back, and collects the
 * keys of an entry's main group. A path lies under two layers of escaping: command-line quoting
 * inside, string-value escapes outside. execValueFor applies them in that order and programOfExec
 * undoes them in reverse, so a change to one side needs its counterpart in the other. mainGroup
 * leaves values as written, so an Exec value taken from it can go straight to programOfExec.
 */
#include "DesktopEntryFormat.h"

#include <QByteArray>
#include <QStringList>

#include <utility>

namespace veltrano::desktopentry {
namespace {

// Inside a quoted argument these four characters carry a backslash.
bool needsQuoteEscape(QChar c)
{
    return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

// The escapes of every string value; a backslash before any other character stays, because
// the quoting rules of Exec give it a meaning of its own.
QString unescapeStringValue(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A backslash that ends the value has nothing to escape and is kept as it stands.
        if (c != u'\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar next = raw.at(i + 1);
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else {
            // Both characters stay, so that \$ reaches splitCommandLine intact and becomes $
            // there.
            out += c;
            out += next;
        }
        ++i;
    }
    return out;
}

QString escapeStringValue(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\t')
            out += u"\\t";
        else if (c == u'\r')
            out += u"\\r";
        else
            out += c;
    }
    return out;
}

// Splits an unescaped Exec line into its arguments; "%%" is a literal %, other field codes
// are dropped. Returns an empty list for an unterminated quote.
QStringList splitCommandLine(const QString &line)
{
    QStringList args;
    QString current;
    // Kept apart from whether current is empty, so that a quoted "" still counts as an argument.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
        // Tested ahead of the quote state, so % acts the same inside and outside quotes; a % that
        // ends the line is an ordinary character.
        if (c == u'%' && !next.isNull()) {
            if (next == u'%')
                current += u'%';
            inArgument = true;
            ++i;
        } else if (quoted) {
            if (c == u'\\' && needsQuoteEscape(next)) {
                current += next;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                args.append(std::exchange(current, QString()));
            inArgument = false;
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else if (c == u'\\' && !next.isNull()) {
            current += next;
            inArgument = true;
            ++i;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return {};
    if (inArgument)
        args.append(current);
    return args;
}

} // namespace

// For /opt/a$b the quoting gives "/opt/a\$b", and the string escape then doubles the backslash:
// "/opt/a\\$b". A % is doubled because the reader would otherwise take it and the next character
// for a field code.
QString execValueFor(const QString &program)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (needsQuoteEscape(c))
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return escapeStringValue(quoted);
}

QString programOfExec(const QString &execValue)
{
    const QStringList args = splitCommandLine(unescapeStringValue(execValue));
    return args.isEmpty() ? QString() : args.first();
}

QHash<QString, QString> mainGroup(const QByteArray &fileText)
{
    QHash<QString, QString> keys;
    bool inMain = false;
    const QString text = QString::fromUtf8(fileText);
    for (const QStringView rawLine : QStringView(text).split(u'\n')) {
        // Trimming also takes off the carriage return of a file with CRLF line ends.
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other group header ends the collecting, so the same key in a later group is not
            // picked up.
            inMain = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines with no = or with nothing before it. Only the first = divides, so a value
        // may contain more of them.
        if (!inMain || equals <= 0)
            continue;
        const QString key = line.first(equals).trimmed().toString();
        if (!keys.contains(key))
            keys.insert(key, line.sliced(equals + 1).trimmed().toString());
    }
    return keys;
}

} // namespace veltrano::desktopentry
