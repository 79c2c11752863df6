#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Builders of SQL literals for the statements whose stored form other stations and files rely on.
// Values from outside are bound as parameters instead.

// Every single quote doubled; no enclosing quotes.
QString SqlQuote(const QString &text);
// 'Y-M-D' without leading zeros, quotes included: '2014-3-5'.
QString SqlDate(QDate date);
QString SqlDate(const QDateTime &dt);
// As SqlDate, with " HH:MM:SS" when the time is not midnight: '2014-3-5 14:07:09'.
QString SqlTimestamp(const QDateTime &dt);
// The same texts without the quotes, for binding.
QString SqlDateText(QDate date);
QString SqlTimestampText(const QDateTime &dt);
