/*
 * Runs the pause dialog. Inside the drawn frame, a client widget holds two clickable key pictures
 * and a toggle label, and, below a bevel, the playback and master volume sliders with a sample
 * button. Each show collapses the dialog and resets both sliders; expanding grows it about its
 * centre. Every close goes through done(), which waits while a sample plays (m_sampleWaits counts
 * the nested waits). Otherwise done() calls PlaySample with true for the current test, then
 * closes. Sliders set by the program fire no handlers.
 */
#include "Tpause.h"

#include "engine/EngineMath.h"
#include "foundation/RunContext.h"
#include "foundation/SampleSound.h"
#include "platform/AudioPlayer.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

namespace {

constexpr int kClientWidth = 356;
constexpr int kWidth = DrawnFrameDialog::Border + kClientWidth + DrawnFrameDialog::Border;
// Half the growth, 55 pixels ((291 - 181) / 2): moving the top by this much keeps the centre in
// place when the height changes.
constexpr int kExpandShift = (Tpause::ExpandedHeight - Tpause::CollapsedHeight) / 2;

// A key cap with its name and a symbol: continue (a green arrow) or abort (a red square).
QPixmap keyPicture(const QString &key, bool proceed)
{
    // Drawn at 128 by 128, the size of the labels that show it; the key name fills the upper band
    // and the symbol the lower one.
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 3));
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    p.drawRoundedRect(QRectF(8, 8, 112, 112), 16, 16);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.drawText(QRect(8, 14, 112, 44), Qt::AlignCenter, key);
    p.setPen(Qt::NoPen);
    if (proceed) {
        p.setBrush(QColor(0x2E, 0xA0, 0x3C));
        QPainterPath arrow;
        arrow.moveTo(48, 66);
        arrow.lineTo(84, 86);
        arrow.lineTo(48, 106);
        arrow.closeSubpath();
        p.drawPath(arrow);
    } else {
        p.setBrush(QColor(0xD0, 0x30, 0x30));
        p.drawRect(46, 68, 36, 36);
    }
    return pixmap;
}

QPixmap playGlyph()
{
    // A 16 by 16 green triangle, the icon of the sample button.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0xA0, 0x3C));
    QPainterPath triangle;
    triangle.moveTo(4, 2);
    triangle.lineTo(14, 8);
    triangle.lineTo(4, 14);
    triangle.closeSubpath();
    p.drawPath(triangle);
    return pixmap;
}

class ClickLabel final : public QLabel
{
public:
    ClickLabel(QWidget *parent, std::function<void()> clicked) : QLabel(parent), m_clicked(std::move(clicked)) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        // Fires only when the release lands inside the label, so a press dragged off the label
        // before release does nothing.
        if (rect().contains(event->position().toPoint()))
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

// A value set by the program fires no change event, and one outside the range leaves the slider as it
// is.
void setQuietly(QSlider *slider, int value)
{
    if (value < slider->minimum() || value > slider->maximum())
        return;
    // Blocking the signals keeps the valueChanged handlers from running, so FormShow's reset of
    // the master slider to 50 does not change the mixer.
    const QSignalBlocker block(slider);
    slider->setValue(value);
}

QSlider *tracker(QWidget *parent, const QRect &geometry, int min, int max)
{
    // The parent owns the slider; it starts at its minimum until FormShow sets it.
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setGeometry(geometry);
    slider->setRange(min, max);
    slider->setValue(min);
    return slider;
}

} // namespace

