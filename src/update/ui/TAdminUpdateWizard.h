#pragma once

#include "foundation/ui/DrawnFrameDialog.h"
#include "update/UpdateHttpClient.h"
#include "update/UpdateOffer.h"

#include <QScopeGuard>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextBrowser;
class TLocSettings;

// The update wizard: confirms that a backup exists, searches the update server or a folder for
// components newer than the installed ones, fetches, checks and installs each of them, records the
// new versions and restarts the program through the launcher. Works on ctx().progDir, ctx().tempDir
// and ctx().locSettings. Its border and caption are its own, without border icons.
class TAdminUpdateWizard final : public DrawnFrameDialog
{
    Q_OBJECT

public:
    enum Page
    {
        pg1,
        pg2,
        pg3,
        pg4,
        pgFinish,
        PageCount
    };

    // serverAddress: scheme, host and port of the update server; empty: UpdateServerAddress().
    explicit TAdminUpdateWizard(const QString &serverAddress = QString(), QWidget *parent = nullptr);
    ~TAdminUpdateWizard() override;

    // The main window's button "Aktualisierung": the wizard without owner, modal, centred on mainWindow.
    static void Execute(QWidget *mainWindow);
    // The update server: the per-user setting update/server, by default the built-in address.
    static QString UpdateServerAddress();

    int currentPage() const;
    // The wizard's buttons "&Weiter >" and "< &Zurück".
    void nextClick();
    void backClick();

    // Page handlers; the Next handlers return false to stay on their page.
    bool pg1NextButtonClick();
    bool pg2NextButtonClick();
    bool pg3NextButtonClick();
    void pg4Page();
    // Starts the launcher and ends the program with exit code 1; what keeps the new version from
    // starting is shown first.
    void pgFinishFinishButtonClick();
    void edPathClick();
    void btnProxyClick();

    const QList<UpdateOfferRow> &memtab() const { return m_memtab; }
    QString updBase() const { return m_updBase; }
    UpdateHttpClient &IdHTTP1() { return m_http; }

    QCheckBox *cb1 = nullptr;
    QRadioButton *rbInet = nullptr;
    QRadioButton *rbDisk = nullptr;
    QLineEdit *edPath = nullptr;
    QPushButton *btnProxy = nullptr;
    QTextBrowser *html = nullptr;
    QLabel *Label5 = nullptr;
    QProgressBar *pb = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnFinish = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createPages();
    void showPage(int page);
    void updateButtons();
    // Marks the wizard busy until the guard ends: no closing, no page buttons.
    QScopeGuard<std::function<void()>> busyScope();
    void FormCreate();
    void FormCloseQuery();
    void ApplyProxySettings();
    void searchUpdates(bool folderSource);
    void fetchPackage(const UpdateOfferRow &row, const QString &localFile);
    void installPackage(const UpdateOfferRow &row, const QString &localFile);
    void IdHTTP1WorkBegin(qint64 size);
    void IdHTTP1Work(qint64 bytes);
    TLocSettings &locSettings() const;

    QString m_serverAddress;
    UpdateHttpClient m_http;
    QList<UpdateOfferRow> m_memtab;
    QString m_updBase;
    qint64 m_workMax = 0;
    bool m_folderSource = false;
    bool m_pg3NextEnabled = false;
    bool m_busy = false;

    QStackedWidget *m_pages = nullptr;
    QLabel *m_routeMap = nullptr;
    QLabel *m_pageCaption = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};
