#pragma once
// printf-style templates that come from outside (a camera's pan/tilt/zoom paths and payloads
// in the device's configuration), formatted without the C library: only %d, %i, %f, %g and %e
// with flags ("-+ 0#"), a width and a precision (digits, at most 2 each), and %%. Every
// conversion takes the next number of the list; a template that asks for more numbers than
// given, or holds anything else after a "%", is refused. The text around the conversions is
// copied as it is.

#include <QList>
#include <QString>
#include <optional>

std::optional<QString> formatNumbers(const QString &format, const QList<double> &numbers, QString *error = nullptr);
