#pragma once

#include "engine/EngineParts.h"

#include <QList>
#include <QPointer>

class QLabel;
class QWidget;
class TestRun;

// A plain row of answer boxes that name their pictures, laid out and clickable like the real row (a
// click passes only while clicks are allowed). Stands in until the picture row with its images,
// zoom and shake is plugged in. The boxes are named "picture1", "picture2", ... in row order.
class StandInPictureRow final : public PictureRow
{
public:
    StandInPictureRow(QWidget *window, TestRun &run);
    ~StandInPictureRow() override;

    void AddPicture(const QString &name, bool animated, bool nospacing, bool usebw, bool isStatic, bool chosen,
                    bool correct) override;
    void ClearPictures() override;
    int pictureCount() const override { return static_cast<int>(m_boxes.size()); }
    int PictureBottom(int index) const override;

private:
    void layOut(bool nospacing);

    QPointer<QWidget> m_window;
    TestRun &m_run;
    QList<QPointer<QLabel>> m_boxes;
};
