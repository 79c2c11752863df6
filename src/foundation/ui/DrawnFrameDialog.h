#pragma once

#include <QDialog>
#include <QMargins>

// A dialog that draws its border and its caption (the window title) itself: the window manager is
// asked for no frame at all, because a frame of its own brings minimise, maximise and close buttons,
// which some window managers show whatever the hints say. A press on the caption moves the dialog.
// The dialog's widgets belong inside ClientMargins.
class DrawnFrameDialog : public QDialog
{
public:
    static constexpr int Border = 3;
    // From the top edge to the client area: the top border and the caption.
    static constexpr int CaptionHeight = 22;
    static constexpr QMargins ClientMargins{Border, CaptionHeight, Border, Border};

protected:
    explicit DrawnFrameDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
