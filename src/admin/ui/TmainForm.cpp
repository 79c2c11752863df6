/*
 * Builds the admin main window and handles its actions and its closing. The constructor creates
 * the named actions first, then the outlook bar with a stack of four pages, whose indexes the
 * page-switch slots use, then the child actions. Most later code finds actions by object name
 * through action(). appEventsIdle runs from a timer and on selection changes, and enables actions
 * according to the shared run context. Hook calls and refreshes go through runGuarded, which turns
 * exceptions into messages. Closing writes the end of the session to the log, unless a start-up is
 * still running.
 */
#include "TmainForm.h"

#include "AdminPage.h"
#include "ChildAccess.h"
#include "ChildrenList.h"
#include "ExchangePage.h"
#include "InfoPage.h"
#include "OptionsPage.h"
#include "OutlookBar.h"
#include "Tlogview.h"
#include "admin/AdminPictures.h"
#include "admin/StudentList.h"
#include "foundation/Messages.h"
#include "foundation/PrivateTempDir.h"
#include "foundation/RunContext.h"
#include "foundation/StrUtils.h"
#include "foundation/TLocSettings.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One row of the action table: object name, category (TBar for the toolbar, OBar for the outlook
// bar), caption, hint and a picture index counted within its category.
struct ActionDef
{
    const char *name;
    const char *category;
    QString caption;
    QString hint;
    int picture;
};

} // namespace

