#pragma once

#include <QString>

// Arithmetic as the stage geometry of the test window counts it.

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0 or the result
// does not fit (the Windows routine the stage sizes were computed with).
int MulDiv(int a, int b, int c);
// Rounds halves to the even neighbour (banker's rounding), as the original's Round does.
int RoundHalfEven(double value);
// A whole number in decimal, or hexadecimal after "$"; def for anything else (blanks around it are
// allowed).
int StrToIntDef(const QString &text, int def);
// The same reading; false (value unchanged) when the text is no such number.
bool TryStrToInt(const QString &text, int &value);
