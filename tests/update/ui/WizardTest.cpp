/*
 * Tests of the update wizard on a station whose program folder holds program 020000 and media
 * 010000, run against a local HTTP server or a scratch folder. Component values describe the list
 * entries and packages; publish writes the same list and packages to both sources, so each test
 * picks one by how it calls search. search takes a wizard through the backup page to the source
 * page and starts the search. The station's message recorder collects every box and answers the
 * install question in advance through answerNext. The finish tests swap the process exit for a
 * throwing handler so that the test process survives it.
 */
#include "LocalHttpServer.h"
#include "UpdateFixtures.h"
#include "ZipWriter.h"
#include "foundation/PrivateTempDir.h"
#include "foundation/ProcessExit.h"
#include "foundation/RunContext.h"
#include "foundation/Secrets.h"
#include "foundation/Settings.h"
#include "foundation/Tdmod.h"
#include "platform/Cp1252.h"
#include "update/ComponentVersions.h"
#include "update/Launcher.h"
#include "update/ui/TAdminUpdateWizard.h"
#include "update/ui/TadminUpdateProxy.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using ::PrintTo;
using Page = TAdminUpdateWizard::Page;

// One entry of the update list and the package the fixture writes for it.
struct Component
{
    // The section name of the entry in upd.ini and the id the component is recorded under, e.g.
    // RZFPROG.
    QString kind;
    QString name;
    QString version;
    // The package's file name, both in the source folder and below /pakete/ on the server.
    QString file;
    PackageSpec package;
};

// The wizard's box for every failed online search; the failure tests expect it to be followed by
// "\r\n\n" and the reason.
const QString kOnlineError =
    QStringLiteral("Die Aktualisierungen können im Moment nicht online abgerufen werden. Möglicherweise besteht keine "
                   "Internet-Verbindung oder es muss ein Proxy angegeben werden.");
// The whole box for a folder without a valid list; it is compared exactly.
const QString kFolderError = QStringLiteral(
    "Fehler beim Lesen der Aktualisierungsinformationen. Wahrscheinlich enthält der angegebene Ordner keine gültigen "
    "Aktualisierungen.\r\n\nBitte geben Sie eine gültige Aktualisierungsquelle an und versuchen Sie es noch einmal.");
// Follows the component name in every failed download or install box; tests build the expected
// text as prefix, component name, kDone, "\r\n\n" and the reason.
const QString kDone = QStringLiteral(". Bis zum Fehler eingespielte Aktualisierungen sind aktiviert. Die "
                                     "Aktualisierung sollte wiederholt werden.");
// The station's zunderfeld.ini. After an install only the versions in [spawn] change, e.g. runexe
// becomes kelvorn020100.exe and media becomes media010100.lib; every other byte stays.
const QByteArray kSpawn = "[config]\r\ndatadir=data\r\n[spawn]\r\nrunexe=kelvorn020000.exe\r\n"
                          "config=config020000.lib\r\nmedia=media010000.lib\r\n";

// The default 020100 is newer than the installed 020000, so a search offers it; program("020000")
// is not offered.
Component program(const QString &version = QStringLiteral("020100"))
{
    Component c{QStringLiteral("RZFPROG"),
                QStringLiteral("Programm"),
                version,
                QStringLiteral("prog") + version + QStringLiteral(".zip"),
                {}};
    // The config archive is payload[1]; the test of an oversized test list replaces exactly that
    // index, so the order matters.
    c.package.payload = {
        {QStringLiteral("kelvorn") + version + QStringLiteral(".exe"), "program " + version.toLatin1()},
        {QStringLiteral("config") + version + QStringLiteral(".lib"), contentArchive("config " + version.toLatin1())}};
    return c;
}

// The default 010100 is newer than the installed 010000; media("010000") equals the installed
// version and is left out of the offer.
Component media(const QString &version = QStringLiteral("010100"))
{
    Component c{QStringLiteral("RZFMEDIA"),
                QStringLiteral("Medien"),
                version,
                QStringLiteral("media") + version + QStringLiteral(".zip"),
                {}};
    c.package.payload = {
        {QStringLiteral("media") + version + QStringLiteral(".lib"), contentArchive("media " + version.toLatin1())}};
    return c;
}

// Builds upd.ini with CRLF line ends. [RZF] numbers the kinds from 1, then one section per
// component follows. For {media("010000"), program()} that gives 1=RZFMEDIA and 2=RZFPROG, then
// [RZFMEDIA] and [RZFPROG].
QByteArray updList(const QList<Component> &components)
{
    QByteArray ini = "[RZF]\r\n";
    for (qsizetype i = 0; i < components.size(); ++i)
        ini += QByteArray::number(i + 1) + '=' + components[i].kind.toLatin1() + "\r\n";
    for (const Component &c : components) {
        // adesc carries HTML; the offer page shows it as plain text "Neue Version", so it is
        // rendered and not shown raw.
        ini += '[' + c.kind.toLatin1() + "]\r\naname=" + c.name.toLatin1() + "\r\nafile=" + c.file.toLatin1() +
               "\r\naver=" + c.version.toLatin1() + "\r\naverdisp=" + c.version.toLatin1() +
               "\r\nadesc=Neue <i>Version</i>\r\n";
    }
    return ini;
}

