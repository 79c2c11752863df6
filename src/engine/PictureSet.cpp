#include "PictureSet.h"

#include "ContentSource.h"
#include "PictureMath.h"
#include "platform/JpegDecoder.h"

#include <QThreadPool>
#include <memory>

namespace {

QImage decoded(const std::optional<QByteArray> &bytes)
{
    return bytes ? decodeJpeg(*bytes) : QImage();
}

} // namespace

PictureSet::PictureSet(const ContentSource &media, const QString &name, int size, bool usebw)
    : m_size(size), m_usebw(usebw)
{
    std::optional<QByteArray> normalBytes = media.JpegBytes(name + QStringLiteral(".jpg"));
    std::optional<QByteArray> alternativeBytes = media.JpegBytes(name + QStringLiteral("a.jpg"));
    m_hasPicture = normalBytes.has_value();
    auto resting = std::make_shared<std::promise<QImage>>();
    auto hover = std::make_shared<std::promise<Hover>>();
    m_resting = resting->get_future().share();
    m_hover = hover->get_future().share();
    QThreadPool::globalInstance()->start([resting, hover, size, usebw, normalBytes = std::move(normalBytes),
                                          alternativeBytes = std::move(alternativeBytes)] {
        Hover pictures;
        try {
            // Both are decoded before the resting picture is given out: a broken entry fails the whole
            // picture at once.
            pictures.normal = decoded(normalBytes);
            pictures.alternative = decoded(alternativeBytes);
            const QImage &rest = usebw || pictures.alternative.isNull() ? pictures.normal : pictures.alternative;
            resting->set_value(FitPicture(rest, 2 * size, size, false, 255));
        } catch (...) {
            resting->set_exception(std::current_exception());
            hover->set_exception(std::current_exception());
            return;
        }
        try {
            pictures.normal = FitPicture(pictures.normal, 4 * size, 2 * size, false, 255);
            pictures.alternative = FitPicture(pictures.alternative, 4 * size, 2 * size, false, 255);
            hover->set_value(std::move(pictures));
        } catch (...) {
            hover->set_exception(std::current_exception());
        }
    });
}
