/*
 * Runs the update wizard as a dialog of five stacked pages, with a header, a step label and one
 * row of buttons. The pages lead from backup confirmation through choice of source, the offer
 * list, fetching and installing, to the restart. nextClick runs the current page's handler and
 * moves on only when that handler returns true; pg3's approval opens pg4 and runs the whole fetch
 * and install loop synchronously. searchUpdates fills m_updBase, m_memtab and m_folderSource, and
 * the later fetch reads them, so a radio change after the search does not change where packages
 * come from. busyScope raises m_busy for the search and the installation, which disables the
 * buttons and blocks done(); the HTTP client's progress callbacks drive the bar through m_workMax.
 */
#include "TAdminUpdateWizard.h"

#include "TadminUpdateProxy.h"
#include "foundation/FileUtils.h"
#include "foundation/Messages.h"
#include "foundation/PickedFile.h"
#include "foundation/ProcessExit.h"
#include "foundation/RunContext.h"
#include "foundation/StrUtils.h"
#include "foundation/TLocSettings.h"
#include "foundation/ui/ProgressBarAdapter.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "update/ComponentVersions.h"
#include "update/Launcher.h"
#include "update/ProxySettings.h"
#include "update/UpdateError.h"
#include "update/UpdatePackage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace {

// Texts for one page's header and route map. showPage uses the page number as the index both here
// and in the stacked widget, so rows must keep the order in which createPages adds the pages.
struct PageTexts
{
    const char16_t *caption;
    const char16_t *title;
    const char16_t *subtitle;
};

// One row per Page value, in enum order; PageCount sizes the array.
const PageTexts kPages[TAdminUpdateWizard::PageCount] = {
    {u"Willkommen", u"Willkommen beim Aktualisierungs Assistenten.",
     u"Halten Sie Ihre Zunderfeld-Installation immer auf dem aktuellen Stand!"},
    {u"Wahl der Quelle", u"Auswahl der Aktualisierungsquelle",
     u"Wählen Sie aus, von wo die Aktualisierungen geladen werden sollen.\nZunächst werden nur die verfügbaren "
     u"Updates gesucht."},
    {u"Aktualisierungen", u"Liste der verfügbaren Aktualisierungen",
     u"Folgende Aktualisierungen stehen zur Verfügung. Es werden immer alle anstehenden Aktualisierungen "
     u"eingespielt. Teilaktualisierungen sind nicht möglich."},
    {u"Aktualisierung ...", u"Aktualisierung läuft ...", u"Die Aktualisierungen werden geladen und installiert ..."},
    {u"Beenden", u"Beenden des Assistenten ", u"Der Assistent hat seine Arbeiten beendet."},
};

// The hourglass while it lives.
class WaitCursor
{
public:
    // Qt stacks override cursors, so each construction is paired with exactly one restore; copying
    // is deleted so that no copy restores a second time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Plain text format keeps a '<' or '&' in the text from being read as markup; word wrap lets long
// texts fit the fixed-size dialog.
QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A radio button whose long text wraps: the text is a label beside it that selects it when clicked.
QRadioButton *wrappedRadio(const QString &text, QGridLayout *grid, int row, QObject *filter, QWidget *parent)
{
    // The radio has no text of its own. The label's buddy is the radio and the label's presses go
    // to filter, whose eventFilter looks up the buddy to check it.
    auto *radio = new QRadioButton(parent);
    QLabel *label = wrappedLabel(text, parent);
    label->setBuddy(radio);
    label->installEventFilter(filter);
    grid->addWidget(radio, row, 0, Qt::AlignTop);
    grid->addWidget(label, row, 1);
    return radio;
}

// WriteOnly truncates an existing file. A failed open or a short write throws FileError, and the
// QFile closes when it leaves scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw FileError(QStringLiteral("Kann ") + path + QStringLiteral(" nicht schreiben."));
}

} // namespace