// A station whose program folder holds version 020000 of the program and 010000 of the media, and an
// update server on 127.0.0.1 that publishes what a test puts there.
class Wizard : public testing::Test
{
protected:
    // The pt query answers with this server's "/pakete/" address, which the wizard takes as its
    // package base (updBase in the offer test).
    void SetUp() override
    {
        writeFile(prog(QStringLiteral("zunderfeld.ini")), kSpawn);
        m_server.route("/portal/ozmupd.php?action=pt", m_server.address().toLatin1() + "/pakete/");
    }
    // No test may leave an override cursor set, on the error paths too.
    void TearDown() override { EXPECT_EQ(QApplication::overrideCursor(), nullptr); }

    QString prog(const QString &name) const { return m_station.progDir() + name; }
    QString temp(const QString &name) const { return m_station.tempDir() + name; }
    const QList<MessageRecorder::Message> &messages() { return m_station.messages().messages(); }

    // The list and the packages on the server, or in the folder m_folder.
    void publish(const QList<Component> &components)
    {
        // The list and each package go to both sources, and the server serves the very bytes
        // written to the folder, so both sources are the same. A route set later for the same
        // target replaces this one; the failed download test relies on that for its 404.
        m_server.route("/portal/ozmupd.php?action=lea", updList(components));
        writeFile(m_folder.file(QStringLiteral("upd.ini")), updList(components));
        for (const Component &c : components) {
            writePackage(m_folder.file(c.file), c.package);
            m_server.route("/pakete/" + c.file.toLatin1(), readFile(m_folder.file(c.file)));
        }
    }

    // An empty address means the fixture's server. kStartMs bounds each request so that a wrong
    // test ends instead of hanging; the failure tests lower it further.
    std::unique_ptr<TAdminUpdateWizard> makeWizard(const QString &address = QString())
    {
        auto wizard = std::make_unique<TAdminUpdateWizard>(address.isEmpty() ? m_server.address() : address);
        wizard->IdHTTP1().setTimeout(kStartMs);
        return wizard;
    }

    // Through the first page to the source page, then the search.
    void search(TAdminUpdateWizard &wizard, bool folder = false)
    {
        // Without this confirmation Next stays on pg1 and shows an Info box (see the first test).
        wizard.cb1->setChecked(true);
        wizard.nextClick();
        ASSERT_EQ(wizard.currentPage(), Page::pg2);
        // Typing the folder and clicking the path field selects the disk source; rbDisk is checked
        // afterwards.
        if (folder) {
            wizard.edPath->setText(m_folder.path());
            wizard.edPathClick();
        }
        // This Next runs the search: pg3 on success, pg2 with an Error box on failure.
        wizard.nextClick();
    }

    // The server's targets under /pakete/, without the portal queries, in request order, so tests
    // can check which packages were fetched, how often and in what order.
    QList<QByteArray> packageRequests() const
    {
        QList<QByteArray> result;
        for (const QByteArray &target : m_server.targets()) {
            if (target.startsWith("/pakete/"))
                result.append(target);
        }
        return result;
    }

    // The program folder, the temp folder, the settings and the message recorder of the tested
    // station.
    UpdateStation m_station;
    LocalHttpServer m_server;
    ScratchDir m_folder;
    ScratchDir m_work;
    // Anything placed under the system temp folder by way of TMPDIR lands in m_work, not in the
    // real one.
    ScopedEnv m_tmpdir{"TMPDIR", QFile::encodeName(m_work.path())};
    // The launcher waits for a running program of this user: never the real user's.
    ScratchDir m_runtime;
    ScopedEnv m_runtimeDir{"XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())};
};

// The first page hides Back, refuses Next until the backup is confirmed, and leads to the source
// page with the internet chosen.
TEST_F(Wizard, TheFirstPageWantsTheBackupConfirmed)
{
    const auto wizard = makeWizard();
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Aktualisierungs-Assistent"));
    EXPECT_FALSE(wizard->btnBack->isVisibleTo(wizard.get()));
    wizard->nextClick();
    EXPECT_EQ(wizard->currentPage(), Page::pg1);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], (MessageRecorder::Message{
                                 MessageKind::Info, QStringLiteral("Sie müssen bestätigen, dass eine verlässliche und "
                                                                   "aktuelle Datensicherung \r\ndes gesamten "
                                                                   "Ruvo-Zunderfeld-Systems vorliegt, um fortfahren zu "
                                                                   "können.")}));
    wizard->cb1->setChecked(true);
    wizard->nextClick();
    EXPECT_EQ(wizard->currentPage(), Page::pg2);
    EXPECT_TRUE(wizard->rbInet->isChecked());
}

