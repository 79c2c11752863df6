#pragma once

#include "platform/JpegDecoder.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

class ContentSource;

// An entry of a picture that cannot be read or decoded. The message names the entry, and the place in
// the test when one is given, before the reason.
class PictureEntryError : public ImageError
{
public:
    PictureEntryError(const QString &entry, const QString &reason, const QString &place = QString());
    QString className() const override { return QStringLiteral("PictureEntryError"); }
    const QString &entry() const { return m_entry; }
    const QString &reason() const { return m_reason; }

private:
    QString m_entry;
    QString m_reason;
};

// Pixels that may be decoded at once. A reservation waits until its pixels fit beside those already
// reserved; one larger than the whole budget waits until nothing else is reserved and then goes alone.
class PixelBudget
{
public:
    explicit PixelBudget(quint64 pixels) : m_total(pixels) {}

    class Reservation
    {
    public:
        Reservation(PixelBudget &budget, quint64 pixels);
        ~Reservation();
        Reservation(const Reservation &) = delete;
        Reservation &operator=(const Reservation &) = delete;

    private:
        PixelBudget &m_budget;
        quint64 m_pixels;
    };

    // The most pixels reserved at one time so far.
    quint64 peak() const;

private:
    const quint64 m_total;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    quint64 m_used = 0;
    quint64 m_peak = 0;
};

// The pictures of one answer picture: the entries name + ".jpg" (normal) and name + "a.jpg"
// (alternative) are read on the calling thread (the content is not thread-safe) and decoded and fitted
// on a worker thread, so the pictures of a row are prepared side by side. The resting picture, fitted
// into the box of 2 x size by size, is ready first; the normal and alternative picture at twice that box
// follow, in time for a hover. An entry that cannot be
// read raises PictureEntryError from the constructor; one that cannot be decoded raises it from every accessor.
//
// All sets (and LoadPicture) decode within one budget of kMaxJpegPixels, counting the whole pictures of
// a set until both are fitted: pictures of the content's size decode side by side, pictures of the
// largest size one set after the other, so the memory a step needs does not grow with the number of
// workers.
class PictureSet
{
public:
    // usebw: the resting picture is always the normal picture, else the alternative one when there is one.
    PictureSet(const ContentSource &media, const QString &name, int size, bool usebw);

    int size() const { return m_size; }
    bool usebw() const { return m_usebw; }
    // The normal entry exists.
    bool hasPicture() const { return m_hasPicture; }
    // These wait for the worker.
    const QImage &resting() const { return m_resting.get(); }
    const QImage &normal() const { return m_hover.get().normal; }
    const QImage &alternative() const { return m_hover.get().alternative; }

    // The budget all sets decode within.
    static PixelBudget &decodeBudget();

private:
    struct Hover
    {
        QImage normal;
        QImage alternative;
    };
    int m_size;
    bool m_usebw;
    bool m_hasPicture;
    std::shared_future<QImage> m_resting;
    std::shared_future<Hover> m_hover;
};