TmainForm::TmainForm(Tdmod &dmod, Hooks hooks, QWidget *parent)
    : QMainWindow(parent), m_dmod(dmod), m_hooks(std::move(hooks)), m_startup(dmod)
{
    setObjectName(QStringLiteral("mainForm"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    setFixedSize(757, 543);
    // The order matters: createPages looks actions up by name and would get null before
    // createActions has run, and the child actions belong to the pages.
    createActions();
    createPages();
    createChildActions();
    // A 100 ms timer for appEventsIdle; it is not started here.
    m_idle = new QTimer(this);
    m_idle->setInterval(100);
    connect(m_idle, &QTimer::timeout, this, &TmainForm::appEventsIdle);
}

TmainForm::~TmainForm()
{
    // The context may point at this window's settings object, which m_locSettings frees right
    // after. Only in that case is the pointer cleared, so a settings object set elsewhere stays in
    // place.
    if (ctx().locSettings == m_locSettings.get())
        ctx().locSettings = nullptr;
}

void TmainForm::createActions()
{
    const ActionDef definitions[] = {
        {"actKids", "OBar", QStringLiteral("Kinder/Tests"), QString(), 0},
        {"actNew", "TBar", QStringLiteral("Neu"), QStringLiteral("Neuen Eintrag anlegen"), 0},
        {"actEdit", "TBar", QStringLiteral("Ändern"), QStringLiteral("Eintragsdaten ändern"), 1},
        {"actDelete", "TBar", QStringLiteral("Löschen"), QStringLiteral("Eintrag löschen"), 2},
        {"actRunTest", "TBar", QStringLiteral("Test"), QStringLiteral("Test ausführen bzw. fortsetzen"), 3},
        {"actSettings", "OBar", QStringLiteral("Administration"), QString(), 1},
        {"actIMpExp", "OBar", QStringLiteral("Import/Export"), QString(), 2},
        {"actInfo", "OBar", QStringLiteral("Informationen"), QString(), 3},
        {"actReport", "TBar", QStringLiteral("Bericht"), QString(), 4},
        {"actHelp", "OBar", QStringLiteral("Handbuch"), QString(), 4},
        {"actRefresh", "TBar", QStringLiteral("Refresh"),
         QStringLiteral("Liste aktualisieren, Änderungen anderer Stationen anzeigen"), 5},
        {"actReplay", "TBar", QStringLiteral("Abspielen"), QString(), 6},
    };
    for (const ActionDef &s : definitions) {
        auto *a = new QAction(s.caption, this);
        a->setObjectName(QLatin1String(s.name));
        a->setProperty("category", QLatin1String(s.category));
        // The tooltip falls back to the caption, while the status tip stays empty when there is no
        // hint.
        a->setToolTip(s.hint.isEmpty() ? s.caption : s.hint);
        a->setStatusTip(s.hint);
        // The picture index counts within the category: toolbar pictures for TBar, outlook
        // pictures for everything else.
        if (QLatin1String(s.category) == QLatin1String("TBar"))
            a->setIcon(AdminPictures::toolbar(s.picture));
        else
            a->setIcon(QIcon(AdminPictures::outlook(s.picture)));
        m_actions << a;
    }
    connect(action(QStringLiteral("actKids")), &QAction::triggered, this, &TmainForm::actListExecute);
    connect(action(QStringLiteral("actIMpExp")), &QAction::triggered, this, &TmainForm::actIMpExpExecute);
    connect(action(QStringLiteral("actSettings")), &QAction::triggered, this, &TmainForm::actSettingsExecute);
    connect(action(QStringLiteral("actInfo")), &QAction::triggered, this, &TmainForm::actInfoExecute);
    connect(action(QStringLiteral("actRefresh")), &QAction::triggered, this, &TmainForm::actRefreshExecute);
    m_pmStart = new QMenu(this);
    m_pmStart->setObjectName(QStringLiteral("pmStart"));
    // The test menu starts with the run action; the same menu is also handed to the children list.
    m_pmStart->addAction(action(QStringLiteral("actRunTest")));
}

QAction *TmainForm::action(const QString &name) const
{
    // A linear search by object name: the first match wins, and an unknown name gives nullptr.
    for (QAction *a : m_actions) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

OptionsPage *TmainForm::options() const
{
    // Valid only after createPages has built the admin page.
    return m_ts3->options;
}

void TmainForm::createPages()
{
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_obar = new OutlookBar(central);
    m_obar->addButton(QStringLiteral("Kinder / Tests"), 0, action(QStringLiteral("actKids")));
    m_obar->addButton(QStringLiteral("Import / Export"), 2, action(QStringLiteral("actIMpExp")));
    m_obar->addButton(QStringLiteral("Administration"), 1, action(QStringLiteral("actSettings")));
    m_obar->addButton(QStringLiteral("Informationen"), 3, action(QStringLiteral("actInfo")));
    connect(m_obar, &OutlookBar::buttonClicked, this, &TmainForm::Obar1ButtonClick);
    row->addWidget(m_obar);

    // The order in which pages are added fixes the indexes used by actListExecute (0),
    // actIMpExpExecute (1), actSettingsExecute (2) and actInfoExecute (3).
    m_pgc1 = new QStackedWidget(central);
    m_pgc1->setObjectName(QStringLiteral("pgc1"));
    row->addWidget(m_pgc1, 1);

    // Children and tests.
    auto *ts1 = new QWidget(m_pgc1);
    auto *ts1Layout = new QVBoxLayout(ts1);
    ts1Layout->setContentsMargins(0, 0, 0, 0);
    ts1Layout->setSpacing(0);
    m_tlb1 = new QToolBar(ts1);
    m_tlb1->setObjectName(QStringLiteral("tlb1"));
    m_tlb1->setIconSize(QSize(24, 24));
    m_tlb1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const char *name : {"actRefresh", "actNew", "actEdit", "actDelete"})
        m_tlb1->addAction(action(QLatin1String(name)));
    m_tlb1->addSeparator();
    m_tlb1->addAction(action(QStringLiteral("actRunTest")));
    m_tlb1->addSeparator();
    m_tlb1->addAction(action(QStringLiteral("actReport")));
    for (QAction *a : m_tlb1->actions()) {
        // The run-test button is 73 pixels wide instead of 61, which leaves room for the menu
        // arrow of the popup mode set below.
        if (auto *b = qobject_cast<QToolButton *>(m_tlb1->widgetForAction(a)))
            b->setFixedSize(a->objectName() == QLatin1String("actRunTest") ? 73 : 61, 54);
    }
    if (auto *testButton = qobject_cast<QToolButton *>(m_tlb1->widgetForAction(action(QStringLiteral("actRunTest"))))) {
        testButton->setMenu(m_pmStart);
        testButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    ts1Layout->addWidget(m_tlb1);
    m_children = new ChildrenList(m_dmod, m_pmStart, ts1);
    connect(m_children, &ChildrenList::doubleClicked, this, &TmainForm::lvDblClick);
    connect(m_children, &ChildrenList::replayRequested, this, [this](int slot) {
        // An empty hook does nothing, and any exception the hook throws becomes a message.
        runGuarded([this, slot] {
            if (m_hooks.replay)
                m_hooks.replay(slot);
        });
    });
    // Updates the action states at once when the selection changes, instead of waiting for the
    // next timer tick.
    connect(m_children->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TmainForm::appEventsIdle);
    ts1Layout->addWidget(m_children, 1);

    // A child of the list, so it overlays the list; showStartupProgress positions it.
    m_pnlConvert = new QFrame(m_children);
    m_pnlConvert->setObjectName(QStringLiteral("pnlConvert"));
    static_cast<QFrame *>(m_pnlConvert)->setFrameShape(QFrame::Panel);
    m_pnlConvert->setAutoFillBackground(true);
    m_pnlConvert->setFixedSize(303, 80);
    auto *convertLayout = new QHBoxLayout(m_pnlConvert);
    auto *hourglass = new QLabel(m_pnlConvert);
    hourglass->setPixmap(AdminPictures::hourglass());
    convertLayout->addWidget(hourglass);
    auto *convertText =
        new QLabel(QStringLiteral("Die Datenbank wird einmalig angepasst, bitte Geduld."), m_pnlConvert);
    convertText->setWordWrap(true);
    convertLayout->addWidget(convertText, 1);
    m_pnlConvert->hide();
    m_pgc1->addWidget(ts1);

    m_ts2 = new ExchangePage(m_pgc1);
    m_pgc1->addWidget(m_ts2);
    m_ts3 = new AdminPage(m_pgc1);
    m_pgc1->addWidget(m_ts3);
    connect(m_ts3->btnUpdate, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            if (m_hooks.updateWizard)
                m_hooks.updateWizard();
        });
    });
    m_ts4 = new InfoPage(m_pgc1);
    m_pgc1->addWidget(m_ts4);
    connect(m_ts4->btnProto, &QPushButton::clicked, this, &TmainForm::btnProtoClick);

    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("stat1"));
    statusBar()->setSizeGripEnabled(false);
}