TEST_F(Wizard, TheOnlineSearchOffersWhatIsNewerThanTheInstalledComponents)
{
    // A stored folder source shows in edPath even though the search runs online; the search stores
    // it, as the end of the test reads back.
    m_station.settings().updDir = QStringLiteral("/media/cdrom");
    // media("010000") equals the installed version, so only the program is offered: memtab holds
    // one row.
    publish({media(QStringLiteral("010000")), program()});
    const auto wizard = makeWizard();
    EXPECT_EQ(wizard->edPath->text(), QStringLiteral("/media/cdrom"));
    search(*wizard);

    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    EXPECT_EQ(messages(), QList<MessageRecorder::Message>());
    // The search makes exactly two requests, pt and then lea; no package is fetched before the
    // operator confirms the install.
    EXPECT_EQ(m_server.targets(), (QList<QByteArray>{"/portal/ozmupd.php?action=pt", "/portal/ozmupd.php?action=lea"}));
    EXPECT_EQ(wizard->updBase(), m_server.address() + QStringLiteral("/pakete/"));
    ASSERT_EQ(wizard->memtab().size(), 1);
    EXPECT_EQ(wizard->memtab()[0].acomp, QStringLiteral("RZFPROG"));
    EXPECT_EQ(wizard->html->toPlainText(), QStringLiteral("Programm 020100\nNeue Version\n\n"));
    EXPECT_TRUE(wizard->btnNext->isEnabled());
    // The fetched list is kept in the temp folder, byte for byte.
    EXPECT_EQ(readFile(temp(QStringLiteral("upd.ini"))), updList({media(QStringLiteral("010000")), program()}));
    // The source is stored on every search.
    TLocSettings stored;
    LoadSettings(stored);
    EXPECT_EQ(stored.updDir, QStringLiteral("/media/cdrom"));
}

TEST_F(Wizard, NothingNewerLeavesTheInstallationClosed)
{
    // An equal version is not newer: the offer page says there are no updates and Next stays
    // disabled.
    publish({program(QStringLiteral("020000"))});
    const auto wizard = makeWizard();
    search(*wizard);
    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    EXPECT_EQ(wizard->html->toPlainText(),
              QStringLiteral("Online sind zur Zeit keine Aktualisierungen für Ihr System vorhanden."));
    EXPECT_FALSE(wizard->btnNext->isEnabled());
}

// A case of online failure: arrange changes the server after publish, and refused points the
// wizard at a port from closedPort() in place of the server.
struct OnlineFailure
{
    const char *what;
    std::function<void(LocalHttpServer &)> arrange;
    bool refused;
};

class WizardOnlineFailure : public Wizard, public testing::WithParamInterface<OnlineFailure>
{
};

TEST_P(WizardOnlineFailure, ShowsTheOnlineErrorAndStaysOnTheSourcePage)
{
    publish({program()});
    GetParam().arrange(m_server);
    const auto wizard =
        makeWizard(GetParam().refused ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : QString());
    // These short limits make the answer that never comes and the trickling answer fail within the
    // test's time.
    wizard->IdHTTP1().setTimeout(300);
    wizard->IdHTTP1().setRateFloor(300, 1024);
    search(*wizard);
    EXPECT_EQ(wizard->currentPage(), Page::pg2);
    // The message of the wizard, then what failed.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].kind, MessageKind::Error);
    // The reason follows the message after "\r\n\n", three characters; a length above kOnlineError
    // plus 3 means at least one character of reason is there.
    EXPECT_TRUE(messages()[0].text.startsWith(kOnlineError + QStringLiteral("\r\n\n")))
        << messages()[0].text.toStdString();
    EXPECT_GT(messages()[0].text.size(), kOnlineError.size() + 3);
    EXPECT_TRUE(wizard->btnNext->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WizardOnlineFailure,
    testing::Values(
        OnlineFailure{"ServerDown", [](LocalHttpServer &) {}, true},
        OnlineFailure{"NoBase",
                      [](LocalHttpServer &s) {
                          // The package base query fails with 404, so no base address is known.
                          s.route("/portal/ozmupd.php?action=pt", LocalHttpServer::Response{404, {}, false});
                      },
                      false},
        OnlineFailure{"ListTimesOut",
                      [](LocalHttpServer &s) {
                          // The list query gets a response with the third flag set, which this
                          // case expects to end in the 300 ms timeout.
                          s.route("/portal/ozmupd.php?action=lea", LocalHttpServer::Response{200, {}, true});
                      },
                      false},
        OnlineFailure{"ListTrickles",
                      [](LocalHttpServer &s) {
                          // 2000 bytes sent piece by piece with 20 ms between them, which the rate
                          // floor set above has to stop.
                          LocalHttpServer::Response trickle{200, QByteArray(2000, ';'), false};
                          trickle.trickleMs = 20;
                          s.route("/portal/ozmupd.php?action=lea", trickle);
                      },
                      false}),
    [](const testing::TestParamInfo<OnlineFailure> &info) { return std::string(info.param.what); });

// The folder holds no upd.ini: the folder error, the source page again, and no request to the
// server at all.
TEST_F(Wizard, AFolderWithoutAListShowsTheFolderError)
{
    const auto wizard = makeWizard();
    search(*wizard, true);
    EXPECT_TRUE(wizard->rbDisk->isChecked());
    EXPECT_EQ(wizard->currentPage(), Page::pg2);
    EXPECT_EQ(messages(), (QList<MessageRecorder::Message>{{MessageKind::Error, kFolderError}}));
    EXPECT_TRUE(m_server.targets().isEmpty());
}

TEST_F(Wizard, InstallsEveryComponentOnlineRecordsItAndFinishes)
{
    publish({program(), media()});
    const auto wizard = makeWizard();
    // A package may be as large as the installer takes one.
    EXPECT_EQ(wizard->IdHTTP1().packageLimit(), qint64(2) << 30);
    search(*wizard);
    // Answers yes in advance to the one Question the install asks.
    m_station.messages().answerNext(true);
    wizard->nextClick();

    EXPECT_EQ(wizard->currentPage(), Page::pgFinish);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].kind, MessageKind::Question);
    // The packages are fetched in list order, the program before the media.
    EXPECT_EQ(packageRequests(), (QList<QByteArray>{"/pakete/prog020100.zip", "/pakete/media010100.zip"}));
    EXPECT_EQ(readFile(prog(QStringLiteral("kelvorn020100.exe"))), "program 020100");
    EXPECT_EQ(readFile(prog(QStringLiteral("media010100.lib"))), contentArchive("media 010100"));
    // The expected ini: both versions replaced in place, the rest unchanged.
    QByteArray spawn = kSpawn;
    spawn.replace("020000", "020100").replace("010000", "010100");
    EXPECT_EQ(readFile(prog(QStringLiteral("zunderfeld.ini"))), spawn);
    // A package installed without error is removed from the temp folder; a failed one stays there
    // (see the failed installation test).
    EXPECT_FALSE(QFileInfo::exists(temp(QStringLiteral("prog020100.zip"))));
    EXPECT_EQ(wizard->pb->value(), 100);
    EXPECT_TRUE(wizard->btnFinish->isVisibleTo(wizard.get()));
    EXPECT_FALSE(wizard->btnCancel->isVisibleTo(wizard.get()));
}

