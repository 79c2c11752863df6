/*
 * Hosts the SWF player page in a web view and hands views to clip players from a pool of one. The
 * constructor writes the page once into a private temporary folder, wires a web channel whose
 * bridge relays the page's calls as signals, and starts loading. The control methods become
 * JavaScript calls that wait in m_pending until the page reports ready. acquire lends the pooled
 * view, or makes an extra one while the pooled view is lent. release takes the pooled view back
 * unless it broke, and deletes any other view.
 */
#include "RuffleView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {

// The page runs the player in canvas mode (no GPU attempts) without its overlays, and reports back
// through the web channel. Its functions take their arguments as JSON values.
const char kPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8">
<style>html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden;background:transparent}
ruffle-player,ruffle-object{display:block;width:100%;height:100%}</style>
<script src="%RUFFLE%"></script></head><body>
<script>
"use strict";
let bridge = null;
let player = null;
new QWebChannel(qt.webChannelTransport, (channel) => {
    bridge = channel.objects.bridge;
    bridge.pageReady();
});
// One player for every clip of the page: loading into it again is much quicker than a new one.
let clip = 0;
function zfPlayer() {
    if (!player) {
        player = window.RufflePlayer.newest().createPlayer();
        document.body.appendChild(player);
        const style = document.createElement("style");
        style.textContent = "#play-button,#unmute-overlay,#splash-screen{display:none!important}";
        if (player.shadowRoot)
            player.shadowRoot.appendChild(style);
        player.ruffle().addFSCommandHandler((command, args) => {
            if (clip > 0 && command === "frame" && /^[0-9]+$/.test(String(args)))
                bridge.frame(parseInt(args, 10));
        });
        player.addEventListener("loadedmetadata", () => { if (clip > 0) bridge.firstFrame(); });
    }
    return player;
}
function zfUnload() {
    clip = 0;
    if (player) {
        player.ruffle().suspend();
        player.style.visibility = "hidden";
    }
}
function zfLoad(url, salign) {
    try {
        const p = zfPlayer();
        clip += 1;
        p.style.visibility = "visible";
        p.ruffle().load({url: url, salign: salign, autoplay: "on", unmuteOverlay: "hidden", splashScreen: false,
                         preferredRenderer: "canvas", contextMenu: "rightClickOnly", allowScriptAccess: true,
                         letterbox: "on", logLevel: "error"})
            .catch((e) => bridge.failed(String(e)));
    } catch (e) {
        bridge.failed(String(e));
    }
}
function zfSuspend() { if (player) player.ruffle().suspend(); }
function zfResume() { if (player) player.ruffle().resume(); }
</script></body></html>
)";

QUrl pageUrl(const QString &ruffleDir)
{
    // The page file is written once per run. Later views reuse it as it stands, with the ruffle.js
    // path from the first call.
    const QString path = RuffleView::workDir() + QStringLiteral("/clip.html");
    if (!QFile::exists(path)) {
        QFile f(path);
        const QByteArray ruffle = QUrl::fromLocalFile(ruffleDir + QStringLiteral("/ruffle.js")).toEncoded();
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(kPage).replace("%RUFFLE%", ruffle));
    }
    return QUrl::fromLocalFile(path);
}

// The pooled view; the QPointer turns null if the view is deleted.
QPointer<RuffleView> g_idle;
// Whether the pooled view is currently in a player's hands.
bool g_idleLent = false;

} // namespace

QString RuffleView::workDir()
{
    // Created on the first call and removed with its contents at exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zf-clips-XXXXXX"));
    return dir.path();
}

