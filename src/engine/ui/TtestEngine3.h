#pragma once

#include "engine/EngineServices.h"
#include "engine/RunView.h"
#include "foundation/ui/ModalBoxes.h"

#include <QWidget>
#include <functional>
#include <memory>

class AnswerReview;
class BalloonGame;
class BalloonWidgets;
class ClipPanel;
class CursorPointer;
class EngineTimer;
class FigureWidgets;
class FigurePictures;
class GrabKeyboardLock;
class KeyboardLockPause;
class QFrame;
class QLabel;
class QProgressBar;
class QTreeWidget;
class RealClock;
class ReviewTree;
class TestRun;
struct EngineState;

// The full-screen, frameless, stay-on-top window in which a child takes a test. The caller creates one
// per run, may set showIntro, showOuttro and frameRate in state(), calls RunTest once and then frees
// the window. The logic lives in TestRun; the window lays out its widgets and wires keys, clicks and
// timers to it.
class TtestEngine3 final : public QWidget, public RunView, private ModalBoxHost
{
public:
    explicit TtestEngine3(const EngineServices &services, QWidget *parent = nullptr);
    ~TtestEngine3() override;

    TestRun &run() { return *m_run; }
    // The balloon game of the window's stage (used by the introduction).
    BalloonGame &balloonGame() { return *m_balloons; }
    EngineState &state();

    // Runs the test of the run context (curStudentId, curTest, curSlot, curPart, resumeStep) and returns
    // when the run has ended. A test that cannot run raises TestRefused before the keyboard is locked;
    // an error during the run passes through with the keyboard released. When the slot could not be
    // marked complete, the operator is told after the window has closed.
    void RunTest(bool ShowTree, bool WaitForCtrlZ, bool NavigationMode, bool ShowCounter);
    // Shows the stored answers of the run context's child (curStudentId), test (curTest) and slot
    // (curSlot) step by step, with the result database connected, and returns when the operator ends the
    // review (F5, Pause or the pause picture). Nothing is written. A part file that cannot be read
    // raises, with the window closed.
    void ReviewAnswers();

    // The balloon game tells the window where its balloon is while it shows (background clicks measure
    // their distance from it).
    void setBalloonRect(std::function<QRect()> visibleBalloon) { m_visibleBalloon = std::move(visibleBalloon); }

    // RunView
    QSize clientSize() const override;
    int leftPanelWidth() const override;
    QPoint clientToGlobal(const QPoint &client) const override;
    void setCounterCaption(const QString &caption) override;
    void setWarnBarVisible(bool visible) override;
    bool warnBarVisible() const override;
    void showCompletionPanel() override;
    bool completionPanelVisible() const override;
    bool treeVisible() const override;
    void setSelectedTreeNodeImage(int image) override;
    void selectTreeNode(int part, int step) override;
    void hideStageItems() override;
    void showStoring(bool storing) override;

    // The data role of a tree node that holds its picture (0 no answer, 1 right, 2 wrong).
    static constexpr int TreeNodeImageRole = Qt::UserRole + 1;
    // The name of the review's wait (TestRun::currentWait).
    static constexpr const char *ReviewWait = "review";

    // The text that tells the operator that the completion could not be stored.
    static QString completionFailedMessage();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    EngineServices withDefaults(EngineServices services);
    void runLocked(bool showTree, bool waitForCtrlZ, bool navigationMode, bool showCounter);
    // Timers off, testRunning cleared, window closed: on every way out of a run.
    void endRun();
    void layOutRun(bool showCounter);
    void placeWidgets();
    void tmrFocusTimer();
    // The pause dialog, modal over the window; its result.
    int showPauseDialog();
    // ModalBoxHost, registered while a run or a review holds the screen: every box stands above the
    // window, the focus timer rests and the keyboard is free until it is answered.
    QWidget *boxOwner() override { return this; }
    void boxOpening() override;
    void boxClosed() override;
    // The balloon game with its pictures, and the introduction and closing parts that use it.
    void setUpSpecialParts();

    std::unique_ptr<RealClock> m_ownClock;
    std::unique_ptr<CursorPointer> m_ownPointer;
    std::unique_ptr<GrabKeyboardLock> m_ownLock;
    std::unique_ptr<FigureWidgets> m_figures;
    std::unique_ptr<BalloonWidgets> m_balloonWidgets;
    std::unique_ptr<BalloonGame> m_balloons;
    std::unique_ptr<ClipPanel> m_clipPanel;
    std::unique_ptr<FigurePictures> m_figurePictures;
    std::unique_ptr<TestRun> m_run;
    std::unique_ptr<AnswerReview> m_review;
    ReviewTree *m_reviewTree = nullptr;
    std::unique_ptr<EngineTimer> m_tmrFocus;
    int m_openBoxes = 0;
    bool m_focusTimerWasOn = false;
    std::unique_ptr<KeyboardLockPause> m_boxKeyboard;
    std::function<QRect()> m_visibleBalloon;

    QWidget *m_leftPanel = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_counter = nullptr;
    QWidget *m_warnBar = nullptr;
    QFrame *m_completionPanel = nullptr;
    QLabel *m_pauseButton = nullptr;
    QProgressBar *m_progress = nullptr;
};