TEST_F(Wizard, InstallsFromAFolder)
{
    publish({media()});
    const auto wizard = makeWizard();
    search(*wizard, true);
    ASSERT_EQ(wizard->currentPage(), Page::pg3);
    // For a folder source the base is the folder path itself, and the server is never asked.
    EXPECT_EQ(wizard->updBase(), m_folder.path());
    m_station.messages().answerNext(true);
    wizard->nextClick();
    EXPECT_EQ(wizard->currentPage(), Page::pgFinish);
    // The installed media version is recorded under its kind.
    EXPECT_EQ(GetComponentVersion(QStringLiteral("RZFMEDIA")), QStringLiteral("010100"));
    EXPECT_EQ(readFile(prog(QStringLiteral("media010100.lib"))), contentArchive("media 010100"));
    EXPECT_TRUE(m_server.targets().isEmpty());
}

// A package of a folder source is read only from a regular file: a FIFO in its place would hold the
// wizard for good, a link to a device would be copied without end. The reason follows the wizard's
// message; nothing is installed.
TEST_F(Wizard, AFolderPackageThatIsNoRegularFileIsRefused)
{
    publish({media()});
    const QString package = m_folder.file(media().file);
    ASSERT_TRUE(QFile::remove(package));
    // The package file becomes a FIFO with mode 0600. Read as a regular file it would block the
    // wizard, so the wizard must check the file type first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(package).constData(), 0600), 0);
    const QMap<QString, QByteArray> before = snapshot(m_station.progDir());
    const auto wizard = makeWizard();
    search(*wizard, true);
    ASSERT_EQ(wizard->currentPage(), Page::pg3);
    m_station.messages().answerNext(true);
    wizard->nextClick();

    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    EXPECT_EQ(messages().last().kind, MessageKind::Error);
    // Errors while fetching a package begin with "Fehler beim Laden", errors of the installer with
    // "Fehler bei der Installation"; the reason names the file and its type.
    EXPECT_EQ(messages().last().text, QStringLiteral("Fehler beim Laden der der Aktualisierung Medien") + kDone +
                                          QStringLiteral("\r\n\nDie Datei ") + package +
                                          QStringLiteral(" wird nicht gelesen, weil sie keine gewöhnliche Datei ist, "
                                                         "sondern eine Pipe (FIFO)."));
    EXPECT_EQ(snapshot(m_station.progDir()), before);
    // Nothing of the FIFO reaches the temp folder.
    EXPECT_FALSE(QFileInfo::exists(temp(media().file)));
}

TEST_F(Wizard, NoOnTheOfferInstallsNothing)
{
    publish({program()});
    const auto wizard = makeWizard();
    search(*wizard);
    const QMap<QString, QByteArray> before = snapshot(m_station.progDir());
    // Declining the offer fetches nothing, changes no file of the program folder and stays on the
    // offer page.
    m_station.messages().answerNext(false);
    wizard->nextClick();
    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    EXPECT_TRUE(packageRequests().isEmpty());
    EXPECT_EQ(snapshot(m_station.progDir()), before);
}

