/*
 * Reads both entries of a picture set on the constructing thread, then decodes and fits them on a
 * global thread-pool worker, handing the results out through two shared futures: the resting
 * picture first, then the hover pair. PixelBudget limits how many pixels all sets and LoadPicture
 * decode at once, using a mutex and a condition variable; a Reservation holds its pixels from
 * construction to destruction. AppExceptions from reading, header parsing and decoding are
 * re-raised as PictureEntryError naming the entry.
 */
#include "PictureSet.h"

#include "ContentSource.h"
#include "PictureMath.h"

#include <QThreadPool>
#include <algorithm>
#include <memory>

namespace {

struct Entry
{
    QString name;
    std::optional<QByteArray> bytes; // none: the content has no such entry
};

Entry readEntry(const ContentSource &media, const QString &name)
{
    try {
        return {name, media.JpegBytes(name)};
    } catch (const AppException &e) {
        throw PictureEntryError(name, e.message());
    }
}

// The pixels the entry's picture has, from its header.
quint64 pixelsOf(const Entry &entry)
{
    // A missing entry counts zero pixels, so it never delays a reservation.
    if (!entry.bytes)
        return 0;
    try {
        const QSize declared = jpegSize(*entry.bytes);
        return quint64(declared.width()) * quint64(declared.height());
    } catch (const AppException &e) {
        throw PictureEntryError(entry.name, e.message());
    }
}

QImage decoded(const Entry &entry)
{
    try {
        return entry.bytes ? decodeJpeg(*entry.bytes) : QImage();
    } catch (const AppException &e) {
        throw PictureEntryError(entry.name, e.message());
    }
}

} // namespace

PictureEntryError::PictureEntryError(const QString &entry, const QString &reason, const QString &place)
    : ImageError(place.isEmpty()
                     ? QStringLiteral("Das Bild \"%1\" kann nicht geladen werden: %2").arg(entry, reason)
                     : QStringLiteral("Das Bild \"%1\" (%2) kann nicht geladen werden: %3").arg(entry, place, reason)),
      m_entry(entry), m_reason(reason)
{
}

PixelBudget::Reservation::Reservation(PixelBudget &budget, quint64 pixels) : m_budget(budget), m_pixels(pixels)
{
    std::unique_lock lock(budget.m_mutex);
    // With a total of 10 and 6 in use, a request of 5 waits; a request of 12 waits until nothing
    // is reserved and then goes alone.
    budget.m_freed.wait(lock, [&] { return budget.m_used == 0 || budget.m_used + pixels <= budget.m_total; });
    budget.m_used += pixels;
    budget.m_peak = std::max(budget.m_peak, budget.m_used);
}

PixelBudget::Reservation::~Reservation()
{
    {
        const std::lock_guard lock(m_budget.m_mutex);
        m_budget.m_used -= m_pixels;
    }
    // All waiters are woken, since requests of different sizes may now fit.
    m_budget.m_freed.notify_all();
}

quint64 PixelBudget::peak() const
{
    const std::lock_guard lock(m_mutex);
    return m_peak;
}

PixelBudget &PictureSet::decodeBudget()
{
    static PixelBudget budget(kMaxJpegPixels);
    return budget;
}

PictureSet::PictureSet(const ContentSource &media, const QString &name, int size, bool usebw)
    : m_size(size), m_usebw(usebw)
{
    Entry normal = readEntry(media, name + QStringLiteral(".jpg"));
    Entry alternative = readEntry(media, name + QStringLiteral("a.jpg"));
    m_hasPicture = normal.bytes.has_value();
    const bool restsOnNormal = usebw || !alternative.bytes;
    // The promises sit behind shared pointers so the lambda, which must be copyable, can still own
    // them.
    auto resting = std::make_shared<std::promise<QImage>>();
    auto hover = std::make_shared<std::promise<Hover>>();
    m_resting = resting->get_future().share();
    m_hover = hover->get_future().share();
    QThreadPool::globalInstance()->start(
        [resting, hover, size, restsOnNormal, normal = std::move(normal), alternative = std::move(alternative)] {
            // The whole pictures count against the budget until both are fitted.
            std::optional<PixelBudget::Reservation> pixels;
            QImage normalPicture;
            QImage alternativePicture;
            try {
                // A broken header fails both futures before anything is decoded.
                pixels.emplace(PictureSet::decodeBudget(), pixelsOf(normal) + pixelsOf(alternative));
                // Both are decoded before the resting picture is given out: a broken entry fails the whole
                // picture at once.
                normalPicture = decoded(normal);
                alternativePicture = decoded(alternative);
                // The resting box is 2 size by size; a threshold of 255 whitens nothing.
                resting->set_value(
                    FitPicture(restsOnNormal ? normalPicture : alternativePicture, 2 * size, size, false, 255));
            } catch (...) {
                // Both futures carry the same exception, so every accessor raises it.
                resting->set_exception(std::current_exception());
                hover->set_exception(std::current_exception());
                return;
            }
            // The resting picture is already out; a failure here reaches only normal() and
            // alternative(), and the reservation is released when the worker returns.
            try {
                hover->set_value({FitPicture(normalPicture, 4 * size, 2 * size, false, 255),
                                  FitPicture(alternativePicture, 4 * size, 2 * size, false, 255)});
            } catch (...) {
                hover->set_exception(std::current_exception());
            }
        });
}