TAdminUpdateWizard::TAdminUpdateWizard(const QString &serverAddress, QWidget *parent)
    : DrawnFrameDialog(parent), m_serverAddress(serverAddress.isEmpty() ? UpdateServerAddress() : serverAddress)
{
    setWindowTitle(QStringLiteral("Aktualisierungs-Assistent"));
    while (m_serverAddress.endsWith(QLatin1Char('/')))
        m_serverAddress.chop(1);
    // The callbacks capture this; m_http is a member, so it cannot outlive the wizard it calls
    // back.
    m_http.onWorkBegin = [this](qint64 size) { IdHTTP1WorkBegin(size); };
    m_http.onWork = [this](qint64 bytes) { IdHTTP1Work(bytes); };
    // Order matters: FormCreate writes into edPath, which createPages creates, and showPage needs
    // the pages, labels and buttons.
    createPages();
    FormCreate();
    showPage(pg1);
}

TAdminUpdateWizard::~TAdminUpdateWizard() = default;

void TAdminUpdateWizard::Execute(QWidget *mainWindow)
{
    // The wizard has no parent; when a main window is given, it is only centred on it.
    TAdminUpdateWizard wizard;
    if (mainWindow) {
        wizard.adjustSize();
        wizard.move(mainWindow->frameGeometry().center() - wizard.rect().center());
    }
    wizard.exec();
}

QString TAdminUpdateWizard::UpdateServerAddress()
{
    // The setting update/server overrides the built-in default address when present.
    const std::unique_ptr<QSettings> settings = OpenUserSettings();
    return settings->value(QStringLiteral("update/server"), QStringLiteral("https://update.ruvowelt.invalid"))
        .toString();
}