// The components before the failed one stay installed and recorded; the offer stays, and the next
// attempt installs all of them again from the first.
TEST_F(Wizard, AFailedDownloadKeepsWhatWasInstalledBeforeIt)
{
    publish({program(), media()});
    // Replaces the route publish set for the media package, so only the second download fails.
    m_server.route("/pakete/media010100.zip", LocalHttpServer::Response{404, {}, false});
    const auto wizard = makeWizard();
    search(*wizard);
    // Kept so that the offer after the failure can be compared with it.
    const QList<UpdateOfferRow> offer = wizard->memtab();
    m_station.messages().answerNext(true);
    wizard->nextClick();

    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    EXPECT_EQ(messages().last(),
              (MessageRecorder::Message{MessageKind::Error,
                                        QStringLiteral("Fehler beim Laden der der Aktualisierung Medien") + kDone +
                                            QStringLiteral("\r\n\n") + m_server.address() +
                                            QStringLiteral("/pakete/media010100.zip ist auf dem Server nicht "
                                                           "vorhanden.")}));
    EXPECT_EQ(readFile(prog(QStringLiteral("kelvorn020100.exe"))), "program 020100");
    QByteArray spawn = kSpawn;
    // Only the program's versions change; media010000.lib stays in [spawn], since the media were
    // never installed.
    spawn.replace("020000", "020100");
    EXPECT_EQ(readFile(prog(QStringLiteral("zunderfeld.ini"))), spawn);
    EXPECT_EQ(wizard->memtab(), offer);

    // A new attempt starts again from the first component, so the program is fetched twice: four
    // package requests in all.
    m_station.messages().answerNext(true);
    wizard->nextClick();
    EXPECT_EQ(packageRequests(), (QList<QByteArray>{"/pakete/prog020100.zip", "/pakete/media010100.zip",
                                                    "/pakete/prog020100.zip", "/pakete/media010100.zip"}));
}

// The installer's reason follows the wizard's message.
TEST_F(Wizard, AFailedInstallationIsNotRecordedAndItsPackageStays)
{
    Component broken = program();
    // A shaDigest the installer rejects; the expected reason is that the package is not correctly
    // signed.
    broken.package.shaDigest = QString(40, QLatin1Char('0'));
    publish({broken});
    const QMap<QString, QByteArray> before = snapshot(m_station.progDir());
    const auto wizard = makeWizard();
    search(*wizard);
    m_station.messages().answerNext(true);
    wizard->nextClick();

    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    EXPECT_EQ(messages().last(),
              (MessageRecorder::Message{
                  MessageKind::Error, QStringLiteral("Fehler bei der Installation der Aktualisierung Programm") +
                                          kDone + QStringLiteral("\r\n\nDas Datenpaket ist nicht korrekt signiert!")}));
    EXPECT_EQ(snapshot(m_station.progDir()), before);
    // A failed install leaves the program folder as it was and keeps the package in the temp
    // folder.
    EXPECT_TRUE(QFileInfo::exists(temp(QStringLiteral("prog020100.zip"))));
}

// A damaged package is named as the operator chose it, by the file of the source folder or the package's
// address on the server, never by the wizard's copy in the temp folder.
TEST_F(Wizard, ADamagedPackageIsNamedAsItsSourceHasIt)
{
    const Component component = program();
    publish({component});
    // Inverts the bytes from one third to one half of the package; for 900 bytes that is bytes 300
    // to 449.
    QByteArray torn = readFile(m_folder.file(component.file));
    // The middle of content.zip's stored bytes: the package opens, its payload cannot be read.
    for (qsizetype i = torn.size() / 3; i < torn.size() / 2; ++i)
        torn[i] = char(~torn[i]);
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString reason; // %1: the package as the source has it
    } damages[] = {
        {"NoZip", "kein Zip-Archiv",
         QStringLiteral("Das Archiv \"%1\" kann nicht geöffnet werden: Es ist beschädigt oder kein Zip-Archiv (")},
        {"TornPayload", torn,
         QStringLiteral("Der Eintrag \"content.zip\" im Archiv \"%1\" kann nicht gelesen werden: ")},
    };
    // Each damage is tried from the folder and from the server, four wizards in all. Each round
    // writes the damaged bytes to both sources, so the chosen one carries them.
    for (const bool folder : {true, false}) {
        // The package as the operator chose it: the folder's file path or the address on the
        // server.
        const QString source =
            folder ? m_folder.file(component.file) : m_server.address() + QStringLiteral("/pakete/") + component.file;
        for (const auto &damage : damages) {
            SCOPED_TRACE(damage.what + std::string(folder ? " from a folder" : " from the server"));
            writeFile(m_folder.file(component.file), damage.bytes);
            m_server.route("/pakete/" + component.file.toLatin1(), damage.bytes);
            const auto wizard = makeWizard();
            search(*wizard, folder);
            m_station.messages().answerNext(true);
            wizard->nextClick();

            EXPECT_EQ(wizard->currentPage(), Page::pg3);
            const QString text = messages().last().text;
            const QString expected = QStringLiteral("Fehler bei der Installation der Aktualisierung Programm") + kDone +
                                     QStringLiteral("\r\n\n") + damage.reason.arg(source);
            // startsWith, because the reason goes on with the archive library's own detail after
            // "(" or ": ".
            EXPECT_TRUE(text.startsWith(expected)) << text.toStdString();
            // The message must not mention the wizard's temp copy.
            EXPECT_FALSE(text.contains(m_station.tempDir())) << text.toStdString();
        }
    }
}

