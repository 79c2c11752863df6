#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <future>
#include <optional>

class ContentSource;

// The pictures of one answer picture: the entries name + ".jpg" (normal) and name + "a.jpg"
// (alternative) are read on the calling thread (the content is not thread-safe) and decoded and fitted
// on a worker thread, so the pictures of a row are prepared side by side. The resting picture, fitted
// into the box of 2 x size by size, is ready first; the normal and alternative picture at twice that box
// follow, in time for a hover. A picture whose decoding failed raises ImageError from every accessor.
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
