#pragma once

#include "TestWindow.h"
#include "admin/StartupSequence.h"

#include <QMainWindow>
#include <functional>

class AdminPage;
class ChildrenList;
class ExchangePage;
class InfoPage;
class OptionsPage;
class OutlookBar;
class QAction;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolBar;
class TLocSettings;
class Tdmod;

// The seams of the main window that other parts of the program fill in.
struct MainFormHooks
{
    std::function<bool()> passwordPrompt; // false: the prompt was cancelled
    std::function<void()> updateWizard;   // the button "Aktualisierung"
    std::function<void(int)> replay;      // a review entry of the test menu, with its slot
    TestWindowFactory testWindows;        // the test window of a run or review
};

// The main window: the outlook bar and its four pages, the actions of the children page, the start-up
// sequence and the close sequence.
class TmainForm final : public QMainWindow
{
    Q_OBJECT
public:
    enum class StartupResult
    {
        Started,    // the window is ready; run the message loop
        Terminated, // the start-up ended the program on purpose (system lock held, password cancelled)
        Failed,     // a step failed; its message was shown and the program must end
    };

    using Hooks = MainFormHooks;

    explicit TmainForm(Tdmod &dmod, Hooks hooks = Hooks(), QWidget *parent = nullptr);
    ~TmainForm() override;

    // The whole start-up sequence in its order. progDir empty: the folder of the program file.
    StartupResult FormCreate(const QString &progDir = QString());
    // Ends without the close sequence after a start-up that did not finish: the window goes away and
    // the run's temp folder is removed.
    void discard();

    // Keeps the actions' enabled state and the caption current (also run by a timer).
    void appEventsIdle();
    // True when the child still exists; else false and the message that it was deleted, or, when the
    // child that the list shows under the id is there under another id, that the list is out of date.
    bool CheckStudentExists(const QString &id);

    // Page switches of the outlook bar.
    void actListExecute();
    void actIMpExpExecute();
    void actSettingsExecute();
    void actInfoExecute();
    void btnProtoClick();

    ChildrenList *lv() const { return m_children; }
    OptionsPage *options() const;
    OutlookBar *obar() const { return m_obar; }
    QStackedWidget *pgc1() const { return m_pgc1; }
    ExchangePage *ts2() const { return m_ts2; }
    AdminPage *ts3() const { return m_ts3; }
    InfoPage *ts4() const { return m_ts4; }
    QWidget *pnlConvert() const { return m_pnlConvert; }
    QMenu *pmStart() const { return m_pmStart; }
    QAction *action(const QString &name) const;
    StartupSequence &startup() { return m_startup; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void createPages();
    // The record, test, review and password actions of the pages; default hooks for those left empty.
    void createChildActions();
    void FormClose();
    void Obar1ButtonClick();
    void actRefreshExecute();
    void lvDblClick();
    void showStartupProgress(bool visible);
    void loadLicense();
    void runGuarded(const std::function<void()> &work);

    Tdmod &m_dmod;
    Hooks m_hooks;
    StartupSequence m_startup;
    std::unique_ptr<TLocSettings> m_locSettings;
    bool m_started = false;
    bool m_starting = false;

    QList<QAction *> m_actions;
    QMenu *m_pmStart = nullptr;
    OutlookBar *m_obar = nullptr;
    QStackedWidget *m_pgc1 = nullptr;
    QToolBar *m_tlb1 = nullptr;
    ChildrenList *m_children = nullptr;
    QWidget *m_pnlConvert = nullptr;
    ExchangePage *m_ts2 = nullptr;
    AdminPage *m_ts3 = nullptr;
    InfoPage *m_ts4 = nullptr;
    QTimer *m_idle = nullptr;
};
