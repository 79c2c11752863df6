/*
 * Adapts a TestRun to a frameless, always-on-top Qt window. The constructor builds the left panel
 * with the replay button and tree, the counter, warning bar, completion panel, progress bar and
 * pause button. It fills empty services with objects the window owns and gives the run its stage
 * parts and the balloon game. RunTest and ReviewAnswers show the window modal and full screen, let
 * pending events settle, scale the layout and then block. Keys and clicks go to the run. A 100 ms
 * timer brings the window back to the front unless a box or the pause dialog is open.
 */
#include "TtestEngine3.h"

#include "BalloonWidgets.h"
#include "ClipPanel.h"
#include "CursorPointer.h"
#include "FigureWidgets.h"
#include "GrabKeyboardLock.h"
#include "HandCursor.h"
#include "PointerConfinement.h"
#include "ReviewTree.h"
#include "StageItemActions.h"
#include "StageMouse.h"
#include "StagePictureRow.h"
#include "Tpause.h"
#include "engine/AnswerReview.h"
#include "engine/BalloonGame.h"
#include "engine/Clock.h"
#include "engine/EngineState.h"
#include "engine/FigurePictures.h"
#include "engine/IntroParts.h"
#include "engine/KeyboardLock.h"
#include "engine/Playback.h"
#include "engine/SpeakingFigures.h"
#include "engine/StageLook.h"
#include "engine/TestRun.h"
#include "foundation/Messages.h"
#include "foundation/RemoteSession.h"
#include "foundation/RunContext.h"
#include "foundation/StrUtils.h"
#include "platform/OggAudioPlayer.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The left panel's width while the tree shows; with no tree the panel is 0 wide.
constexpr int kTreePanelWidth = 230;

QPixmap pausePicture()
{
    // A 48 by 48 grey disc with two white bars, the picture of the pause button.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawEllipse(2, 2, 44, 44);
    p.setBrush(Qt::white);
    p.drawRect(16, 13, 6, 22);
    p.drawRect(26, 13, 6, 22);
    return pixmap;
}

