/*
 * Wires the buttons of the import and export page to backup, restore, look-up list, master data
 * and results export work. Without given dialogs it uses Qt file dialogs on the main window. The
 * backup actions get the page's progress widgets and a callback that reloads the children list.
 * The list and master data exchanges are built anew on each click and share the one file dialog
 * object.
 */
#include "ExchangeWiring.h"

#include "ChildrenList.h"
#include "ExchangePage.h"
#include "QtExchangeFileDialog.h"
#include "TmainForm.h"
#include "admin/LookupListExchange.h"
#include "admin/MasterDataExchange.h"
#include "admin/ResultsExport.h"
#include "admin/WorkProgress.h"
#include "foundation/ui/ExceptionHandler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

namespace {

// Lets the window repaint during the look-up list import, but no click: one could otherwise start
// other work in the middle of the import's transaction.
class RepaintOnly final : public WorkProgress
{
public:
    void setMaximum(int) override { repaint(); }
    void step() override { repaint(); }

private:
    // The held-back user input is not dropped: it is delivered by the next processEvents call made
    // without the flag.
    static void repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
};

} // namespace

ExchangeWiring::ExchangeWiring(Tdmod &dmod, TmainForm &mainForm, std::unique_ptr<ExchangeFileDialog> dialogs,
                               std::unique_ptr<BackupPrompts> backupPrompts)
    : QObject(&mainForm), m_dmod(dmod), m_mainForm(mainForm),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<QtExchangeFileDialog>(&mainForm)),
      m_backup(
          dmod,
          ExchangeWidgets{&mainForm, mainForm.ts2()->pnlProgress, mainForm.ts2()->pb, [this] { reloadChildren(); }},
          std::move(backupPrompts))
{
    ExchangePage *page = mainForm.ts2();
    // Cleared first so the names are not added twice; index 0 selects the first list, and the
    // index is passed to the exchange as it stands.
    page->cbbLists->clear();
    page->cbbLists->addItems(LookupListNames());
    page->cbbLists->setCurrentIndex(0);

    // Every handler reports its own errors and throws nothing.
    connect(page->btnBackup, &QPushButton::clicked, this, [this] { m_backup.SpeedButton3Click(); });
    connect(page->btnRestore, &QPushButton::clicked, this, [this] { m_backup.SpeedButton4Click(); });
    connect(page->btnExportList, &QPushButton::clicked, this, [this, page] {
        LookupListExchange(m_dmod, *m_dialogs).btnTabExpExcelClick(page->cbbLists->currentIndex());
    });
    connect(page->btnImportList, &QPushButton::clicked, this, [this, page] {
        // Lives only for this click; the exchange gets it by address and must not keep it.
        RepaintOnly progress;
        LookupListExchange(m_dmod, *m_dialogs, &progress).btnTabImpExcelClick(page->cbbLists->currentIndex());
    });
    connect(page->btnExportTemplate, &QPushButton::clicked, this,
            [this] { MasterDataExchange(m_dmod, *m_dialogs, [this] { reloadChildren(); }).btnExpStammVorlageClick(); });
    connect(page->btnImportMaster, &QPushButton::clicked, this,
            [this] { MasterDataExchange(m_dmod, *m_dialogs, [this] { reloadChildren(); }).btnImportStammClick(); });
    connect(page->btnResultExport, &QPushButton::clicked, this, [this, page] {
        try {
            // The only handler caught here: the results export can raise, and the exception dialog
            // shows the error.
            ResultsExport(m_dmod, *m_dialogs).btnErgExpExcelClick(page->chkanonym->isChecked());
        } catch (...) {
            AppExceptionHandler(std::current_exception());
        }
    });
}

ExchangeWiring::~ExchangeWiring() = default;

void ExchangeWiring::reloadChildren()
{
    try {
        // Reloads in the current sort column and direction; a database error can arise here.
        m_mainForm.lv()->reload();
    } catch (...) {
        // The list keeps what it showed; the next refresh tries again.
    }
}