void TAdminUpdateWizard::createPages()
{
    auto *header = new QFrame(this);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    m_title = new QLabel(header);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_subtitle = wrappedLabel(QString(), header);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(m_title);
    headerLayout->addWidget(m_subtitle);

    // The route map: where the operator stands, without links to other pages.
    auto *routeMap = new QFrame(this);
    routeMap->setFrameShape(QFrame::StyledPanel);
    // The route map keeps a fixed width so that the page area takes all remaining width.
    routeMap->setFixedWidth(140);
    m_routeMap = new QLabel(routeMap);
    m_pageCaption = wrappedLabel(QString(), routeMap);
    m_pageCaption->setFont(bold);
    auto *routeLayout = new QVBoxLayout(routeMap);
    routeLayout->addWidget(m_routeMap);
    routeLayout->addWidget(m_pageCaption);
    routeLayout->addStretch(1);

    m_pages = new QStackedWidget(this);

    auto *page1 = new QWidget(m_pages);
    auto *layout1 = new QVBoxLayout(page1);
    layout1->addWidget(wrappedLabel(
        QStringLiteral("Dieser Assistent ermöglicht das Aktualisieren Ihrer Zunderfeld Installation im laufenden "
                       "Betrieb.\n\nBei bestehender Internet-Verbindung können Sie sich direkt mit dem RUVO "
                       "Aktualisierungs-Server verbinden und dort alle passenden Aktualisierungen laden. Alternativ "
                       "können Sie Aktualisierungen von einem Datenträger einspielen.\n\nVor jedem Update muss zur "
                       "Sicherheit eine aktuelle und verlässliche Datensicherung erstellt werden, um im Falle eines "
                       "technischen Problems darauf zurückgreifen zu können. "),
        page1));
    // pg1NextButtonClick lets the operator leave the first page only when this box is checked.
    cb1 = new QCheckBox(QStringLiteral("Eine aktuelle und verlässliche Datensicherung wurde angefertigt"), page1);
    layout1->addWidget(cb1);
    layout1->addStretch(1);
    m_pages->addWidget(page1);

    auto *page2 = new QWidget(m_pages);
    auto *grid = new QGridLayout(page2);
    rbInet = wrappedRadio(
        QStringLiteral("Suchen nach Aktualisierungen auf dem RUVO Aktualisierungs Server. Eine bestehende "
                       "Internetverbindung ist Voraussetzung für diese Funktion. Wenn Sie nicht direkt mit dem "
                       "Internet verbunden sind (z.B. Schulnetz) müssen Sie evt. einmalig ein Proxy angeben."),
        grid, 0, this, page2);
    rbDisk = wrappedRadio(QStringLiteral("Laden der Aktualisierungen von der aktuellen Zunderfeld-CD oder aus "
                                         "einem heruntergeladenen Aktualisierungspaket"),
                          grid, 1, this, page2);
    // The online source is preselected; pressing the path field, the browse button or a folder
    // label switches to the folder source.
    rbInet->setChecked(true);
    grid->addWidget(new QLabel(QStringLiteral("Pfad zur Aktualisierungsquelle"), page2), 2, 1);
    edPath = new QLineEdit(page2);
    // Filtered so that pressing into the path field selects the folder source (see eventFilter).
    edPath->installEventFilter(this);
    auto *browse = new QToolButton(page2);
    browse->setText(QStringLiteral("..."));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(browse);
    grid->addLayout(pathRow, 3, 1);
    btnProxy = new QPushButton(QStringLiteral("Proxy"), page2);
    grid->addWidget(btnProxy, 4, 1, Qt::AlignLeft);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    m_pages->addWidget(page2);

    auto *page3 = new QWidget(m_pages);
    auto *layout3 = new QVBoxLayout(page3);
    html = new QTextBrowser(page3);
    // Links in the offer HTML do not navigate the browser away from the list.
    html->setOpenLinks(false);
    html->document()->setDefaultFont(QFont(QStringLiteral("Arial")));
    layout3->addWidget(html);
    m_pages->addWidget(page3);

    auto *page4 = new QWidget(m_pages);
    auto *layout4 = new QVBoxLayout(page4);
    Label5 = new QLabel(page4);
    pb = new QProgressBar(page4);
    layout4->addWidget(Label5);
    layout4->addWidget(pb);
    layout4->addStretch(1);
    m_pages->addWidget(page4);

    auto *pageFinish = new QWidget(m_pages);
    auto *layoutFinish = new QVBoxLayout(pageFinish);
    layoutFinish->addWidget(wrappedLabel(
        QStringLiteral(
            "Die Aktualisierung wurde vorgenommen.\n\nDamit die Änderungen wirksam werden, wird der Zunderfeld nun "
            "an diesem Arbeitsplatz neu gestartet. \n\n\nWichtiger Hinweis für Netzwerkinstallationen:\n\nAn "
            "anderen Arbeitsplätzen im Netzwerk wird die Aktualisierung erst beim nächsten Neustart des Zunderfelds "
            "wirksam, dieser sollte baldmöglichst veranlasst werden, in dem der Zunderfeld beendet und wieder "
            "aufgerufen wird."),
        pageFinish));
    layoutFinish->addStretch(1);
    m_pages->addWidget(pageFinish);

    btnBack = new QPushButton(QStringLiteral("< &Zurück"), this);
    btnNext = new QPushButton(QStringLiteral("&Weiter >"), this);
    btnFinish = new QPushButton(QStringLiteral("&Beenden"), this);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    // There is no help to show: the button stands where the operator knows it, without effect.
    btnHelp = new QPushButton(QStringLiteral("&Hilfe"), this);
    // Enter goes to the page's Next or Finish (made the default button by showPage), never to a
    // button that merely has the focus or comes first, such as "Proxy".
    for (QPushButton *button : {btnBack, btnNext, btnFinish, btnCancel, btnHelp, btnProxy})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnFinish);
    buttons->addWidget(btnCancel);

    auto *body = new QHBoxLayout;
    body->addWidget(routeMap);
    body->addWidget(m_pages, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    // The dialog's ClientMargins are added to the layout's margins and to the fixed 640×460 client
    // size, so the content stays inside the drawn frame.
    layout->setContentsMargins(layout->contentsMargins() + ClientMargins);
    setFixedSize(QSize(640, 460).grownBy(ClientMargins));

    connect(btnBack, &QPushButton::clicked, this, &TAdminUpdateWizard::backClick);
    connect(btnNext, &QPushButton::clicked, this, &TAdminUpdateWizard::nextClick);
    connect(btnFinish, &QPushButton::clicked, this, &TAdminUpdateWizard::pgFinishFinishButtonClick);
    // Cancel goes through reject and done, so it is refused while busy and stores the path
    // otherwise.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnProxy, &QPushButton::clicked, this, &TAdminUpdateWizard::btnProxyClick);
    // Browsing selects the folder source first. The dialog starts at the current path, and a
    // cancelled dialog (empty result) leaves the field unchanged.
    connect(browse, &QToolButton::clicked, this, [this] {
        edPathClick();
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), edPath->text());
        if (!folder.isEmpty())
            edPath->setText(QDir::toNativeSeparators(folder));
    });
}

