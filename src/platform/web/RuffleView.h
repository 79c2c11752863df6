#pragma once

#include "platform/web/RuffleBridge.h"

#include <QStringList>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineView>

// A web view whose page hosts the SWF player. Loading a clip into a page that is already up takes a
// fraction of the first start, so the clip controls borrow one view after another (acquire/release).
class RuffleView final : public QWebEngineView
{
    Q_OBJECT

public:
    ~RuffleView() override;

    // A view for the next clip: the idle one, or a new one while that is lent out.
    static RuffleView *acquire(const QString &ruffleDir);
    // Takes the view back: unloads the clip, hides it and keeps it for the next clip.
    static void release(RuffleView *view);

    // The run's private folder of the page, for the files the clips need beside it.
    static QString workDir();

    // Loads and starts a clip; calls before the page is up wait for it.
    void loadClip(const QUrl &swf, const QString &salign);
    void unload();
    void suspend();
    void resume();

signals:
    void firstFrame();
    void frameReported(int frame1Based);
    // The page or the player failed; clips in this view will not show.
    void failed(const QString &why);

private:
    explicit RuffleView(const QString &ruffleDir);
    void runScript(const QString &function, const QVariantList &args);

    RuffleBridge m_bridge;
    QWebChannel m_channel;
    bool m_ready = false;
    bool m_broken = false;
    QStringList m_pending; // scripts to run once the page is up
};
