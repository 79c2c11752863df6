#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The numbered and bulleted lists of an RTF document: the levels of each list of the list table (\listtable),
// the list each paragraph's \lsN names (\listoverridetable), and the numbers of the paragraphs, counted as the
// document is read. A paragraph of a list gets its number from here, as LibreOffice numbers it; the number
// the writer put into \listtext is only used for lists not found here (AbiWord writes it empty, LibreOffice a
// tab before headings whose level shows nothing). The overrides of one list share its numbers: AbiWord makes each
// nested list an override of its own.
class RtfLists
{
public:
    // The words of \listtable and of its \leveltext; the text of a \leveltext.
    void tableWord(QByteArrayView word, int param);
    void levelText(const QString &text);
    // The words of \listoverridetable.
    void overrideWord(QByteArrayView word, int param);

    struct Number
    {
        QString text;  // with what follows it: a tab, a blank or nothing
        int font = -1; // the level's font, -1: the paragraph's
    };
    // The number of the next paragraph of list ls (\lsN) at level (\ilvlN); counts it. None for an unknown list.
    std::optional<Number> next(int ls, int level);

private:
    struct Level
    {
        int format = 0; // \levelnfc: 0 decimal, 1 and 2 upper and lower roman, 3 and 4 upper and lower letters,
                        // 23 bullet, 255 none
        int startAt = 1;
        int follow = 0; // 0 tab, 1 blank, 2 nothing
        int font = -1;
        QString text; // \leveltext: its length, then its characters; codes below 9 stand for the levels' numbers
    };
    static constexpr int kLevels = 9;
    static constexpr int kMaxLists = 1000;

    QHash<int, QList<Level>> m_lists; // by \listid
    QList<Level> m_reading;           // the list being read
    QHash<int, int> m_overrides;      // \ls to \listid
    int m_overrideList = 0;
    QHash<int, QList<int>> m_counts; // by \listid, per level
};
