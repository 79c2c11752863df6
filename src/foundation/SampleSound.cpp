/*
 * Plays test samples through a player made by sampleSoundServices and reachable through
 * ctx().samplePlayer while it plays. A nested call made from the wait's dispatched events finds
 * that player and restarts or stops it instead of making a second one. The master volume goes
 * through a mixer that is created on first use or supplied by tests.
 */
#include "SampleSound.h"

#include "foundation/RunContext.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/MasterMixer.h"
#include "platform/OggAudioPlayer.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

namespace {

std::unique_ptr<MasterMixer> g_mixer;

} // namespace

SampleSoundServices &sampleSoundServices()
{
    static SampleSoundServices services{createAudioPlayer, [](const QString &entry) {
                                            TozmZipFileSys *config = ctx().configFS;
                                            return config ? config->GetStream(entry) : QByteArray();
                                        }};
    return services;
}

void PlaySample(const QString &name, bool stopOnly)
{
    RunContext &c = ctx();
    if (AudioPlayer *playing = c.samplePlayer) {
        // Re-entered from the wait below: the first call goes on waiting for the restarted sample.
        if (playing->isPlaying())
            playing->stop();
        playing->setPlayerVolume(c.soundVolume, c.soundVolume);
        if (!stopOnly)
            playing->play();
        return;
    }
    if (stopOnly)
        return;

    std::unique_ptr<AudioPlayer> player = sampleSoundServices().makePlayer();
    c.samplePlayer = player.get();
    // Declared after player, so it is destroyed first: the context stops pointing at the player
    // before the player is freed, even when an exception leaves early.
    const auto release = qScopeGuard([&c] { c.samplePlayer = nullptr; });
    player->setPlayerVolume(c.soundVolume, c.soundVolume);
    player->openStream(sampleSoundServices().readEntry(QStringLiteral("test") + name + QStringLiteral(".ogg")));
    player->play();

    // Dispatch until the sample ends. Quitting the application ends every event loop, this one too.
    if (player->isPlaying()) {
        QEventLoop loop;
        QTimer poll;
        // Polled every 10 ms, because the player is only asked whether it still plays.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &player] {
            if (!player->isPlaying())
                loop.quit();
        });
        poll.start(10);
        loop.exec();
    }
    if (player->isPlaying())
        player->stop();
}

int SetMasterVolume(quint16 value, quint16 *readBack)
{
    // Created lazily, so a null mixer given to setMasterMixer is replaced by the system's mixer on
    // the next call.
    if (!g_mixer)
        g_mixer = createMasterMixer();
    return g_mixer->setVolume(value, readBack);
}

void setMasterMixer(std::unique_ptr<MasterMixer> mixer)
{
    g_mixer = std::move(mixer);
}