// A media archive that the program's reader would refuse (an entry over its size limit) is not
// installed: the program's next start would end in an error. The component before it stays installed,
// and the message says why.
TEST_F(Wizard, AContentArchiveTheProgramCannotReadIsNotInstalled)
{
    Component refused = media();
    ZipWriter archive(Cp1252::encode(Secrets::archivePassword()), 5);
    archive.addFile(QStringLiteral("img/a.jpg"), "jpeg");
    // An entry whose stated size is 300 << 20 bytes (314572800, 300 MB) while it stores only the
    // one byte "x" with its CRC; the program's reader refuses anything above 256 MB.
    archive.addRaw(QStringLiteral("snd/lang.ogg"), 0, "x", zipCrc32("x"), quint64(300) << 20);
    refused.package.payload = {{QStringLiteral("media010100.lib"), archive.finish()}};
    // The program comes first, so it is installed and recorded at 020100 before the media fail;
    // the media stay at 010000 and no media010100.lib is written.
    publish({program(), refused});
    const auto wizard = makeWizard();
    search(*wizard, true);
    m_station.messages().answerNext(true);
    wizard->nextClick();

    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    EXPECT_EQ(messages().last(),
              (MessageRecorder::Message{
                  MessageKind::Error,
                  QStringLiteral("Fehler bei der Installation der Aktualisierung Medien") + kDone +
                      QStringLiteral("\r\n\nDas Programm könnte das Inhaltsarchiv media010100.lib des Pakets nicht "
                                     "lesen: Der Eintrag \"snd/lang.ogg\" im Archiv \"media010100.lib\" kann nicht "
                                     "gelesen werden: Er ist zu groß (300 MB, höchstens 256 MB sind erlaubt).")}));
    EXPECT_FALSE(QFileInfo::exists(prog(QStringLiteral("media010100.lib"))));
    EXPECT_EQ(GetComponentVersion(QStringLiteral("RZFMEDIA")), QStringLiteral("010000"));
    EXPECT_EQ(GetComponentVersion(QStringLiteral("RZFPROG")), QStringLiteral("020100"));
}

// A configuration whose test list the program would not read (4.8 MiB) is not installed: the new program
// would stop at its start, and the wizard could not be reached again. The station keeps its version.
TEST_F(Wizard, AConfigurationWhoseTestListTheProgramRefusesIsNotInstalled)
{
    Component refused = program();
    // 4924 << 10 is 5042176 bytes of tests.ini text, 4924 KB, above the 4096 KB the message names.
    refused.package.payload[1].data = contentArchive(iniTextOfSize(4924 << 10));
    publish({refused});
    const QMap<QString, QByteArray> before = snapshot(m_station.progDir());
    const auto wizard = makeWizard();
    search(*wizard);
    m_station.messages().answerNext(true);
    wizard->nextClick();

    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    EXPECT_EQ(messages().last(),
              (MessageRecorder::Message{
                  MessageKind::Error,
                  QStringLiteral("Fehler bei der Installation der Aktualisierung Programm") + kDone +
                      QStringLiteral("\r\n\nDas Programm könnte das Inhaltsarchiv config020100.lib des Pakets nicht "
                                     "lesen: Der Text \"tests.ini\" im Archiv \"config020100.lib\" wird nicht "
                                     "gelesen: Er ist zu groß (4924 KB, höchstens 4096 KB sind erlaubt).")}));
    // Nothing in the program folder changes, and the program keeps its recorded version 020000.
    EXPECT_EQ(snapshot(m_station.progDir()), before);
    EXPECT_EQ(GetComponentVersion(QStringLiteral("RZFPROG")), QStringLiteral("020000"));
}

// A package name from the list is a file name in the temp folder, nothing else.
TEST_F(Wizard, APackageNameThatLeavesTheTempFolderIsNotFetched)
{
    Component evil = program();
    // A package name with a parent step, which would lead out of the temp folder.
    evil.file = QStringLiteral("../evil.zip");
    publish({evil});
    // The fixture's own copy beside the folder source goes, so that only the wizard could write one.
    QFile::remove(m_folder.file(evil.file));
    const auto wizard = makeWizard();
    search(*wizard);
    m_station.messages().answerNext(true);
    wizard->nextClick();

    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    // The name is refused before any download: a loading error, and no package request reaches the
    // server.
    EXPECT_EQ(messages().last().text, QStringLiteral("Fehler beim Laden der der Aktualisierung Programm") + kDone +
                                          QStringLiteral("\r\n\nUngültiger Paketname: ../evil.zip"));
    EXPECT_TRUE(packageRequests().isEmpty());
    // The path would be the temp folder's parent; no file may appear there.
    EXPECT_FALSE(QFileInfo::exists(temp(QStringLiteral("../evil.zip"))));
}

// The proxy stored once carries the requests of every later wizard; the dialog's OK applies a new one.
TEST_F(Wizard, UsesTheStoredProxyAndTheOneConfirmedInTheDialog)
{
    // It stands for a proxy: it answers absolute URLs for update.test, a host the wizard can reach
    // only through it.
    LocalHttpServer proxy;
    proxy.route("http://update.test/portal/ozmupd.php?action=pt", "http://update.test/pakete/");
    proxy.route("http://update.test/portal/ozmupd.php?action=lea", updList({program()}));
    TLocSettings &s = m_station.settings();
    s.proxy = QStringLiteral("J");
    s.proxyserver = QStringLiteral("127.0.0.1");
    s.proxyport = proxy.port();

    const auto wizard = makeWizard(QStringLiteral("http://update.test"));
    search(*wizard);
    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    // Both queries of the search went through the proxy.
    EXPECT_EQ(proxy.requests().size(), 2);

    // Back on the source page, the folder source is chosen again; confirming the proxy dialog
    // brings back the internet source, as checked below.
    wizard->backClick();
    wizard->edPathClick();
    // btnProxyClick blocks in the dialog's modal loop, so this zero timer runs only once the
    // dialog is up. It unchecks the proxy and confirms with OK. An ASSERT here only leaves the
    // lambda.
    QTimer::singleShot(0, wizard.get(), [] {
        auto *dialog = qobject_cast<TadminUpdateProxy *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->cbProxy->setChecked(false);
        dialog->btnOK->click();
    });
    wizard->btnProxyClick();
    EXPECT_TRUE(wizard->rbInet->isChecked());
    // After OK the wizard's HTTP client goes without a proxy.
    EXPECT_EQ(wizard->IdHTTP1().proxy().type(), QNetworkProxy::NoProxy);
}

