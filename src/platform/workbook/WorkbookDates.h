#pragma once

#include <QDateTime>
#include <QString>

// What the XLS and the XLSX reader share about numbers shown as dates.

// Whether a number format shows a date or a time: the built-in date formats (by id) and every custom
// code with a date or time part outside quoted text, escapes and colour or condition brackets.
bool isDateFormat(int id, const QString &code);
// A serial day number of the workbook's date system as a date and time; invalid outside the formats'
// range (before day 0 or after the year 9999).
QDateTime fromSerial(double serial, bool date1904);