void TmainForm::runGuarded(const std::function<void()> &work)
{
    // Our own errors say in German what could not be done and with which file; anything else gets a
    // German sentence before the library's text.
    try {
        // Nothing escapes from here: every exception ends as a shown error, and the call returns
        // normally.
        work();
    } catch (const AppException &e) {
        ShowError(e.message());
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("Die Aktion konnte wegen eines unerwarteten Fehlers nicht ausgeführt werden: ") +
                  QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Die Aktion konnte wegen eines unbekannten Fehlers nicht ausgeführt werden."));
    }
}

void TmainForm::showStartupProgress(bool visible)
{
    if (visible) {
        const QSize area = m_children->size();
        // Centres the panel over the list; with a 600 x 400 list the panel's corner goes to (148,
        // 160).
        m_pnlConvert->move((area.width() - m_pnlConvert->width()) / 2, (area.height() - m_pnlConvert->height()) / 2);
        m_pnlConvert->raise();
        m_pnlConvert->show();
        // Each override cursor pushed here is popped by a later call with false, so the calls have
        // to come in pairs.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        m_pnlConvert->hide();
        QApplication::restoreOverrideCursor();
    }
}

void TmainForm::appEventsIdle()
{
    const RunContext &c = ctx();
    // While a test runs, the action states and the title are left unchanged.
    if (c.testRunning)
        return;
    const bool child = !c.curStudentId.isEmpty();
    // These three actions need a current child id, whereas delete depends on the list's selection
    // count.
    for (const char *name : {"actEdit", "actRunTest", "actReport"})
        action(QLatin1String(name))->setEnabled(child);
    action(QStringLiteral("actDelete"))->setEnabled(m_children->selectedCount() > 0);
    const qsizetype dot = c.progVersion.indexOf(QLatin1Char('.'));
    // Only the part before the first dot is used: "4.2.1" gives "Ruvo-Zunderfeld 4", and a version
    // without a dot is used whole.
    const QString title = QStringLiteral("Ruvo-Zunderfeld ") + (dot < 0 ? c.progVersion : c.progVersion.left(dot));
    // The title is set only when it changes, because this runs every 100 ms.
    if (windowTitle() != title)
        setWindowTitle(title);
}

