#include "TextReplace.h"

#include <QTextCursor>
#include <QTextDocument>

int ReplaceInDocument(QTextDocument &document, const QString &find, const QString &text)
{
    if (find.isEmpty())
        return 0;
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    plain.replace(QLatin1Char('\r'), QChar::ParagraphSeparator);
    plain.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    int count = 0;
    int start = 0;
    for (;;) {
        QTextCursor found = document.find(find, start);
        if (found.isNull())
            return count;
        // With the selection in place the inserted text takes the format of the placeholder's last
        // character and new paragraphs the format of the placeholder's paragraph.
        if (plain.isEmpty())
            found.removeSelectedText();
        else
            found.insertText(plain);
        start = found.position();
        ++count;
    }
}
