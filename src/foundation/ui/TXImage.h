#pragma once

#include <QImage>
#include <QWidget>

// A picture control that reports the mouse entering and leaving it and its buttons going down and up,
// and that can swap its picture by itself while the mouse hovers over it (HoverEnabled) or while a
// button is held down on it (ChangeOnClick).
class TXImage : public QWidget
{
    Q_OBJECT

public:
    explicit TXImage(QWidget *parent = nullptr);
    ~TXImage() override;

    // The picture shown now.
    const QImage &Picture() const { return m_shown; }
    // Assigns the control's own picture: shown at once and the one the swaps return to.
    void setPicture(const QImage &picture);
    const QImage &HoverPicture() const { return m_hover; }
    void setHoverPicture(const QImage &picture) { m_hover = picture; }
    const QImage &HoverClick() const { return m_click; }
    void setHoverClick(const QImage &picture) { m_click = picture; }
    bool HoverEnabled() const { return m_hoverEnabled; }
    void setHoverEnabled(bool on) { m_hoverEnabled = on; }
    bool ChangeOnClick() const { return m_changeOnClick; }
    void setChangeOnClick(bool on) { m_changeOnClick = on; }
    // On: the control takes the size of its picture (the default).
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    QSize sizeHint() const override;

signals:
    void OnMouseEnter(TXImage *sender);
    void OnMouseLeave(TXImage *sender);
    // A left, right or middle button went down / up on the control.
    void OnMouseButtonDown(TXImage *sender);
    void OnMouseButtonUp(TXImage *sender);
    // Any button, with its position in the control.
    void OnMouseDown(TXImage *sender, Qt::MouseButton button, QPoint position);
    void OnMouseUp(TXImage *sender, Qt::MouseButton button, QPoint position);

protected:
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    virtual void DoMouseButtonDown();
    virtual void DoMouseButtonUp();

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showPicture(const QImage &picture);
    bool swapsOnHover() const { return m_hoverEnabled && !m_hover.isNull(); }
    bool swapsOnClick() const { return m_changeOnClick && !m_click.isNull(); }

    QImage m_shown;
    QImage m_normal;
    QImage m_hover;
    QImage m_click;
    bool m_hoverEnabled = false;
    bool m_changeOnClick = false;
    bool m_autoSize = true;
    bool m_inside = false;     // the mouse is over the control and the hover picture shown
    bool m_buttonDown = false; // the click picture is shown
};
