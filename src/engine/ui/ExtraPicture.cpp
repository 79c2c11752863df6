/*
 * Shows the extra instruction picture below the row of pictures. ShowExtraPicture loads it, places
 * it under a picture of the row or centred right of the left panel, and fades it in from white in
 * 81 steps of about 6 ms. A fade out runs the other way and then hides it. The unlightened image
 * stays in m_picture, and each step shows a lightened copy.
 */
#include "ExtraPicture.h"

#include "StageImages.h"
#include "StagePictureRow.h"
#include "TQImg.h"
#include "engine/Clock.h"
#include "engine/PictureMath.h"
#include "engine/RunView.h"
#include "engine/TestRun.h"
#include "foundation/ui/TXImage.h"

namespace {

constexpr int kFadeSliceMs = 6;

} // namespace

ExtraPicture::ExtraPicture(QWidget *stage, TestRun &run, StagePictureRow &row) : m_run(run), m_row(row)
{
    m_control = new TXImage(stage);
    m_control->setObjectName(QStringLiteral("imgPBInstr"));
    m_control->hide();
    LogClicksOn(*m_control, m_run);
}

ExtraPicture::~ExtraPicture()
{
    delete m_control.data();
}

void ExtraPicture::ShowExtraPicture(const QString &name, bool fadeIn, int position)
{
    if (!fadeIn) {
        // The fade out stops at 180, not 200, and then hides the control.
        for (int b = 100; b <= 180; ++b)
            fadeStep(b);
        m_control->hide();
        return;
    }
    const TQImg &first = m_row.at(1);
    const TQImg *under = position >= 0 ? &m_row.at(position + 1) : nullptr;
    m_control->hide();
    m_control->setAutoSize(false);
    m_control->resize(first.PictureWidth(), 5 * first.PictureWidth());
    ShowPicture(m_run.media(), QStringLiteral("img\\") + name, *m_control, true, 255);
    m_picture = m_control->Picture();
    if (m_picture.isNull())
        qWarning("The extra picture \"%s\" is missing.", qUtf8Printable(name));
    m_control->setAutoSize(true);

    const int width = m_control->width();
    if (under) {
        const QRect r = under->geometry();
        // Example: under a picture spanning x 100 to 300, a 60 pixel wide extra picture gets its
        // left edge at 100 + 100 - 30 = 170.
        m_control->move(r.left() + r.width() / 2 - width / 2, first.PictureBottom() + 70);
    } else {
        const int panel = m_run.view().leftPanelWidth();
        // Centred in the client width right of the left panel: a panel of 200, a client width of
        // 1000 and a picture width of 100 give 200 + 700 / 2 = 550.
        m_control->move(panel + (m_run.view().clientSize().width() - panel - width) / 2, first.PictureBottom() + 90);
    }
    m_control->raise();
    setBrightness(200);
    m_control->show();
    for (int b = 180; b >= 100; --b)
        fadeStep(b);
}

void ExtraPicture::fadeStep(int brightness)
{
    setBrightness(brightness);
    m_run.DispatchPending();
    m_run.clock().sleepMs(kFadeSliceMs);
}

void ExtraPicture::setBrightness(int brightness)
{
    m_brightness = brightness;
    // Without a picture only the number is kept, and nothing is drawn.
    if (m_picture.isNull())
        return;
    QImage shown = m_picture;
    // Brightness 100 to 200 maps to 0 to 255: 180 gives 204 and 200 gives 255.
    LightenTowardsWhite(shown, (brightness - 100) * 255 / 100);
    m_control->setPicture(shown);
}
