/*
 * Extends a line edit in three ways: keyPressEvent filters each typed character, focus changes
 * swap the Base palette colour and then emit OnEnter or OnExit, and NotValid checks the parsed
 * number against the min and max. Number edits pass characters through filterNumberChar. A changed
 * character is sent on as a rebuilt key event, so the line edit's own insertion, undo and
 * selection handling still apply.
 */
#include "TEditN.h"

#include <QKeyEvent>
#include <QLocale>

TEditN::TEditN(QWidget *parent)
    : QLineEdit(parent), m_colorOnFocus(palette().color(QPalette::Base)),
      m_colorOnNotFocus(palette().color(QPalette::Base))
{
}

TEditN::~TEditN() = default;

void TEditN::setColorOnFocus(const QColor &color)
{
    m_colorOnFocus = color;
    if (hasFocus())
        setBackground(color);
}

void TEditN::setColorOnNotFocus(const QColor &color)
{
    m_colorOnNotFocus = color;
    if (!hasFocus())
        setBackground(color);
}

void TEditN::setBackground(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

bool TEditN::NotValid() const
{
    const QString value = text().trimmed();
    if (m_editType == TEditTypes::etString || value.isEmpty())
        return false;
    QLocale number = locale();
    // Without group separators a German "1.000" fails to parse and counts as valid rather than as
    // 1000; with ValMin 1 and ValMax 10, "12,5" reads as 12.5 and is not valid.
    number.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = number.toDouble(value, &ok);
    return ok && (v < m_valMin || v > m_valMax);
}

QChar TEditN::filterNumberChar(QChar c) const
{
    const QString current = text();
    const bool isFloat = m_editType == TEditTypes::etFloat;
    if (c.isDigit() && c.unicode() < 128)
        return c;
    if (c == QLatin1Char('-'))
        return current.contains(QLatin1Char('-')) ? QChar() : c;
    if (isFloat && (c == QLatin1Char(',') || c == QLatin1Char('.'))) {
        if (current.contains(QLatin1Char(',')) || current.contains(QLatin1Char('.')))
            return QChar();
        // Either separator key inserts the locale's decimal point, so '.' becomes ',' under a
        // German locale.
        return locale().decimalPoint().at(0);
    }
    // Backspace and Enter keep their usual meaning; #, $, % and ' belong to the set as well.
    static const QString others = QStringLiteral("\b\r#$%'");
    if (others.contains(c))
        return c;
    return QChar();
}

void TEditN::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Shortcuts (copy, paste, undo) and keys without a character (arrows, Home, Delete) take the
    // standard way.
    // X11 sends Delete with the text "\x7f": it is a key, not a character, and deletes as usual.
    if (typed.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) ||
        event->key() == Qt::Key_Delete || typed.at(0) == QChar(0x7f)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar c = typed.at(0);
    if (c == m_editKeyByTab) {
        focusNextChild();
        event->accept();
        return;
    }
    // Escape empties the text; a number edit then drops the key, while a text edit passes it on.
    if (c == QLatin1Char('\x1b'))
        clear();

    QString replacement(c);
    if (m_editType == TEditTypes::etString) {
        // Only the first character typed into an empty edit is raised, e.g. "a" becomes "A".
        if (m_firstCharUpper && text().isEmpty() && c.isPrint())
            replacement = locale().toUpper(replacement);
    } else {
        c = filterNumberChar(c);
        if (c.isNull()) {
            event->accept();
            return;
        }
        replacement = QString(c);
    }
    if (replacement == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), replacement, event->isAutoRepeat(),
                      static_cast<ushort>(event->count()));
    QLineEdit::keyPressEvent(&changed);
    // The original event reports what the line edit did with the rebuilt one.
    event->setAccepted(changed.isAccepted());
}

void TEditN::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    setBackground(m_colorOnFocus);
    emit OnEnter(this);
}

void TEditN::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    setBackground(m_colorOnNotFocus);
    emit OnExit(this);
}