class ClickableLabel final : public QLabel
{
public:
    ClickableLabel(QWidget *parent, std::function<void()> clicked) : QLabel(parent), m_clicked(std::move(clicked)) {}

protected:
    // Acts on press and accepts the event, so the click does not also reach the window's
    // mousePressEvent and the run; exceptions are logged because they must not leave a Qt event
    // handler.
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        try {
            m_clicked();
        } catch (const std::exception &e) {
            qWarning("Click failed: %s", e.what());
        }
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

TtestEngine3::TtestEngine3(const EngineServices &services, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Closing only hides the window: RunTest and ReviewAnswers both close it at their end, and the
    // object lives on for the next call.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    setCursor(BigHandCursor());
    setFocusPolicy(Qt::StrongFocus);
    // A starting size only; runLocked and ReviewAnswers give the window the screen's geometry.
    resize(853, 584);

    m_leftPanel = new QWidget(this);
    // Zero wide until a run or review decides whether the tree shows.
    m_leftPanel->setGeometry(0, 0, 0, height());
    m_tree = new QTreeWidget(m_leftPanel);
    m_tree->setHeaderHidden(true);
    m_tree->hide();
    auto *leftLayout = new QVBoxLayout(m_leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(m_leftPanel);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(38);
    auto *playSound = new QPushButton(QStringLiteral("Frage abspielen"), top);
    playSound->setObjectName(QStringLiteral("btnPlaySound"));
    // Takes no focus, so the window keeps the keyboard and every key goes to the run.
    playSound->setFocusPolicy(Qt::NoFocus);
    playSound->setGeometry(4, 4, kTreePanelWidth - 8, 30);
    // Runs only on a click, after the constructor has created m_review; during a review it replays
    // the review's step, otherwise the run's question.
    connect(playSound, &QPushButton::clicked, this, [this] {
        try {
            if (state().reviewRunning)
                m_review->Replay();
            else
                m_run->playback().btnPlaySoundClick();
        } catch (const std::exception &e) {
            qWarning("Replay failed: %s", e.what());
        }
    });
    leftLayout->addWidget(top);
    leftLayout->addWidget(m_tree);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("pnlCount"));
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_counter->hide();

    m_warnBar = new QWidget(this);
    m_warnBar->setObjectName(QStringLiteral("pnlWarn"));
    m_warnBar->setAutoFillBackground(true);

    m_completionPanel = new QFrame(this);
    m_completionPanel->setObjectName(QStringLiteral("Panel3"));
    m_completionPanel->setFrameShape(QFrame::Box);
    m_completionPanel->setAutoFillBackground(true);
    auto *text = new QLabel(QStringLiteral("Der Test wurde komplett durchgeführt und kann nun beendet werden. Bitte "
                                           "drücken Sie STRG und Z um das Testfenster zu schließen."),
                            m_completionPanel);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    auto *panelLayout = new QVBoxLayout(m_completionPanel);
    panelLayout->addWidget(text);
    m_completionPanel->resize(420, 110);
    m_completionPanel->hide();

    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->resize(300, 10);
    m_progress->hide();

    // Must run before the TestRun is built, since the run receives the filled services; any
    // defaults it creates are owned by this window.
    const EngineServices full = withDefaults(services);

    // The directory of the run's temporary files (clips) must exist.
    RunContext &c = ctx();
    if (!c.tempDir.isEmpty()) {
        // AddBackslash gives the path a trailing separator so that file names can be appended; an
        // empty tempDir is left as it is.
        c.tempDir = AddBackslash(c.tempDir);
        QDir().mkpath(c.tempDir);
    }

    m_run = std::make_unique<TestRun>(full, *this);
    // The item actions keep references to row and mouse; moving the unique_ptrs into the run
    // afterwards does not move the objects, so those references stay valid.
    auto row = std::make_unique<StagePictureRow>(this, *m_run);
    auto mouse = std::make_unique<StageMouse>(this, *m_run);
    m_run->setItemActions(std::make_unique<StageItemActions>(this, *m_run, *row, *mouse));
    m_run->setPictureRow(std::move(row));
    m_run->setMouseControl(std::move(mouse));
    new PointerConfinement(this, [this] { return state().MouseHidden; });
    m_figures = std::make_unique<FigureWidgets>(this, m_progress);
    m_clipPanel = std::make_unique<ClipPanel>(this, m_run->clock(), full.makeClipPlayer);
    m_figurePictures = std::make_unique<StageFigurePictures>(m_run->media());
    m_run->setItemPlayback(std::make_unique<Playback>(*m_run, *m_clipPanel));
    m_run->setPresenter(std::make_unique<SpeakingFigures>(*m_run, *m_figures, *m_figurePictures));
    // Comes after m_figures exists, because it wires the figure labels to the balloon game.
    setUpSpecialParts();

    // Stays hidden until layOutRun or ReviewAnswers shows it in the top-right corner.
    m_pauseButton = new ClickableLabel(this, [this] { m_run->imgPauseClick(); });
    m_pauseButton->setObjectName(QStringLiteral("imgPause"));
    m_pauseButton->setPixmap(pausePicture());
    m_pauseButton->adjustSize();
    m_pauseButton->hide();

    m_review = std::make_unique<AnswerReview>(*m_run);
    // The tree learns through this predicate, read at each call, whether a review is running.
    m_reviewTree = new ReviewTree(m_tree, *m_review, [this] { return state().reviewRunning; });

    // Runs on the run's clock and starts at once; showPauseDialog and boxOpening stop it while
    // something else must stay in front.
    m_tmrFocus = m_run->clock().createTimer(100);
    m_tmrFocus->setHandler([this] { tmrFocusTimer(); });
    m_tmrFocus->setEnabled(true);
}

TtestEngine3::~TtestEngine3()
{
    // Releases any keyboard pause an open box still holds before the objects it refers to go.
    m_boxKeyboard.reset();
    m_tmrFocus.reset();
    // The tree's handlers reach the review and the run: it goes before them.
    delete m_tree;
    m_review.reset();
    // The game uses the run's timer: it goes first.
    m_run->setSpecialParts(nullptr);
    m_balloons.reset();
    m_run.reset();
}

void TtestEngine3::setUpSpecialParts()
{
    m_balloonWidgets = std::make_unique<BalloonWidgets>(this, m_progress);
    m_balloons = std::make_unique<BalloonGame>(*m_run, *m_balloonWidgets);
    BalloonGame &game = *m_balloons;
    // Each handler holds the game by reference, which stays valid while m_balloons owns it.
    m_balloonWidgets->widget(BalloonImage::Balloon)->onPress = [&game](const QPoint &pos) {
        game.imgBallMouseDown(pos);
    };
    m_balloonWidgets->widget(BalloonImage::Chest)->onPress = [&game](const QPoint &) { game.imgMausMouseDown(); };
    m_figures->label(FigureImage::Figure)->onPress = [&game] { game.imgAniMouseDown(); };
    m_figures->label(FigureImage::Mouth)->onPress = [&game] { game.imgMundMouseDown(); };
    m_figures->label(FigureImage::Mouse)->onPress = [&game] { game.imgMausMouseDown(); };
    setBalloonRect([&game] { return game.visibleBalloon(); });
    const auto screenCentre = [this] {
        // The window's screen, else the primary one. The point is half of the screen's size, not
        // offset by its origin: on 1920 by 1080 it is (960, 540). With no screen at all it is (0,
        // 0).
        const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        return s ? QPoint(s->geometry().width() / 2, s->geometry().height() / 2) : QPoint();
    };
    m_run->setSpecialParts(std::make_unique<IntroParts>(*m_run, game, screenCentre, [] { return IsRemoteSession(); }));
}

EngineServices TtestEngine3::withDefaults(EngineServices services)
{
    // Only empty services are filled; those the caller gave stay untouched.
    if (!services.clock) {
        m_ownClock = std::make_unique<RealClock>();
        services.clock = m_ownClock.get();
    }
    if (!services.pointer) {
        m_ownPointer = std::make_unique<CursorPointer>();
        services.pointer = m_ownPointer.get();
    }
    if (!services.keyboardLock) {
        m_ownLock = std::make_unique<GrabKeyboardLock>(this);
        services.keyboardLock = m_ownLock.get();
    }
    if (!services.makePlayer)
        services.makePlayer = [] { return createAudioPlayer(); };
    if (!services.showPauseDialog)
        services.showPauseDialog = [this] { return showPauseDialog(); };
    return services;
}

int TtestEngine3::showPauseDialog()
{
    // Refocusing would pull the full-screen window over the dialog.
    m_tmrFocus->setEnabled(false);
    const auto refocus = qScopeGuard([this] { m_tmrFocus->setEnabled(true); });
    // Centred on the parent widget, or on the screen when there is none; exec returns 1 to
    // continue and 2 to abort.
    Tpause dialog(parentWidget());
    return dialog.exec();
}

void TtestEngine3::boxOpening()
{
    // Counts nested boxes; only the first opening saves the timer state and pauses the keyboard
    // lock. With two boxes the count goes 0 to 1 (acts), then 1 to 2 (returns).
    if (m_openBoxes++ > 0)
        return;
    // Refocusing would pull the full-screen window over the box and hide the pointer again.
    m_focusTimerWasOn = m_tmrFocus->isEnabled();
    m_tmrFocus->setEnabled(false);
    m_boxKeyboard = std::make_unique<KeyboardLockPause>(m_run->keyboardLock());
}

void TtestEngine3::boxClosed()
{
    // A close with no box open is ignored, and only the close that brings the count to 0 restores.
    // With two boxes the first close (2 to 1) does nothing.
    if (m_openBoxes == 0 || --m_openBoxes > 0)
        return;
    m_boxKeyboard.reset();
    m_tmrFocus->setEnabled(m_focusTimerWasOn);
}

EngineState &TtestEngine3::state()
{
    return m_run->state();
}

QString TtestEngine3::completionFailedMessage()
{
    return QStringLiteral(
        "Der Test wurde vollständig durchgeführt, aber sein Abschluss konnte nicht in der Datenbank vermerkt werden. "
        "Wahrscheinlich liegt eine Netzwerkunterbrechung vor.\r\n\r\nAlle Antworten wurden gespeichert. Bitte setzen "
        "Sie den Test nach Behebung der Unterbrechung fort, damit er als abgeschlossen gilt.");
}

void TtestEngine3::RunTest(bool ShowTree, bool WaitForCtrlZ, bool NavigationMode, bool ShowCounter)
{
    m_warnBar->hide();
    // Prepared before the keyboard lock and the modal-box host are taken.
    m_run->Prepare();
    {
        // Both the lock and the modal-box host last for the whole run. Their guards give them back
        // only after endRun has closed the window.
        KeyboardLockGuard lock(m_run->keyboardLock());
        ModalBoxHost *const previousHost = setModalBoxHost(this);
        const auto host = qScopeGuard([previousHost] { setModalBoxHost(previousHost); });
        try {
            runLocked(ShowTree, WaitForCtrlZ, NavigationMode, ShowCounter);
        } catch (...) {
            // endRun runs on both paths, so the run finishes and the window closes even when the
            // run throws; the exception then goes on to the caller.
            endRun();
            throw;
        }
        endRun();
    }
    // Shown after the keyboard lock is released and the window is closed, so the message box can
    // be reached.
    if (m_run->completionFailed())
        ShowError(completionFailedMessage());
}

void TtestEngine3::runLocked(bool showTree, bool waitForCtrlZ, bool navigationMode, bool showCounter)
{
    // Each run starts with the key handler free.
    state().keyHandlerBusy = false;
    m_tree->setVisible(showTree);
    // Set before the window shows, so leftPanelWidth, which reads the tree's visibility, already
    // gives this run's width.
    m_leftPanel->setFixedWidth(showTree ? kTreePanelWidth : 0);
    setWindowModality(Qt::ApplicationModal);
    // The screen's size at once, also where no window manager applies the full-screen state.
    if (const QScreen *s = screen())
        setGeometry(s->geometry());
    showFullScreen();
    // Lets the full-screen geometry take effect, so that clientSize below is the screen's size and
    // not the starting 853 by 584.
    m_run->DispatchPending();
    m_run->setLayoutScale(LayoutScale(clientSize(), leftPanelWidth()));
    m_run->ResetStage();
    layOutRun(showCounter);
    m_run->Begin(navigationMode, waitForCtrlZ);
    m_run->RunParts(navigationMode);
    // Blocks here until the run ends.
    m_run->WaitWhileRunning();
}

void TtestEngine3::ReviewAnswers()
{
    EngineState &st = state();
    st.reviewMode = true;
    m_run->eventLog().EnsureLogTable();
    m_counter->hide();
    st.keyHandlerBusy = false;
    m_warnBar->hide();
    m_tree->show();
    m_leftPanel->setFixedWidth(kTreePanelWidth);
    ModalBoxHost *const previousHost = setModalBoxHost(this);
    // However the review ends, an exception included, this gives back the modal-box host, clears
    // reviewRunning and closes the window.
    const auto closeWindow = qScopeGuard([this, previousHost] {
        setModalBoxHost(previousHost);
        state().reviewRunning = false;
        close();
        setWindowModality(Qt::NonModal);
    });
    setWindowModality(Qt::ApplicationModal);
    if (const QScreen *s = screen())
        setGeometry(s->geometry());
    showFullScreen();
    m_run->DispatchPending();
    // Computed only after pending events are processed, for the same reason as in runLocked.
    m_run->setLayoutScale(LayoutScale(clientSize(), leftPanelWidth()));
    m_review->Prepare();
    m_pauseButton->show();
    placeWidgets();

    m_reviewTree->fill(m_review->ReadTree());
    m_run->DispatchPending();
    // Set before the first step is selected, so the tree's predicate already sees a running
    // review.
    st.reviewRunning = true;
    try {
        m_reviewTree->selectFirstStep();
    } catch (const std::exception &e) {
        qWarning("Showing the first step failed: %s", e.what());
    }
    // Dispatches events one at a time until reviewRunning turns false, as closeEvent does.
    while (st.reviewRunning)
        m_run->DispatchNext(QLatin1String(ReviewWait));
}

void TtestEngine3::endRun()
{
    m_run->Finish();
    close();
    // Modality is lifted after the close, so the window is non-modal until the next run or review
    // sets it again.
    setWindowModality(Qt::NonModal);
}

void TtestEngine3::layOutRun(bool showCounter)
{
    const RunContext &c = ctx();
    m_counter->setVisible(showCounter);
    if (showCounter) {
        QPalette pal = m_counter->palette();
        pal.setColor(QPalette::WindowText, CounterColour(c.counterColor));
        m_counter->setPalette(pal);
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        const int size = CounterFontSize(c.counterSize);
        // A font size outside 1..1000 falls back to 50 points.
        f.setPointSize(size >= 1 && size <= 1000 ? size : 50);
        m_counter->setFont(f);
    }
    if (c.warnPanelEnabled) {
        QPalette pal = m_warnBar->palette();
        pal.setColor(QPalette::Window, WarnBarColour(c.warnPanelColor));
        m_warnBar->setPalette(pal);
        // Bounded to the client height, so a large configured height fills the window at most;
        // with the bar off, its height stays as it was.
        m_warnBar->setFixedHeight(qBound(0, WarnBarHeight(c.warnPanelHeight), qMax(0, clientSize().height())));
    }
    // The counter starts empty; setCounterCaption fills it during the run.
    m_counter->setText(QString());
    m_pauseButton->show();
    placeWidgets();
}

void TtestEngine3::placeWidgets()
{
    const QSize client = clientSize();
    m_leftPanel->setGeometry(0, 0, leftPanelWidth(), client.height());
    m_progress->move((client.width() - m_progress->width()) / 2, (client.height() - m_progress->height()) / 2);
    const QFontMetrics fm(m_counter->font());
    // Wide enough for three digits plus 4 pixels, and placed 30 pixels in from the bottom-right
    // corner.
    m_counter->resize(fm.horizontalAdvance(QStringLiteral("888")) + 4, fm.height());
    m_counter->move(client.width() - m_counter->width() - 30, client.height() - m_counter->height() - 30);
    // Runs along the bottom edge, at the height layOutRun set.
    m_warnBar->setGeometry(0, client.height() - m_warnBar->height(), client.width(), m_warnBar->height());
    m_completionPanel->move((client.width() - m_completionPanel->width()) / 2,
                            (client.height() - m_completionPanel->height()) / 2);
    // Uses the window's width, not the client width, and is raised above its siblings so the stage
    // cannot cover it.
    m_pauseButton->move(width() - m_pauseButton->width(), 0);
    m_pauseButton->raise();
}

void TtestEngine3::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeWidgets();
}