// Cancel rejects the dialog and keeps the typed source in the settings in memory, but stores
// nothing: a fresh load still has an empty updDir.
TEST_F(Wizard, CancelKeepsTheSourceInMemoryOnly)
{
    const auto wizard = makeWizard();
    wizard->edPath->setText(QStringLiteral("/media/usb"));
    wizard->btnCancel->click();
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_EQ(m_station.settings().updDir, QStringLiteral("/media/usb"));
    TLocSettings stored;
    LoadSettings(stored);
    EXPECT_EQ(stored.updDir, QString());
}

// Thrown by the exit handler in the finish tests, so the exit code reaches the test and the test
// process goes on.
struct ExitCalled
{
    int code;
};

// Help stands on the pages where the operator chooses, without effect; Enter goes to Next, on the
// source page too (not to "Proxy", the first button there), and to Finish on the last page.
TEST_F(Wizard, HelpStandsOnTheChoosingPagesAndEnterGoesOn)
{
    publish({media()});
    const auto wizard = makeWizard();
    wizard->show();
    // On the first page Help is hidden; on the source page it is visible but disabled.
    EXPECT_FALSE(wizard->btnHelp->isVisible());
    EXPECT_EQ(wizard->btnHelp->text(), QStringLiteral("&Hilfe"));
    wizard->cb1->setChecked(true);
    // Return on the checkbox acts as Next.
    QTest::keyClick(wizard->cb1, Qt::Key_Return);
    ASSERT_EQ(wizard->currentPage(), Page::pg2);
    EXPECT_TRUE(wizard->btnHelp->isVisible());
    EXPECT_FALSE(wizard->btnHelp->isEnabled());

    // Should the proxy dialog open, it is closed again and the test fails.
    bool proxyDialog = false;
    // Every 50 ms the guard closes a proxy dialog if one is open and records it; without that, the
    // modal dialog would hold the key press below.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&proxyDialog] {
        if (auto *dialog = qobject_cast<TadminUpdateProxy *>(QApplication::activeModalWidget())) {
            proxyDialog = true;
            dialog->reject();
        }
    });
    guard.start(50);
    // Return in the path field must run the search in the folder, not open the proxy dialog.
    QTest::mouseClick(wizard->edPath, Qt::LeftButton);
    wizard->edPath->setText(m_folder.path());
    QTest::keyClick(wizard->edPath, Qt::Key_Return);
    EXPECT_FALSE(proxyDialog);
    EXPECT_EQ(wizard->currentPage(), Page::pg3);
    EXPECT_EQ(wizard->memtab().size(), 1);
    EXPECT_TRUE(wizard->btnHelp->isVisible());
    EXPECT_EQ(messages(), QList<MessageRecorder::Message>());

    m_station.messages().answerNext(true);
    // Return on the offer page, with yes given in advance, installs and reaches the finish page,
    // where Finish is the default button.
    QTest::keyClick(wizard->html, Qt::Key_Return);
    EXPECT_EQ(wizard->currentPage(), Page::pgFinish);
    EXPECT_FALSE(wizard->btnHelp->isVisible());
    EXPECT_TRUE(wizard->btnFinish->isDefault());
}

// A case of a failed restart: arrange removes one thing the restart needs, and reason is the text
// that follows the program folder in the box.
struct FailedStartCase
{
    const char *what;
    std::function<void(const QString &progDir)> arrange;
    QString reason; // after the program folder
};

class WizardFailedStart : public Wizard, public testing::WithParamInterface<FailedStartCase>
{
};

