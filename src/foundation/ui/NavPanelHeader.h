#pragma once

#include <QColor>
#include <QWidget>

// The caption of a panel of the main window's navigation: its text on a horizontal gradient.
class NavPanelHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit NavPanelHeader(const QString &text = QString(), QWidget *parent = nullptr);
    ~NavPanelHeader() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Left and right colour of the gradient.
    void setGradient(const QColor &from, const QColor &to);
    QColor gradientFrom() const { return m_from; }
    QColor gradientTo() const { return m_to; }
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_from;
    QColor m_to;
    QColor m_textColor;
};