RuffleView::RuffleView(const QString &ruffleDir)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    QWebEngineSettings *s = settings();
    // The page loads ruffle.js and the clips through file URLs.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Lets clips start with sound without a click.
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    page()->setBackgroundColor(Qt::transparent);

    // The channel's script comes from Qt's resources, injected before the page's own scripts run.
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channelJs.open(QIODevice::ReadOnly)) {
        QWebEngineScript script;
        script.setName(QStringLiteral("qwebchannel"));
        script.setSourceCode(QString::fromUtf8(channelJs.readAll()));
        // Injected at document creation in the main world, so QWebChannel exists when the page's
        // script constructs it.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        page()->scripts().insert(script);
    }
    // Registered as "bridge", the name the page looks up in channel.objects.
    m_channel.registerObject(QStringLiteral("bridge"), &m_bridge);
    page()->setWebChannel(&m_channel);

    connect(&m_bridge, &RuffleBridge::ready, this, [this] {
        m_ready = true;
        // Pending scripts run in the order they were queued; std::exchange empties the list first.
        for (const QString &script : std::exchange(m_pending, {}))
            page()->runJavaScript(script);
    });
    connect(&m_bridge, &RuffleBridge::shown, this, &RuffleView::firstFrame);
    connect(&m_bridge, &RuffleBridge::frameReported, this, &RuffleView::frameReported);
    connect(&m_bridge, &RuffleBridge::loadFailed, this, &RuffleView::failed);
    connect(page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) {
            // A broken view is not kept by release for later clips.
            m_broken = true;
            emit failed(QStringLiteral("die Seite des Clip-Players wurde nicht geladen"));
        }
    });
    connect(page(), &QWebEnginePage::renderProcessTerminated, this, [this](auto, int code) {
        m_broken = true;
        emit failed(QStringLiteral("der Darstellungsprozess der Web-Engine wurde beendet (%1)").arg(code));
    });
    load(pageUrl(ruffleDir));
}

RuffleView::~RuffleView()
{
    // The page must go before the channel and the bridge it refers to.
    setPage(nullptr);
}

RuffleView *RuffleView::acquire(const QString &ruffleDir)
{
    // Lends the pooled view when it is free.
    if (g_idle && !g_idleLent) {
        g_idleLent = true;
        return g_idle;
    }
    auto *view = new RuffleView(ruffleDir);
    // The first view made becomes the pooled one and is lent at once. So does the first view made
    // after a broken pooled view was dropped. Views made while the pooled one is lent stay outside
    // the pool.
    if (!g_idle) {
        g_idle = view;
        g_idleLent = true;
        static bool cleanup = false;
        // Registered only once. The routine reads g_idle when it runs, so it also deletes a later
        // replacement.
        if (!std::exchange(cleanup, true))
            qAddPostRoutine([] { delete g_idle.data(); }); // before the web engine shuts down
    }
    return view;
}

void RuffleView::release(RuffleView *view)
{
    if (!view)
        return;
    view->unload();
    view->hide();
    // Detached so that deleting the player does not delete the view with it.
    view->setParent(nullptr);
    if (view == g_idle) {
        g_idleLent = false;
        if (!view->m_broken)
            return;
        // A broken pooled view leaves the pool, and the next acquire makes a new one.
        g_idle = nullptr;
    }
    // Deletion waits until control returns to the event loop.
    view->deleteLater();
}

void RuffleView::runScript(const QString &function, const QVariantList &args)
{
    // Arguments go through a JSON array with its brackets cut off, which quotes and escapes
    // strings. {"u", "BL"} gives zfLoad("u","BL"); and an empty list gives zfUnload();.
    const QByteArray json = QJsonDocument(QJsonArray::fromVariantList(args)).toJson(QJsonDocument::Compact);
    const QString script =
        function + QLatin1Char('(') + QString::fromUtf8(json.mid(1, json.size() - 2)) + QStringLiteral(");");
    // Until the page reports ready, its functions and the channel may not exist yet.
    if (m_ready)
        page()->runJavaScript(script);
    else
        m_pending.append(script);
}

void RuffleView::loadClip(const QUrl &swf, const QString &salign)
{
    runScript(QStringLiteral("zfLoad"), {QString::fromUtf8(swf.toEncoded()), salign});
}

void RuffleView::unload()
{
    runScript(QStringLiteral("zfUnload"), {});
}

void RuffleView::suspend()
{
    runScript(QStringLiteral("zfSuspend"), {});
}

void RuffleView::resume()
{
    runScript(QStringLiteral("zfResume"), {});
}
