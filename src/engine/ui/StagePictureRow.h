#pragma once

#include "engine/EngineParts.h"
#include "platform/AppException.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

class TestRun;
class PictureSet;
class TQImg;

// A picture of the row was asked for that the row does not have (content naming a second picture on a
// step with one).
ZF_DECLARE_EXCEPTION(PictureIndexError)

// The row of answer pictures of the current step in the upper part of the stage: one TQImg per picture,
// centred right of the left panel, a click reported to TestRun::PictureClicked. The pictures' controls
// are named "picture1", "picture2", ... in row order.
class StagePictureRow final : public PictureRow
{
public:
    StagePictureRow(QWidget *window, TestRun &run);
    ~StagePictureRow() override;

    void AddPicture(const QString &name, bool animated, bool nospacing, bool usebw, bool isStatic, bool chosen,
                    bool correct) override;
    void ClearPictures() override;
    void PreparePictures(const QStringList &names, bool usebw) override;
    int pictureCount() const override { return static_cast<int>(m_pictures.size()); }
    int PictureBottom(int index) const override;
    bool clickInProgress() const override;

    // Picture index (1-based); PictureIndexError when the row has no such picture.
    TQImg &at(int index) const;

private:
    struct Entry
    {
        std::unique_ptr<TQImg> picture;
        int gap;
    };
    // The side of the picture box: 300 design pixels.
    int pictureSize() const;
    std::shared_ptr<const PictureSet> preparedSet(const QString &name, int size, bool usebw) const;
    // Runs load; a picture that cannot be loaded is raised again with the part and step it belongs to.
    template <typename Load> auto inPlace(Load load) const;

    QPointer<QWidget> m_window;
    TestRun &m_run;
    std::vector<Entry> m_pictures;
    std::map<QString, std::shared_ptr<const PictureSet>> m_prepared;
};
