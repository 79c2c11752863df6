#pragma once

#include "RunContext.h"

#include <QDate>
#include <QDateTime>

// Conversions between the day-count form of stored dates and Qt's types, and the readers of the two
// forms in which the data hold dates ('2014-3-5' and '2014-03-05', optionally followed by a time).
namespace DateUtils {

TDateTime toDateTime(const QDateTime &dt);
TDateTime toDateTime(QDate date);
QDateTime fromDateTime(TDateTime value);

// 'Y-M-D' with or without leading zeros, optionally followed by " H:M:S"; also "D.M.Y". Invalid
// QDate when the text is no date.
QDate parseDate(const QString &text);
QDateTime parseDateTime(const QString &text);
// "DD.MM.YYYY", as dates are shown.
QString formatDate(QDate date);

} // namespace DateUtils