bool TAdminUpdateWizard::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses are handled; the event is not consumed here, so the base class still decides
    // and the line edit still gets focus.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == edPath) {
            edPathClick();
        } else if (auto *label = qobject_cast<QLabel *>(watched)) {
            if (auto *radio = qobject_cast<QRadioButton *>(label->buddy()))
                radio->setChecked(true);
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TAdminUpdateWizard::currentPage() const
{
    return m_pages->currentIndex();
}

void TAdminUpdateWizard::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    const PageTexts &texts = kPages[page];
    m_title->setText(QString::fromUtf16(texts.title));
    m_subtitle->setText(QString::fromUtf16(texts.subtitle));
    m_pageCaption->setText(QString::fromUtf16(texts.caption));
    // E.g. page pg3 (index 2) shows "Schritt 3 von 5".
    m_routeMap->setText(QStringLiteral("Schritt %1 von %2").arg(page + 1).arg(int(PageCount)));
    updateButtons();
}

// Back and Help appear only on pg2 and pg3; Next and Cancel appear on pg1 to pg3; Finish appears
// only on pgFinish, so pg4 shows none of them. While busy every listed button is disabled, and on
// pg3 Next also needs a non-empty offer (m_pg3NextEnabled). Help is never enabled.
void TAdminUpdateWizard::updateButtons()
{
    const int page = currentPage();
    btnBack->setVisible(page == pg2 || page == pg3);
    btnNext->setVisible(page <= pg3);
    btnCancel->setVisible(page <= pg3);
    btnFinish->setVisible(page == pgFinish);
    btnHelp->setVisible(page == pg2 || page == pg3);
    btnHelp->setEnabled(false);
    btnNext->setDefault(page <= pg3);
    btnFinish->setDefault(page == pgFinish);
    for (QPushButton *button : {btnBack, btnNext, btnFinish, btnCancel, btnProxy})
        button->setEnabled(!m_busy && (button != btnNext || page != pg3 || m_pg3NextEnabled));
}

void TAdminUpdateWizard::nextClick()
{
    // The buttons are disabled while busy; this check also covers direct calls.
    if (m_busy)
        return;
    switch (currentPage()) {
    case pg1:
        if (pg1NextButtonClick())
            showPage(pg2);
        break;
    case pg2:
        if (pg2NextButtonClick())
            showPage(pg3);
        break;
    case pg3:
        if (pg3NextButtonClick()) {
            // The progress page is shown before pg4Page starts, so it is visible during the
            // synchronous loop.
            showPage(pg4);
            pg4Page();
        }
        break;
    default:
        break;
    }
}

void TAdminUpdateWizard::backClick()
{
    // Back goes from pg3 to pg2 and from pg2 to pg1; it does nothing elsewhere or while busy.
    if (!m_busy && (currentPage() == pg2 || currentPage() == pg3))
        showPage(currentPage() - 1);
}

