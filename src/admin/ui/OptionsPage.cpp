/*
 * Builds the options block of the administration page and keeps its controls in step with the
 * program configuration and the shared run context ctx(). LoadTestList fills the variant list, the
 * volume and the wait option from the ini files. Ticking a variant writes it at once and is undone
 * if writing fails. Moving the volume slider applies the volume to ctx() immediately and arms a
 * timer whose ticks alternate through m_timerTag: the first saves the volume globally and shows a
 * coloured result message, the next hides it again. m_fillingList and m_settingVolume mute the
 * change handlers while code, not the user, sets a control.
 */
#include "OptionsPage.h"

#include "admin/AdminPictures.h"
#include "admin/ProgramConfig.h"
#include "foundation/Messages.h"
#include "foundation/RunContext.h"
#include "foundation/SampleSound.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/AudioPlayer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSlider>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

namespace {

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The save message of the volume: it keeps the room of its tallest text from the start, so the page
// does not move when a message appears or changes.
class MessageLabel final : public QLabel
{
public:
    // The texts it may show are kept only to size the label; the text shown is set from outside
    // with setText.
    MessageLabel(QStringList texts, QWidget *parent) : QLabel(parent), m_texts(std::move(texts))
    {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // Reports the height of the tallest candidate text at the given width, never less than the
    // current text needs. Inner width is the width minus the contents margins and twice margin(),
    // at least 1; for width 300 with no margins each text is wrapped to 300 pixels and its height
    // plus the vertical margins is compared.
    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        const int inner = qMax(1, width - m.left() - m.right() - 2 * margin());
        int height = QLabel::heightForWidth(width);
        for (const QString &text : m_texts) {
            const QRect r = fontMetrics().boundingRect(QRect(0, 0, inner, 100000),
                                                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            height = qMax(height, r.height() + m.top() + m.bottom() + 2 * margin());
        }
        return height;
    }

private:
    QStringList m_texts;
};

const QString kVolumeSaved = QStringLiteral(
    "Die neue Lautstärke wurde für diesen Arbeitsplatz eingestellt und gespeichert. Für weitere "
    "Netzwerkarbeitsplätze wird diese Einstellungen nach Abbruch und Neustart des laufenden Tests wirksam.");
const QString kVolumeLocalOnly = QStringLiteral(
    "Die eingestellte Lautstärke konnte nicht global gespeichert werden, wahrscheinlich haben Sie keinen "
    "Schreibzugriff auf ZUNDERFELD.INI Die Lautstärkeeinstellung wirkt sich daher nur lokal aus.");

} // namespace

OptionsPage::OptionsPage(QWidget *parent)
    : QWidget(parent), m_lstTests(new QListWidget(this)), m_trkVol(new QSlider(Qt::Horizontal, this)),
      m_btnPlaySample(new QToolButton(this)),
      m_lblSound(wrappedLabel(
          QStringLiteral("Hiermit kann die Lautstärke beeinflusst werden, mit der das Programm die "
                         "Sprachausgabe an Windows übergibt. Die Lautstärke des Testplatzes ist zusätzlich von "
                         "der Stellung des Windows Lautstärkereglers abhängig. "),
          this)),
      m_lblSoundSet(new MessageLabel({kVolumeSaved, kVolumeLocalOnly}, this)), m_cbWait(new QCheckBox(this)),
      m_cbShowWarnPanel(new QCheckBox(this)), m_cbShowCounter(new QCheckBox(this)), m_tmrVolume(new QTimer(this))
{
    m_lstTests->setObjectName(QStringLiteral("lstTests"));
    m_lstTests->setUniformItemSizes(true);
    m_lstTests->setFixedSize(220, 112);
    m_trkVol->setObjectName(QStringLiteral("trkVol"));
    // Volumes are limited to 10 to 99; setVolumeByCode ignores values outside this range.
    m_trkVol->setRange(10, 99);
    m_trkVol->setFixedSize(174, 24);
    m_btnPlaySample->setObjectName(QStringLiteral("btnPlaySample"));
    m_btnPlaySample->setIcon(AdminPictures::speaker());
    m_btnPlaySample->setFixedSize(24, 24);
    QFont bold = m_lblSoundSet->font();
    bold.setBold(true);
    bold.setItalic(true);
    m_lblSoundSet->setFont(bold);
    m_lblSoundSet->setCursor(Qt::PointingHandCursor);
    m_lblSoundSet->installEventFilter(this);
    // Repeating, but each tick stops the timer first, so it only runs again when a handler
    // restarts it.
    m_tmrVolume->setSingleShot(false);

    m_cbWait->setText(
        QStringLiteral("Am Testende auf STRG-Z warten und nicht direkt in die Kinderliste zurück springen."));
    m_cbShowWarnPanel->setText(
        QStringLiteral("Balken am unteren Rand anzeigen, wenn Kind Probleme bei den Demoaufgaben hat/hatte."));
    m_cbShowCounter->setText(QStringLiteral("Countdownzähler für die verbleibenden Testfragen unten rechts anzeigen"));

    auto *soundTexts = new QStackedLayout;
    // StackAll keeps both labels in the same cell and sizes it for both, so MessageLabel's tallest
    // text reserves the room; only one of the two is visible at a time.
    soundTexts->setStackingMode(QStackedLayout::StackAll);
    soundTexts->addWidget(m_lblSoundSet);
    soundTexts->addWidget(m_lblSound);
    m_lblSoundSet->hide();

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(10);
    grid->addWidget(m_lstTests, 0, 0, 1, 2);
    grid->addWidget(
        wrappedLabel(QStringLiteral("In der Liste links finden sich alle Testvarianten, die zur Verfügung "
                                    "stehen. Bitte aktivieren Sie die Varianten, aus denen beim Start eines "
                                    "Tests gewählt werden soll. "),
                     this),
        0, 2);
    grid->addWidget(m_trkVol, 1, 0, Qt::AlignTop);
    grid->addWidget(m_btnPlaySample, 1, 1, Qt::AlignTop);
    grid->addLayout(soundTexts, 1, 2);
    grid->addWidget(m_cbWait, 2, 0, 1, 3);
    grid->addWidget(m_cbShowWarnPanel, 3, 0, 1, 3);
    grid->addWidget(m_cbShowCounter, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);

    connect(m_trkVol, &QSlider::valueChanged, this, [this] {
        // Set while setVolumeByCode moves the slider, so loading a volume neither applies it again
        // nor arms a save.
        if (m_settingVolume)
            return;
        // Mouse and keyboard moves alike: applied at once, saved 200 ms after the last move.
        applyVolume();
        trkVolChangedValue();
    });
    connect(m_tmrVolume, &QTimer::timeout, this, &OptionsPage::tmrVolumeTimer);
    connect(m_lstTests, &QListWidget::itemChanged, this, &OptionsPage::lstTestsClickCheck);
    // Errors from playing the sample are shown to the user rather than leaving the slot.
    connect(m_btnPlaySample, &QToolButton::clicked, this, [] {
        try {
            PlaySample(QString(), false);
        } catch (const std::exception &e) {
            ShowError(QString::fromUtf8(e.what()));
        }
    });
    connect(m_cbShowCounter, &QCheckBox::clicked, this, &OptionsPage::cbShowCounterClick);
    connect(m_cbShowWarnPanel, &QCheckBox::clicked, this, &OptionsPage::cbShowCounterClick);
}

OptionsPage::~OptionsPage() = default;

bool OptionsPage::eventFilter(QObject *watched, QEvent *event)
{
    // A released mouse button on the save message hides it; the event then goes on to the default
    // handling.
    if (watched == m_lblSoundSet && event->type() == QEvent::MouseButtonRelease)
        lblSoundSetClick();
    return QWidget::eventFilter(watched, event);
}

void OptionsPage::setVolumeByCode(int volume)
{
    if (volume < m_trkVol->minimum() || volume > m_trkVol->maximum())
        return;
    m_settingVolume = true;
    m_trkVol->setValue(volume);
    m_settingVolume = false;
}

void OptionsPage::LoadTestList()
{
    // Without a configuration archive an empty IniFile is passed as tests.ini.
    const IniFile tests = m_configFS ? m_configFS->GetIni(QStringLiteral("tests.ini")) : IniFile();
    const IniFile ini = ProgramConfig::open();
    // setCheckState on the new items would fire itemChanged and write each variant back; the flag
    // makes lstTestsClickCheck ignore these.
    m_fillingList = true;
    m_lstTests->clear();
    for (const ProgramConfig::TestVariant &v : ProgramConfig::testVariants(tests, ini)) {
        auto *item = new QListWidgetItem(v.text, m_lstTests);
        // The variant number stored here is the key lstTestsClickCheck writes under.
        item->setData(Qt::UserRole, v.number);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(v.checked ? Qt::Checked : Qt::Unchecked);
        item->setSizeHint(QSize(0, 15));
    }
    m_fillingList = false;
    ctx().soundVolume = ProgramConfig::globalVolume(ini);
    // The context keeps the ini value even when it is outside 10..99, while the slider then keeps
    // its old position.
    setVolumeByCode(ctx().soundVolume);
    m_cbWait->setChecked(ProgramConfig::waitAfterTest(ini));
    ProgramConfig::LoadTestAgeLimits(ini);
}

void OptionsPage::SaveOptions()
{
    ProgramConfig::SaveOptions(m_cbWait->isChecked());
}

void OptionsPage::lstTestsClickCheck(QListWidgetItem *item)
{
    if (m_fillingList || !item)
        return;
    const int n = item->data(Qt::UserRole).toInt();
    // Success ends here; on failure the box is set back to what the ini holds.
    if (ProgramConfig::writeTestEnabled(n, item->checkState() == Qt::Checked))
        return;
    // A missing key reads as 1, so a variant with no entry counts as enabled.
    const bool stored = ProgramConfig::open().readString(QStringLiteral("config"), QStringLiteral("test%1").arg(n),
                                                         QStringLiteral("1")) == QLatin1String("1");
    // The guard keeps this correction from triggering another write.
    m_fillingList = true;
    item->setCheckState(stored ? Qt::Checked : Qt::Unchecked);
    m_fillingList = false;
    ShowError(QStringLiteral(
        "Der Status konnte nicht gesetzt werden. Wahrscheinlich haben Sie keinen Schreibzugriff auf ZUNDERFELD.INI."));
}

void OptionsPage::trkVolChangedValue()
{
    // Stopping and restarting on every move debounces the save: with moves at 0, 100 and 250 ms,
    // only the tick at 450 ms saves.
    m_tmrVolume->stop();
    m_tmrVolume->setInterval(200);
    // Tag 0 means the next tick saves, even if the result message of an earlier save is still up.
    m_timerTag = 0;
    m_lblSound->show();
    m_lblSoundSet->hide();
    m_tmrVolume->start();
}

void OptionsPage::applyVolume()
{
    ctx().soundVolume = m_trkVol->value();
    // Lets the administrator move the slider while the sample plays.
    AudioPlayer *player = ctx().samplePlayer;
    // Only a sample that is playing has its volume changed, on both channels.
    if (player && player->isPlaying())
        player->setPlayerVolume(ctx().soundVolume, ctx().soundVolume);
}

void OptionsPage::tmrVolumeTimer()
{
    m_tmrVolume->stop();
    // Second tick after a save: the message has been up for 5 s and the help text returns; the
    // timer stays stopped.
    if (m_timerTag == 1) {
        m_lblSound->show();
        m_lblSoundSet->hide();
        return;
    }
    ctx().soundVolume = m_trkVol->value();
    QPalette pal = m_lblSoundSet->palette();
    if (ProgramConfig::writeGlobalVolume(ctx().soundVolume)) {
        m_lblSoundSet->setText(kVolumeSaved);
        pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
    } else {
        m_lblSoundSet->setText(kVolumeLocalOnly);
        pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    }
    m_lblSoundSet->setPalette(pal);
    // The timer now runs the 5-second display period; its tick with tag 1 hides the message.
    m_timerTag = 1;
    m_tmrVolume->setInterval(5000);
    m_lblSoundSet->show();
    m_lblSound->hide();
    m_tmrVolume->start();
}

void OptionsPage::lblSoundSetClick()
{
    // The timer keeps running: its next tick saves once more and shows the message again.
    m_timerTag = 0;
    m_lblSound->show();
    m_lblSoundSet->hide();
}

void OptionsPage::cbShowCounterClick()
{
    // Called for a click on either box; writing both values keeps ctx() in step with both.
    ctx().counterVisible = m_cbShowCounter->isChecked();
    ctx().warnPanelEnabled = m_cbShowWarnPanel->isChecked();
}
