#pragma once

#include <QDate>
#include <QString>

class IniFile;

// The rating of a scored part of a test against the thresholds of tests.ini, shared by the report and
// the results export.

// Whole months from the birth date to the reference date: a month counts once its day of the month
// is reached.
int AgeInMonths(QDate birthDate, QDate referenceDate);

// Rates the score of score entry `entry` of test `test` (the number in the section name TEST<test>):
// 0 "gut" from score<entry>good on, 1 "nicht förderbedürftig" from score<entry>ok on, else 2
// "förderbedürftig". Thresholds for an age in months (score<entry>good<m>, score<entry>ok<m>) replace
// the plain ones from m months on; they are looked for from the child's age down to 50 months, and not
// at all when a date is invalid or the age is below 50.
int RateScore(const IniFile &tests, const QString &test, int entry, int score, QDate testDate, QDate birthDate);

// 0 "gut", 1 "nicht förderbedürftig", 2 "förderbedürftig", any other rating "???".
QString RatingText(int rating);