Tpause::Tpause(QWidget *centreOn)
    : DrawnFrameDialog(nullptr, Qt::WindowStaysOnTopHint), m_centreOn(centreOn), m_client(new QWidget(this))
{
    setObjectName(QStringLiteral("Tpause"));
    setWindowTitle(QStringLiteral("Pause"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    m_client->setObjectName(QStringLiteral("client"));
    // The client starts below the caption and inside the left border; setExpanded(false) sizes it
    // before any child is placed.
    m_client->move(Border, CaptionHeight);
    setExpanded(false);

    // Each picture calls the same handler as its key, so clicking it ends the dialog exactly as
    // pressing F8 or F5 does.
    imgF8 = new ClickLabel(m_client, [this] { imgF8Click(); });
    imgF8->setObjectName(QStringLiteral("imgF8"));
    imgF8->setGeometry(26, 2, 128, 128);
    imgF8->setPixmap(keyPicture(QStringLiteral("F8"), false));
    imgF8->setCursor(Qt::PointingHandCursor);
    imgF8->setToolTip(QStringLiteral("Test abbrechen (Alle Ergebnisse bis hier werden gespeichert)"));

    imgF5 = new ClickLabel(m_client, [this] { imgF5Click(); });
    imgF5->setObjectName(QStringLiteral("imgF5"));
    imgF5->setGeometry(204, 2, 128, 128);
    imgF5->setPixmap(keyPicture(QStringLiteral("F5"), true));
    imgF5->setCursor(Qt::PointingHandCursor);
    imgF5->setToolTip(QStringLiteral("Test fortsetzen, letzte Frage wird wiederholt."));

    auto *bevel = new QFrame(m_client);
    bevel->setObjectName(QStringLiteral("Bevel2"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(5, 136, 346, 2);

    lblWeitere = new ClickLabel(m_client, [this] { lblWeitereClick(); });
    lblWeitere->setObjectName(QStringLiteral("lblWeitere"));
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(12);
    bold.setBold(true);
    lblWeitere->setFont(bold);
    QPalette pal = lblWeitere->palette();
    pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    lblWeitere->setPalette(pal);
    lblWeitere->setAutoFillBackground(true);
    lblWeitere->setCursor(Qt::PointingHandCursor);
    // Its text is set in FormShow and on each toggle, and adjustSize follows each change, so the
    // whole text stays clickable.
    lblWeitere->move(16, 135);

    auto *label1 = new QLabel(QStringLiteral("Zunderfeld Lautstärke"), m_client);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->move(118, 160);
    // The playback volume runs from 10 to 99; a soundVolume outside that range leaves the slider
    // where it was (see setQuietly).
    trkVol = tracker(m_client, QRect(17, 178, 294, 24), 10, 99);
    trkVol->setObjectName(QStringLiteral("trkVol"));

    btnPlaySample = new QToolButton(m_client);
    btnPlaySample->setObjectName(QStringLiteral("btnPlaySample"));
    btnPlaySample->setGeometry(314, 203, 24, 25);
    btnPlaySample->setIcon(playGlyph());

    auto *label2 = new QLabel(QStringLiteral("Windows Systemlautstärke"), m_client);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->move(103, 212);
    // The master slider runs from 1 to 99, a percentage of the mixer's 0 to 65535.
    trksysvol = tracker(m_client, QRect(17, 229, 294, 24), 1, 99);
    trksysvol->setObjectName(QStringLiteral("trksysvol"));

    connect(trkVol, &QSlider::valueChanged, this, [this] { trkVolChangedValue(); });
    connect(trksysvol, &QSlider::valueChanged, this, [this] { trksysvolChangedValue(); });
    connect(btnPlaySample, &QToolButton::clicked, this, [this] { btnPlaySampleClick(); });
}

Tpause::~Tpause() = default;

bool Tpause::expanded() const
{
    // The height is the toggle's only state: setExpanded sets one of the two fixed heights.
    return height() == ExpandedHeight;
}

void Tpause::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every show, so each exec of the dialog starts collapsed and with fresh slider
    // values.
    FormShow();
}

void Tpause::setExpanded(bool expanded)
{
    const int height = expanded ? ExpandedHeight : CollapsedHeight;
    // A fixed size, so the user cannot resize the dialog; the client keeps the width and loses the
    // caption and bottom border from the height.
    setFixedSize(kWidth, height);
    m_client->resize(kClientWidth, height - CaptionHeight - Border);
}

void Tpause::FormShow()
{
    setQuietly(trkVol, ctx().soundVolume);
    setExpanded(false);
    lblWeitere->setText(QStringLiteral("Klicken für Lautstärkeregler"));
    lblWeitere->adjustSize();
    // Starts at 50 each time, without reading the mixer.
    setQuietly(trksysvol, 50);
    QRect around;
    // Centred on the owner's frame, decorations included; without an owner on the dialog's screen;
    // with neither, the position stays as it is.
    if (m_centreOn)
        around = m_centreOn->frameGeometry();
    else if (const QScreen *s = screen())
        around = s->geometry();
    if (around.isValid())
        move(around.center() - QPoint(width() / 2, height() / 2));
    raise();
    activateWindow();
}

void Tpause::keyPressEvent(QKeyEvent *event)
{
    // Only F5 and F8 act; Esc and Enter must not close the dialog.
    if (event->key() == Qt::Key_F5)
        imgF5Click();
    else if (event->key() == Qt::Key_F8)
        imgF8Click();
    // Every key is accepted, so the dialog's own Esc and Enter handling never runs.
    event->accept();
}

void Tpause::imgF5Click()
{
    // Result 1 continues; the picture's tooltip says the last question is repeated.
    done(1);
}

void Tpause::imgF8Click()
{
    // Result 2 aborts; the tooltip says the results so far are kept.
    done(2);
}

void Tpause::reject()
{
    // Closed any other way (the window system's close): the test is aborted.
    done(2);
}

void Tpause::done(int result)
{
    // Asked for while the sample plays: the dialog closes once the sample has ended.
    if (m_sampleWaits > 0) {
        // A later request while still waiting replaces the earlier one; btnPlaySampleClick
        // delivers it when the outermost wait ends.
        m_resultAfterSample = result;
        return;
    }
    // A failing sample must not keep the dialog open, so any exception is dropped.
    try {
        PlaySample(ctx().curTest, true);
    } catch (...) {
    }
    QDialog::done(result);
}

void Tpause::lblWeitereClick()
{
    // Example: collapsed at y 300, the centre is at 390.5; once expanded, the top moves to 245 and
    // 245 + 145.5 is still 390.5.
    int top = y();
    if (!expanded()) {
        setExpanded(true);
        lblWeitere->setText(QStringLiteral("Lautstärkeregler verstecken"));
        top -= kExpandShift;
    } else {
        setExpanded(false);
        lblWeitere->setText(QStringLiteral("Klicken für Lautstärkeregler"));
        top += kExpandShift;
    }
    lblWeitere->adjustSize();
    // Grows and shrinks about its centre, but never above the screen's edge.
    const int screenTop = screen() ? screen()->geometry().top() : 0;
    // Only the top is clamped: a dialog at y 20 that expands goes to the screen's top instead of
    // to -35.
    move(x(), qMax(top, screenTop));
}

void Tpause::trkVolChangedValue()
{
    RunContext &c = ctx();
    // Stored in the run context for later playback and applied at once to both channels of a live
    // sample player; a failure there is ignored, so the slider keeps working.
    c.soundVolume = trkVol->value();
    if (AudioPlayer *sample = c.samplePlayer) {
        try {
            sample->setPlayerVolume(c.soundVolume, c.soundVolume);
        } catch (...) {
        }
    }
}

void Tpause::btnPlaySampleClick()
{
    {
        // The count rises before the sample, and the guard lowers it however PlaySample ends, so a
        // thrown error cannot leave done() deferring for good.
        ++m_sampleWaits;
        const auto ended = qScopeGuard([this] { --m_sampleWaits; });
        try {
            PlaySample(ctx().curTest, false);
        } catch (const std::exception &e) {
            qWarning("The sample sound failed: %s", e.what());
        }
    }
    // A second click while the sample plays restarts it and returns at once; the first one waits on.
    if (m_sampleWaits == 0 && m_resultAfterSample)
        done(*std::exchange(m_resultAfterSample, std::nullopt));
}

void Tpause::trksysvolChangedValue()
{
    // The slider settles on the value the mixer accepted.
    try {
        quint16 readBack = 0;
        // Scales the percentage onto the mixer's 0 to 65535, so 50 gives about 32768; qBound keeps
        // the cast to quint16 in range.
        const int value = MulDiv(trksysvol->value(), 65535, 100);
        // A zero return counts as success. The read-back value is scaled back to a percentage and
        // set without signals, so this handler does not call itself again. A read-back that maps
        // to 0 or 100 lies outside 1..99 and leaves the slider as it is.
        if (SetMasterVolume(static_cast<quint16>(qBound(0, value, 65535)), &readBack) == 0)
            setQuietly(trksysvol, MulDiv(readBack, 100, 65535));
    } catch (...) {
    }
}