bool TmainForm::CheckStudentExists(const QString &id)
{
    bool exists = false;
    bool renumbered = false;
    try {
        exists = StudentList::exists(m_dmod, id);
        // A restore at another station gives the children it takes over new ids: the child is still there.
        renumbered = !exists && StudentList::hasChildWithGuid(m_dmod, m_children->guidOf(id));
    } catch (...) {
        // The connection is also closed on the failing path, before the exception goes on to the
        // caller.
        m_dmod.DB.disconnect();
        throw;
    }
    m_dmod.DB.disconnect();
    // The result stays false for a renumbered child; only the message shown differs.
    if (renumbered)
        ChildAccess::showListOutOfDate();
    else if (!exists)
        ShowInfo(QStringLiteral("Der gewünschte Datensatz wurde zwischenzeitlich an einer anderen Station gelöscht!"));
    return exists;
}

void TmainForm::actListExecute()
{
    // Any exception from the page switch or the focus change is swallowed.
    try {
        m_pgc1->setCurrentIndex(0);
        m_children->view()->setFocus();
    } catch (...) {
    }
}

void TmainForm::actIMpExpExecute()
{
    m_pgc1->setCurrentIndex(1);
}

void TmainForm::actSettingsExecute()
{
    m_pgc1->setCurrentIndex(2);
}

void TmainForm::actInfoExecute()
{
    m_pgc1->setCurrentIndex(3);
}

void TmainForm::Obar1ButtonClick()
{
    // Every outlook-bar click saves the options of the admin page.
    options()->SaveOptions();
}

void TmainForm::actRefreshExecute()
{
    runGuarded([this] { m_children->reload(); });
}

void TmainForm::lvDblClick()
{
    QAction *edit = action(QStringLiteral("actEdit"));
    // A double-click follows the same rule as the toolbar's edit button: it acts only while that
    // action is enabled and visible.
    if (edit->isEnabled() && edit->isVisible())
        edit->trigger();
}

void TmainForm::btnProtoClick()
{
    runGuarded([this] {
        // A new dialog is built on the stack for each click, and errors raised while its
        // constructor loads the log become messages through runGuarded.
        Tlogview dialog(this);
        dialog.exec();
    });
}

void TmainForm::closeEvent(QCloseEvent *event)
{
    // The start-up lets the message loop run; the window cannot be closed until it has finished.
    if (m_starting) {
        event->ignore();
        return;
    }
    // The close sequence runs only after a completed start-up. m_started is then cleared, so a
    // later close event does not repeat it.
    if (m_started)
        FormClose();
    m_started = false;
    // Stopping the timer ends the periodic calls of appEventsIdle.
    m_idle->stop();
    event->accept();
}

void TmainForm::FormClose()
{
    // The end of a session is logged whether or not the last action left the database connected.
    try {
        m_dmod.DB.connect();
    } catch (...) {
    }
    // The end of the session is logged even when the connect above failed.
    m_dmod.WriteLog(QStringLiteral("Ende"));
    options()->SaveOptions();
    // The run's temp folder is removed last, after the options have been saved.
    PrivateTempDir::removeRecursively(ctx().tempDir);
}