QSize TtestEngine3::clientSize() const
{
    return contentsRect().size();
}

int TtestEngine3::leftPanelWidth() const
{
    // isVisibleTo reads visibility relative to the window, so it answers correctly before the
    // window is shown.
    return m_tree->isVisibleTo(this) ? kTreePanelWidth : 0;
}

QPoint TtestEngine3::clientToGlobal(const QPoint &client) const
{
    return mapToGlobal(client);
}

void TtestEngine3::setCounterCaption(const QString &caption)
{
    m_counter->setText(caption);
}

void TtestEngine3::setWarnBarVisible(bool visible)
{
    m_warnBar->setVisible(visible);
    if (visible)
        m_warnBar->raise();
}

bool TtestEngine3::warnBarVisible() const
{
    return m_warnBar->isVisibleTo(this);
}

void TtestEngine3::showCompletionPanel()
{
    m_completionPanel->show();
    m_completionPanel->raise();
}

bool TtestEngine3::completionPanelVisible() const
{
    return m_completionPanel->isVisibleTo(this);
}

bool TtestEngine3::treeVisible() const
{
    return m_tree->isVisibleTo(this);
}

void TtestEngine3::setSelectedTreeNodeImage(int image)
{
    // Acts only on the current item; with none, nothing changes.
    if (QTreeWidgetItem *node = m_tree->currentItem())
        node->setData(0, TreeNodeImageRole, image);
}

