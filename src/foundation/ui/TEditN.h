#pragma once

#include <QColor>
#include <QLineEdit>

enum class TEditTypes
{
    etString,
    etInteger,
    etFloat
};
enum class TEditAlign
{
    etAlignRight,
    etAlignLeft,
    etAlignCenter,
    etAlignNone,
    etAlignValue
};

// A single-line edit that can restrict typing to whole or decimal numbers, move the focus on with a
// chosen key, change its background while focused, write an upper-case first letter and tell whether
// its number lies outside ValMin..ValMax.
class TEditN : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEditN(QWidget *parent = nullptr);
    ~TEditN() override;

    QColor ColorOnFocus() const { return m_colorOnFocus; }
    void setColorOnFocus(const QColor &color);
    QColor ColorOnNotFocus() const { return m_colorOnNotFocus; }
    void setColorOnNotFocus(const QColor &color);
    TEditTypes EditType() const { return m_editType; }
    void setEditType(TEditTypes type) { m_editType = type; }
    // The character whose key moves the focus to the next control (Tab by default).
    QChar EditKeyByTab() const { return m_editKeyByTab; }
    void setEditKeyByTab(QChar key) { m_editKeyByTab = key; }
    bool FirstCharUpper() const { return m_firstCharUpper; }
    void setFirstCharUpper(bool on) { m_firstCharUpper = on; }
    double ValMin() const { return m_valMin; }
    void setValMin(double value) { m_valMin = value; }
    double ValMax() const { return m_valMax; }
    void setValMax(double value) { m_valMax = value; }
    // Kept with the control's settings; no behaviour.
    TEditAlign EditAlign() const { return m_editAlign; }
    void setEditAlign(TEditAlign align) { m_editAlign = align; }
    int EditLengthAlign() const { return m_editLengthAlign; }
    void setEditLengthAlign(int length) { m_editLengthAlign = length; }
    int EditPrecision() const { return m_editPrecision; }
    void setEditPrecision(int precision) { m_editPrecision = precision; }

    // A number edit whose text is a number (in the locale's form) below ValMin or above ValMax. False
    // for a text edit, an empty text and a text that is no number.
    bool NotValid() const;

signals:
    void OnEnter(TEditN *sender);
    void OnExit(TEditN *sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setBackground(const QColor &color);
    // The character to insert for a typed one in a number edit; a null QChar refuses it.
    QChar filterNumberChar(QChar c) const;

    QColor m_colorOnFocus;
    QColor m_colorOnNotFocus;
    TEditTypes m_editType = TEditTypes::etString;
    QChar m_editKeyByTab = QLatin1Char('\t');
    TEditAlign m_editAlign = TEditAlign::etAlignNone;
    int m_editLengthAlign = 0;
    int m_editPrecision = 0;
    bool m_firstCharUpper = false;
    double m_valMin = 0;
    double m_valMax = 0;
};