// What keeps the new version from starting is shown before the program ends.
TEST_P(WizardFailedStart, IsReportedAndTheProgramStillEnds)
{
    // Everything the restart needs is there first; each case then removes one piece.
    writeStandInProgram(prog(QStringLiteral("kelvorn020000.exe")));
    writeFile(prog(QStringLiteral("config020000.lib")), "config");
    writeFile(prog(QStringLiteral("media010000.lib")), "media");
    copyLauncher(m_station.progDir());
    GetParam().arrange(m_station.progDir());
    // The throwing handler keeps the finish from ending the test process. It is reset afterwards
    // so that later tests exit normally; if it never runs, code stays -1 and the check fails.
    ProcessExit::setHandler([](int code) { throw ExitCalled{code}; });
    const auto wizard = makeWizard();
    int code = -1;
    try {
        wizard->pgFinishFinishButtonClick();
    } catch (const ExitCalled &e) {
        code = e.code;
    }
    ProcessExit::setHandler(nullptr);

    // A restart that cannot happen still ends with code 1, after exactly one Error box with the
    // reason and the hint to start by hand.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(messages(), (QList<MessageRecorder::Message>{
                              {MessageKind::Error,
                               QStringLiteral("Der Zunderfeld kann nicht neu gestartet werden:\r\n") +
                                   m_station.progDir() + GetParam().reason +
                                   QStringLiteral("\r\n\nDie Aktualisierung ist installiert. Bitte beheben Sie "
                                                  "den Fehler und starten Sie den Zunderfeld danach von Hand.")}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WizardFailedStart,
    testing::Values(FailedStartCase{"ProgramMissing",
                                    [](const QString &dir) {
                                        // Removes the runexe named in kSpawn.
                                        QFile::remove(dir + QStringLiteral("kelvorn020000.exe"));
                                    },
                                    QStringLiteral("kelvorn020000.exe nicht vorhanden!")},
                    FailedStartCase{"MediaMissing",
                                    [](const QString &dir) { QFile::remove(dir + QStringLiteral("media010000.lib")); },
                                    QStringLiteral("media010000.lib nicht vorhanden!")},
                    FailedStartCase{"NoLauncher", [](const QString &dir) { QFile::remove(dir + LauncherFileName()); },
                                    QStringLiteral("zunderfeld-launcher kann nicht gestartet werden!")}),
    [](const testing::TestParamInfo<FailedStartCase> &info) { return std::string(info.param.what); });

// The process running the program file path, 0 when none has started.
qint64 launcherProcess(const QString &path)
{
    // Polls /proc for up to kStartMs, every 50 ms, for a process whose argv[0] (the cmdline up to
    // its first NUL) is the encoded path. Entries like "self" give 0 from toLongLong and are
    // skipped; 0 is returned when the time runs out.
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (pid.toLongLong() > 0 &&
                readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0').value(0) == QFile::encodeName(path))
                return pid.toLongLong();
        }
        QThread::msleep(50);
    }
    return 0;
}

// The finish restarts the program through the real launcher and ends with exit code 1, the record
// lock released, the databases closed and the run's temp folder removed; the installed archives are
// the ones the program opens. The whole way (WholeWayTest) shows the new program starting once the old
// process has ended.
TEST_F(Wizard, FinishStartsTheLauncherAndEndsTheProgram)
{
    copyLauncher(m_station.progDir());
    writeStandInProgram(prog(QStringLiteral("kelvorn020000.exe")));
    writeFile(prog(QStringLiteral("config020000.lib")), "config");
    writeFile(prog(QStringLiteral("media010000.lib")), "media");
    ScratchDir data;
    ctx().dataDir = data.path();
    // A database with lock "7" held and a run temp folder with a file in it, so that the finish's
    // release and removal can be seen afterwards.
    CreateMainDatabase(data.file(QStringLiteral("data.db")));
    Tdmod dmod;
    dmod.DB.setDatabase(data.file(QStringLiteral("data.db")));
    dmod.DB.connect();
    ASSERT_TRUE(dmod.AcquireLock(QStringLiteral("7")));
    const QString runTemp = PrivateTempDir::create();
    ASSERT_FALSE(runTemp.isEmpty());
    writeFile(runTemp + QStringLiteral("upd.ini"), "geladen");
    // The finish removes this folder, so it must be the run's own and not the station's temp
    // folder.
    ctx().tempDir = runTemp;
    ProcessExit::setHandler([](int code) { throw ExitCalled{code}; });

    const auto wizard = makeWizard();
    int code = -1;
    try {
        wizard->pgFinishFinishButtonClick();
    } catch (const ExitCalled &e) {
        code = e.code;
    }
    ProcessExit::setHandler(nullptr);

    EXPECT_EQ(code, 1);
    // The lock name is cleared, the database closed and the run's temp folder gone.
    EXPECT_EQ(ctx().lockName, QString());
    EXPECT_FALSE(dmod.DB.connected());
    EXPECT_FALSE(QFileInfo::exists(runTemp));
    // The launcher waits for this process, which in the test lives on: it starts nothing meanwhile.
    const qint64 launcher = launcherProcess(prog(LauncherFileName()));
    ASSERT_GT(launcher, 0);
    // Arguments 1 and 2 of the launcher are --wait and this test's pid: it waits for the old
    // program's process.
    EXPECT_EQ(readFile(QStringLiteral("/proc/%1/cmdline").arg(launcher)).split('\0').mid(1, 2),
              (QList<QByteArray>{"--wait", QByteArray::number(QCoreApplication::applicationPid())}));
    // For 1.5 s, while this process still runs, no started.txt may appear in the program folder.
    QThread::msleep(1500);
    EXPECT_FALSE(QFileInfo::exists(prog(QStringLiteral("started.txt"))));
    ::kill(pid_t(launcher), SIGKILL);
    // The names the program opens hold the bytes of config020000.lib and media010000.lib, the
    // versions named in [spawn].
    EXPECT_EQ(readFile(prog(QStringLiteral("configdemob.lib"))), "config");
    EXPECT_EQ(readFile(prog(QStringLiteral("mediademob.lib"))), "media");
    // A restart without error shows no box.
    EXPECT_EQ(messages(), QList<MessageRecorder::Message>());
}

} // namespace