void TtestEngine3::selectTreeNode(int part, int step)
{
    // Walks every item depth-first. The first item with a matching part and step becomes current;
    // with no match the selection stays.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, ReviewTree::PartRole).toInt() == part &&
            (*it)->data(0, ReviewTree::StepRole).toInt() == step) {
            m_tree->setCurrentItem(*it);
            return;
        }
    }
}

void TtestEngine3::hideStageItems()
{
    m_figures->hideAll();
    // Only the balloon widgets are checked for existence; the figures and clip panel are used
    // directly.
    if (m_balloonWidgets)
        m_balloonWidgets->hideAll();
    m_clipPanel->setPanelVisible(false);
}

void TtestEngine3::showStoring(bool storing)
{
    // Over the hidden pointer too: the wait pointer is what tells that the program has not hung.
    if (storing)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

void TtestEngine3::keyPressEvent(QKeyEvent *event)
{
    // Keys reach the window: its widgets take no focus, and the tree passes on the keys it does not use.
    try {
        // Exceptions are logged and not passed out of the Qt event handler.
        m_run->FormKeyDown(event->key(), event->modifiers());
    } catch (const std::exception &e) {
        qWarning("Key handling failed: %s", e.what());
    }
}

void TtestEngine3::mousePressEvent(QMouseEvent *event)
{
    try {
        // With no balloon function set, an empty rectangle is passed.
        m_run->FormMouseDown(event->position().toPoint(), m_visibleBalloon ? m_visibleBalloon() : QRect());
    } catch (const std::exception &e) {
        qWarning("Mouse handling failed: %s", e.what());
    }
}

void TtestEngine3::closeEvent(QCloseEvent *event)
{
    // A close requested by the system while the run goes on is refused: the operator leaves through the
    // pause.
    if (ctx().testRunning) {
        event->ignore();
        return;
    }
    // Closed by the system during a review: the review ends rather than wait unseen.
    state().reviewRunning = false;
    // The primary screen's centre taken from its size, e.g. (960, 540) on 1920 by 1080; (0, 0)
    // without a screen.
    QPoint centre;
    if (const QScreen *s = QGuiApplication::primaryScreen())
        centre = QPoint(s->geometry().width() / 2, s->geometry().height() / 2);
    m_run->FormClose(centre);
    // Drops the big hand cursor set in the constructor.
    unsetCursor();
    event->accept();
}

void TtestEngine3::tmrFocusTimer()
{
    // Skipped in developer mode, while the pointer is hidden, while the window is hidden and when
    // it is already active; boxes and the pause dialog also stop the timer itself.
    if (ctx().devMode || state().MouseHidden || !isVisible() || isActiveWindow())
        return;
    raise();
    activateWindow();
    setFocus();
    // After refocusing, the click mode is set to the opposite of ClickLock.
    m_run->SetClickMode(!state().ClickLock, false);
}
