#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <array>

class Tdmod;

// One child as the children list shows it.
struct StudentRow
{
    QString id;
    QString nach;
    QString vor;
    QString name;                    // vor + " " + nach, the display name
    QString demok;                   // "J" marks a demonstration entry
    QString guid;                    // empty for a child that has none
    QDate geb;                       // invalid when empty or on or before 18.05.1927
    std::array<QDate, 6> date{};     // 1..5, like geb
    std::array<QString, 6> status{}; // 1..5
    std::array<bool, 6> complete{};  // 1..5: the slot has a date and status "1"
};

// Sort keys of the children list: 10 (or 0) surname, 11 first name, 12 birthday, 1..5 a slot (status,
// then date).
namespace StudentList {

// Every child of the main database in the order of the key. Dates are compared by their value, as
// stored dates come with and without leading zeros. Connects the main database and leaves it connected.
QList<StudentRow> load(Tdmod &dmod, bool descending, int key);
// True when the child still exists (the id is bound).
bool exists(Tdmod &dmod, const QString &id);
// True when a child with the guid exists, under whatever id; false for an empty guid.
bool hasChildWithGuid(Tdmod &dmod, const QString &guid);
// True when the child with the id is still the one with the guid (empty: a child without guid). After a
// restore at another station the same id can name another child.
bool isSameChild(Tdmod &dmod, const QString &id, const QString &guid);
// A stored date as the list shows it: invalid when empty, no date, or on or before day 10000 of the
// day count (18.05.1927).
QDate shownDate(const QString &stored);

} // namespace StudentList
