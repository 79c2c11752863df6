#pragma once

#include "EngineHarness.h"
#include "JpegWriter.h"
#include "engine/StageLook.h"
#include "engine/TestRun.h"
#include "engine/ui/StageItemActions.h"
#include "engine/ui/StageMouse.h"
#include "engine/ui/StagePictureRow.h"
#include "engine/ui/TQImg.h"
#include "engine/ui/TtestEngine3.h"

#include <QCoreApplication>
#include <QEnterEvent>

// The test window outside a run, sized to a client area with its layout scale, on the virtual clock;
// the pictures of a test are put into its media content. The window is not shown, so its focus timer
// leaves the click mode alone.
class Stage
{
public:
    explicit Stage(const QSize &client = QSize(1400, 1050)) : w(h.window())
    {
        w.resize(client);
        h.run().setLayoutScale(LayoutScale(w.clientSize(), 0));
    }

    // A one-coloured JPEG entry of the media content ("img\\ball.jpg").
    void addPicture(const QString &entry, const QSize &size, const QColor &colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        h.media.add(entry, encodeJpeg(image, 95));
    }
    void addPicture(const QString &name, const QColor &colour) { addPicture(name, QSize(300, 300), colour); }

    StagePictureRow &row() { return dynamic_cast<StagePictureRow &>(h.run().pictures()); }
    StageItemActions &items() { return dynamic_cast<StageItemActions &>(h.run().items()); }
    StageMouse &mouse() { return dynamic_cast<StageMouse &>(h.run().mouse()); }
    TQImg &picture(int index) { return row().at(index); }
    EngineState &state() { return h.run().state(); }

    // Lets virtual time pass while timers fire.
    void advance(int ms) { h.clock.runUntil(h.clock.nowMs() + ms); }

    static void enter(QWidget *widget)
    {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget *widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }

    EngineHarness h;
    TtestEngine3 &w;
};

// The colour at the centre of the picture a control shows.
inline QColor shownColour(const TQImg &picture)
{
    const QImage &shown = picture.control()->Picture();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

// Records the warnings logged while it lives.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        s_warnings.clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::handle);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    QStringList warnings() const { return s_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            s_warnings << text;
    }
    static inline QStringList s_warnings;
    QtMessageHandler m_previous = nullptr;
};
