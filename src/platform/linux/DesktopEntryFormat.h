#pragma once

#include <QHash>
#include <QString>

class QByteArray;

// The parts of the freedesktop Desktop Entry format that a start-up entry needs: the main
// group's keys, and an Exec value whose program path survives any character.
namespace veltrano::desktopentry {

// The Exec value (what follows "Exec=") that starts `program` with no arguments: the path in
// double quotes with ", `, $ and \ escaped, % doubled, then escaped as a string value.
QString execValueFor(const QString &program);

// The program an Exec value starts, every escape undone; empty when the value does not parse.
QString programOfExec(const QString &execValue);

// The keys of the [Desktop Entry] group, values as written (string escapes not undone);
// the first occurrence of a key wins.
QHash<QString, QString> mainGroup(const QByteArray &fileText);

} // namespace veltrano::desktopentry
