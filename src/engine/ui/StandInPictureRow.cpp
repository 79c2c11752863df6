/*
 * Builds a row of framed text labels, each naming its picture, as the answer boxes. Each
 * AddPicture creates a PictureBox, lays out all boxes again centred right of the left panel, and
 * shows the new one. A press on a box calls TestRun::PictureClicked with the box's 1-based index
 * unless the picture is static or ClickLock is set. Boxes are children of the window and are held
 * through QPointer, so boxes the window deleted are skipped.
 */
#include "StandInPictureRow.h"

#include "engine/EngineMath.h"
#include "engine/RunView.h"
#include "engine/TestRun.h"
#include "platform/AppException.h"

#include <QLabel>
#include <QMouseEvent>
#include <functional>

namespace {

class PictureBox final : public QLabel
{
public:
    PictureBox(const QString &text, QWidget *parent, std::function<void()> pressed)
        : QLabel(text, parent), m_pressed(std::move(pressed))
    {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setFrameShape(QFrame::Box);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The press is accepted so that it does not propagate to the window as a background click.
        event->accept();
        try {
            m_pressed();
        } catch (const std::exception &e) {
            qWarning("Picture click failed: %s", e.what());
        }
    }

private:
    std::function<void()> m_pressed;
};

} // namespace

StandInPictureRow::StandInPictureRow(QWidget *window, TestRun &run) : m_window(window), m_run(run) {}

StandInPictureRow::~StandInPictureRow()
{
    ClearPictures();
}

void StandInPictureRow::AddPicture(const QString &name, bool, bool nospacing, bool, bool isStatic, bool, bool)
{
    if (!m_window)
        return;
    m_run.state().answer = 0;
    const int index = pictureCount() + 1;
    // index and isStatic are captured by value, so each box keeps its own. ClickLock is read only
    // when the box is pressed.
    auto *box = new PictureBox(name, m_window, [this, index, isStatic] {
        if (!isStatic && !m_run.state().ClickLock)
            m_run.PictureClicked(index);
    });
    box->setObjectName(QStringLiteral("picture%1").arg(index));
    m_boxes << box;
    layOut(nospacing);
    box->show();
}

void StandInPictureRow::ClearPictures()
{
    for (const QPointer<QLabel> &box : std::as_const(m_boxes))
        delete box.data();
    m_boxes.clear();
}

int StandInPictureRow::PictureBottom(int index) const
{
    // A box that was already deleted also yields 0.
    if (index < 1 || index > pictureCount() || !m_boxes[index - 1])
        return 0;
    // bottom() is the last row inside the box, hence +1. For example, top 60 and size 300 give
    // 360.
    return m_boxes[index - 1]->geometry().bottom() + 1;
}

void StandInPictureRow::layOut(bool nospacing)
{
    const QSize client = m_run.view().clientSize();
    const int left = m_run.view().leftPanelWidth();
    const int size = MulDiv(300, m_run.layoutScale(), 100);
    // The nospacing of the latest AddPicture applies to every gap in the row.
    const int gap = nospacing ? 0 : MulDiv(client.width() - left, 4, 100);
    // For example, three boxes of 300 in a 1400-wide client with a 200 panel get gap 48 and span
    // 996. The first box then starts at 200 + (1200 - 996) / 2 = 302.
    const int total = pictureCount() * size + (pictureCount() - 1) * gap;
    int x = left + (client.width() - left - total) / 2;
    const int top = MulDiv(client.height(), 10, 100);
    for (const QPointer<QLabel> &box : std::as_const(m_boxes)) {
        if (box)
            box->setGeometry(x, top, size, size);
        // A deleted box still advances x, so the remaining boxes keep their places.
        x += size + gap;
    }
}
