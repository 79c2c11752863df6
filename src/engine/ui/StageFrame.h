#pragma once

#include <QColor>
#include <QWidget>

// A rectangle outline of the stage (a frame around a picture): a solid band of the pen width along the
// inside of its edges, clear inside, and transparent for the mouse.
class StageFrame final : public QWidget
{
public:
    StageFrame(QWidget *parent, int penWidth, const QColor &colour);
    ~StageFrame() override;

    int penWidth() const { return m_penWidth; }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_penWidth;
    QColor m_colour;
};