// The guard's destructor clears m_busy and refreshes the buttons, also when an exception leaves
// the scope. Callers must hold it in a named variable, because a discarded temporary would end the
// busy state at once.
QScopeGuard<std::function<void()>> TAdminUpdateWizard::busyScope()
{
    m_busy = true;
    updateButtons();
    return QScopeGuard<std::function<void()>>([this] {
        m_busy = false;
        updateButtons();
    });
}

TLocSettings &TAdminUpdateWizard::locSettings() const
{
    // Throws rather than returning a null reference; the callers catch it and show its text.
    if (!ctx().locSettings)
        throw UpdateError(QStringLiteral("Keine Benutzereinstellungen geladen."));
    return *ctx().locSettings;
}

void TAdminUpdateWizard::FormCreate()
{
    // Without loaded settings the path field stays empty.
    if (ctx().locSettings)
        edPath->setText(ctx().locSettings->updDir);
    // The proxy the operator stored once is used by every later wizard too.
    ApplyProxySettings();
}

void TAdminUpdateWizard::FormCloseQuery()
{
    // Only the in-memory settings change here; pg2NextButtonClick is what calls SaveSettings.
    if (ctx().locSettings)
        ctx().locSettings->updDir = edPath->text();
}

void TAdminUpdateWizard::done(int result)
{
    // No closing while a search or an installation is under way.
    if (m_busy)
        return;
    FormCloseQuery();
    QDialog::done(result);
}

void TAdminUpdateWizard::edPathClick()
{
    rbDisk->setChecked(true);
}

bool TAdminUpdateWizard::pg1NextButtonClick()
{
    if (cb1->isChecked())
        return true;
    ShowInfo(QStringLiteral("Sie müssen bestätigen, dass eine verlässliche und aktuelle Datensicherung \r\ndes "
                            "gesamten Ruvo-Zunderfeld-Systems vorliegt, um fortfahren zu können."));
    return false;
}

