/*
 * Builds and owns the row of TQImg answer pictures. AddPicture creates one picture per call and
 * reuses a PictureSet that PreparePictures decoded, when its size and colour mode match. It then
 * recomputes every picture's left edge with RowLefts and shows the new one. Loading errors are
 * raised again with the current part and step. ClearPictures destroys the pictures and drops the
 * prepared sets, so sets prepared before it are not reused after it.
 */
#include "StagePictureRow.h"

#include "TQImg.h"
#include "engine/EngineMath.h"
#include "engine/PictureSet.h"
#include "engine/RunView.h"
#include "engine/StageGeometry.h"
#include "engine/StageLook.h"
#include "engine/TestRun.h"
#include "foundation/RunContext.h"

StagePictureRow::StagePictureRow(QWidget *window, TestRun &run) : m_window(window), m_run(run) {}

template <typename Load> auto StagePictureRow::inPlace(Load load) const
{
    try {
        return load();
    } catch (const PictureEntryError &e) {
        const RunContext &c = ctx();
        // Only PictureEntryError gets the location added; any other exception passes through
        // unchanged.
        throw PictureEntryError(e.entry(), e.reason(),
                                QStringLiteral("Teil %1, Schritt %2").arg(c.curPart).arg(c.curStep));
    }
}

StagePictureRow::~StagePictureRow()
{
    ClearPictures();
}

void StagePictureRow::AddPicture(const QString &name, bool animated, bool nospacing, bool usebw, bool isStatic,
                                 bool chosen, bool correct)
{
    if (!m_window)
        return;
    // Adding a picture resets the run's answer to 0.
    m_run.state().answer = 0;
    const RunView &view = m_run.view();
    const QSize client = view.clientSize();
    const int panel = view.leftPanelWidth();
    const int top = MulDiv(client.height(), 10, 100);
    const int size = pictureSize();
    auto picture = inPlace([&] {
        return std::make_unique<TQImg>(
            m_run, m_window, [this](int index) { m_run.PictureClicked(index); }, name, pictureCount() + 1, 0, top, size,
            PictureOptions{animated, usebw, isStatic, chosen, correct}, preparedSet(name, size, usebw));
    });
    // Each entry keeps its own gap for RowLefts: 4% of the width right of the panel, or 0 with
    // nospacing. For example, a 1000-wide client with a 200 panel gives 32.
    m_pictures.push_back({std::move(picture), nospacing ? 0 : MulDiv(client.width() - panel, 4, 100)});

    QList<int> widths;
    QList<int> gaps;
    for (const Entry &e : m_pictures) {
        widths << e.picture->PictureWidth();
        gaps << e.gap;
    }
    // Every left is recomputed because the row re-centres with each added picture.
    const QList<int> lefts = RowLefts(widths, gaps, panel, client.width());
    for (size_t i = 0; i < m_pictures.size(); ++i)
        m_pictures[i].picture->SetPictureLeft(lefts[static_cast<qsizetype>(i)]);
    // Only the new control is shown here; the earlier ones were shown when they were added.
    m_pictures.back().picture->ShowPictureControl();
}

void StagePictureRow::ClearPictures()
{
    for (Entry &e : m_pictures)
        e.picture.reset();
    m_pictures.clear();
    m_prepared.clear();
}

void StagePictureRow::PreparePictures(const QStringList &names, bool usebw)
{
    const int size = pictureSize();
    for (const QString &name : names) {
        // A name already prepared at this size and mode is skipped. One prepared at another size
        // or mode counts as absent and is replaced.
        if (!preparedSet(name, size, usebw))
            m_prepared[name] =
                inPlace([&] { return std::make_shared<const PictureSet>(m_run.media(), name, size, usebw); });
    }
}

std::shared_ptr<const PictureSet> StagePictureRow::preparedSet(const QString &name, int size, bool usebw) const
{
    const auto found = m_prepared.find(name);
    if (found == m_prepared.end() || found->second->size() != size || found->second->usebw() != usebw)
        return nullptr;
    return found->second;
}

int StagePictureRow::pictureSize() const
{
    return ScaleDesign(300, m_run.layoutScale());
}

int StagePictureRow::PictureBottom(int index) const
{
    // An index out of range gives 0 here instead of the PictureIndexError that at throws.
    if (index < 1 || index > pictureCount())
        return 0;
    return at(index).PictureBottom();
}

bool StagePictureRow::clickInProgress() const
{
    // A demonstrated click has finished its shake before the demonstration returns.
    for (const Entry &e : m_pictures) {
        // A picture whose shake timer still runs has not yet reported its click.
        if (e.picture->shaking())
            return true;
    }
    return false;
}

TQImg &StagePictureRow::at(int index) const
{
    if (index < 1 || index > pictureCount())
        throw PictureIndexError(
            QStringLiteral("Die Bildreihe hat %1 Bild(er); Bild %2 wurde verlangt.").arg(pictureCount()).arg(index));
    return *m_pictures[static_cast<size_t>(index - 1)].picture;
}