bool TAdminUpdateWizard::pg2NextButtonClick()
{
    // Read before the busy guard; searchUpdates later stores it as m_folderSource.
    const bool folderSource = rbDisk->isChecked();
    // The guard outlives the try block, so the error box below is shown while the wizard is still
    // busy, with its buttons disabled. The WaitCursor, by contrast, ends when the try block is
    // left, before the box appears.
    const auto idle = busyScope();
    try {
        TLocSettings &settings = locSettings();
        settings.updDir = edPath->text();
        SaveSettings(settings);
        const WaitCursor wait;
        searchUpdates(folderSource);
    } catch (const std::exception &e) {
        // Drops whatever connection a failed request left open.
        m_http.disconnectFromHost();
        // Online, what the connection or the server did wrong follows, so that it can be mended.
        ShowError(folderSource
                      ? QStringLiteral("Fehler beim Lesen der Aktualisierungsinformationen. Wahrscheinlich enthält der "
                                       "angegebene Ordner keine gültigen Aktualisierungen.\r\n\nBitte geben Sie eine "
                                       "gültige Aktualisierungsquelle an und versuchen Sie es noch einmal.")
                      : QStringLiteral("Die Aktualisierungen können im Moment nicht online abgerufen werden. "
                                       "Möglicherweise besteht keine Internet-Verbindung oder es muss ein Proxy "
                                       "angegeben werden.\r\n\n") +
                            QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TAdminUpdateWizard::searchUpdates(bool folderSource)
{
    const QString tempDir = ctx().tempDir;
    if (tempDir.isEmpty())
        throw UpdateError(QStringLiteral("Kein temporärer Ordner."));
    const QString listFile = tempDir + QStringLiteral("upd.ini");
    // The folder's list is copied to the same temp file the online list is written to, so
    // ReadUpdateOffer always reads one place. The copy is capped at the client's kTextLimit.
    if (folderSource) {
        m_updBase = AddBackslash(edPath->text());
        if (!QFileInfo(m_updBase + QStringLiteral("upd.ini")).isFile())
            throw UpdateError(m_updBase + QStringLiteral("upd.ini nicht vorhanden!"));
        // As large as the server's list may be.
        writeFile(listFile, PickedFile(m_updBase + QStringLiteral("upd.ini")).readAll(UpdateHttpClient::kTextLimit));
    } else {
        const QString request = m_serverAddress + QStringLiteral("/portal/ozmupd.php?action=");
        // The "pt" reply is the base that package names are appended to for downloads; it is
        // decoded leniently from CP1252.
        m_updBase = Cp1252::decodeLenient(m_http.get(QUrl(request + QStringLiteral("pt"))));
        writeFile(listFile, m_http.get(QUrl(request + QStringLiteral("lea"))));
    }
    m_memtab.clear();
    m_memtab = ReadUpdateOffer(IniFile(listFile));
    // Set only after the list was read, so a failed search keeps the earlier source flag.
    m_folderSource = folderSource;
    // An empty offer keeps pg3's Next disabled through updateButtons.
    m_pg3NextEnabled = !m_memtab.isEmpty();
    html->setHtml(OfferHtml(m_memtab, folderSource));
    m_http.disconnectFromHost();
}

bool TAdminUpdateWizard::pg3NextButtonClick()
{
    return AskYesNo(QStringLiteral(
        "Wenn Sie jetzt mit OK bestätigen, werden die Aktualisierungen installiert.\r\n\nBei Installationen während "
        "des laufenden Betriebs kann es unter Umständen für kurze Zeit zur Verlängerung von Antwortzeiten "
        "kommen.\r\n\nWollen Sie fortfahren?"));
}

void TAdminUpdateWizard::pg4Page()
{
    const auto idle = busyScope();
    std::optional<WaitCursor> wait;
    // Packages are fetched and installed in offer order. The first failure stops the loop and
    // returns to pg3, and the message says that packages installed before it stay active. With an
    // empty offer the loop is skipped and the finish page follows.
    for (const UpdateOfferRow &row : std::as_const(m_memtab)) {
        // The hourglass is used only for downloads; a copy from a folder shows its progress on the
        // bar instead.
        if (!m_folderSource && !wait)
            wait.emplace();
        const QString localFile = ctx().tempDir + row.afile;
        QString failure;
        QString reason;
        // Separate try blocks keep load failures and install failures apart in the message; only a
        // load failure drops the connection.
        try {
            fetchPackage(row, localFile);
        } catch (const std::exception &e) {
            m_http.disconnectFromHost();
            failure = QStringLiteral("Fehler beim Laden der der Aktualisierung ");
            reason = QStringLiteral("\r\n\n") + QString::fromUtf8(e.what());
        }
        if (failure.isEmpty()) {
            try {
                installPackage(row, localFile);
            } catch (const std::exception &e) {
                failure = QStringLiteral("Fehler bei der Installation der Aktualisierung ");
                reason = QStringLiteral("\r\n\n") + QString::fromUtf8(e.what());
            }
        }
        if (!failure.isEmpty()) {
            // The cursor is restored before the error box so the operator gets a normal pointer.
            wait.reset();
            ShowError(failure + row.aname +
                      QStringLiteral(". Bis zum Fehler eingespielte Aktualisierungen sind aktiviert. Die "
                                     "Aktualisierung sollte wiederholt werden.") +
                      reason);
            showPage(pg3);
            return;
        }
    }
    wait.reset();
    showPage(pgFinish);
}

void TAdminUpdateWizard::fetchPackage(const UpdateOfferRow &row, const QString &localFile)
{
    // afile is appended to the temp folder and to m_updBase, so only a plain file name is
    // accepted, and an empty temp folder is refused as well.
    if (!IsPlainFileName(row.afile) || ctx().tempDir.isEmpty())
        throw UpdateError(QStringLiteral("Ungültiger Paketname: ") + row.afile);
    if (m_folderSource) {
        Label5->setText(QStringLiteral("Einlesen der ") + row.aname + QStringLiteral(" Aktualisierung ..."));
        ProgressBarAdapter bar(pb);
        // The adapter lets the copy report its progress on pb.
        PickedFile(m_updBase + row.afile).copyTo(localFile, &bar);
        return;
    }
    Label5->setText(QStringLiteral("Download der ") + row.aname + QStringLiteral(" Aktualisierung ..."));
    pb->setRange(0, 100);
    pb->setValue(0);
    // Zero keeps Work events that arrive before WorkBegin from moving the bar (see IdHTTP1Work).
    m_workMax = 0;
    m_http.download(QUrl(m_updBase + row.afile), localFile);
    m_http.disconnectFromHost();
}

void TAdminUpdateWizard::installPackage(const UpdateOfferRow &row, const QString &localFile)
{
    Label5->setText(row.aname + QStringLiteral(" Updatepaket entpacken und prüfen ..."));
    // Lets the label repaint before the install blocks the event loop.
    QCoreApplication::processEvents();
    // The installer's error text follows the wizard's message: a package it refuses would be refused
    // again, however often the installation is repeated. It names the package as the operator chose it
    // (the source folder's file, the server's address of it), not the wizard's copy in the temp folder.
    const auto asChosen = [&](QString reason) { return reason.replace(localFile, m_updBase + row.afile); };
    QString err;
    try {
        err = InstallUpdatePackage(localFile, ctx().progDir);
    } catch (const AppException &e) {
        // AppException is rethrown as UpdateError with the path replaced; other exceptions reach
        // pg4Page's catch unchanged.
        throw UpdateError(asChosen(e.message()));
    }
    if (!err.isEmpty())
        throw UpdateError(asChosen(err));
    // The temp copy is removed and the version registered only after a successful install; after a
    // failure the copy stays in the temp folder.
    QFile::remove(localFile);
    RegisterComponentVersion(row.acomp, row.aver);
}

void TAdminUpdateWizard::IdHTTP1WorkBegin(qint64 size)
{
    // The announced size; 0 or less leaves the bar untouched in IdHTTP1Work.
    m_workMax = size;
}

void TAdminUpdateWizard::IdHTTP1Work(qint64 bytes)
{
    // Percent of the announced size, capped at 100, e.g. 750 of 3000 bytes gives 25. The product
    // is taken in qint64, so large sizes do not overflow.
    if (m_workMax > 0)
        pb->setValue(int(std::min<qint64>(bytes * 100 / m_workMax, 100)));
}

void TAdminUpdateWizard::btnProxyClick()
{
    // The proxy belongs to the online source, so opening the dialog selects that source.
    rbInet->setChecked(true);
    try {
        // The dialog edits the settings in place; only an accepted dialog is applied to the HTTP
        // client. Missing settings are thrown and shown as an error.
        TadminUpdateProxy dialog(locSettings(), this);
        if (dialog.exec() == QDialog::Accepted)
            ApplyProxySettings();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TAdminUpdateWizard::ApplyProxySettings()
{
    // Without loaded settings the client keeps its current proxy.
    if (ctx().locSettings)
        m_http.setProxy(ProxyFromSettings(*ctx().locSettings));
}

void TAdminUpdateWizard::pgFinishFinishButtonClick()
{
    const QString progDir = ctx().progDir;
    // The installed versions are put in place here already, so that what keeps the new version from
    // starting is reported while the operator still sees the wizard; the launcher does it again.
    QString failure = PrepareSpawnedProgram(progDir);
    if (failure.isEmpty() && !StartLauncher(progDir, QCoreApplication::applicationPid()))
        failure = progDir + LauncherFileName() + QStringLiteral(" kann nicht gestartet werden!");
    if (!failure.isEmpty()) {
        ShowError(
            QStringLiteral("Der Zunderfeld kann nicht neu gestartet werden:\r\n") + failure +
            QStringLiteral("\r\n\nDie Aktualisierung ist installiert. Bitte beheben Sie den Fehler und starten Sie "
                           "den Zunderfeld danach von Hand."));
    }
    // The main window's close sequence does not run; the finalization releases the lock, closes the
    // connections and removes the temp folder.
    ProcessExit::finishNow(1);
}
