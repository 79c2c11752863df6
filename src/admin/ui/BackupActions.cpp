#include "BackupActions.h"

#include "DialogBackupPrompts.h"
#include "admin/WorkProgress.h"
#include "foundation/DatabaseCopy.h"
#include "foundation/Messages.h"
#include "foundation/RunContext.h"
#include "foundation/Settings.h"
#include "foundation/TLocSettings.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressBar>
#include <QStandardPaths>

namespace {

// The panel with the progress bar, shown while it lives. Repaints between steps, but takes no input:
// a click meanwhile cannot start other work in the middle of this one.
class PanelProgress final : public WorkProgress
{
public:
    explicit PanelProgress(const ExchangeWidgets &widgets) : m_panel(widgets.progressPanel), m_bar(widgets.pb)
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_panel)
            m_panel->show();
        setMaximum(m_bar ? m_bar->maximum() : 0);
    }
    ~PanelProgress() override
    {
        if (m_panel)
            m_panel->hide();
        QGuiApplication::restoreOverrideCursor();
    }

    void setMaximum(int maximum) override
    {
        m_maximum = maximum;
        if (m_bar) {
            // A range of 0 to 0 would turn the bar into a busy indicator.
            m_bar->setRange(0, qMax(maximum, 1));
            m_bar->setValue(0);
        }
        repaint();
    }
    void step() override
    {
        if (m_bar)
            m_bar->setValue(m_bar->value() >= m_maximum ? 0 : m_bar->value() + 1);
        repaint();
    }

private:
    static void repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

    QWidget *m_panel;
    QProgressBar *m_bar;
    int m_maximum = 0;
};

// The error's message. SQLite's errors on the private copy of the chosen file (all of them with
// libraryOnly) show SQLite's own text alone: the German sentence of the error would name the copy.
QString errorText(std::exception_ptr error, bool libraryOnly = false, const QString &copy = QString())
{
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &e) {
        const bool onCopy = !copy.isEmpty() && e.message().contains(QDir::toNativeSeparators(copy));
        return (libraryOnly || onCopy) && e.code() != 0 ? e.libraryText() : e.message();
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

BackupActions::BackupActions(Tdmod &dmod, ExchangeWidgets widgets, std::unique_ptr<BackupPrompts> prompts)
    : m_dmod(dmod), m_widgets(std::move(widgets)),
      m_prompts(prompts ? std::move(prompts) : std::make_unique<DialogBackupPrompts>())
{
}

BackupActions::~BackupActions() = default;

QString BackupActions::startDir() const
{
    const TLocSettings *settings = ctx().locSettings;
    if (settings && !settings->savedir.isEmpty())
        return settings->savedir;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void BackupActions::rememberFolder(const QString &file)
{
    if (TLocSettings *settings = ctx().locSettings)
        settings->savedir = QFileInfo(file).absolutePath();
}

void BackupActions::reloadChildren() noexcept
{
    try {
        if (m_widgets.reloadChildren)
            m_widgets.reloadChildren();
    } catch (...) {
    }
}

void BackupActions::SpeedButton3Click()
{
    const QString target = m_prompts->saveFile(m_widgets.window, startDir());
    if (target.isEmpty())
        return;
    rememberFolder(target);
    std::exception_ptr error;
    {
        PanelProgress progress(m_widgets);
        try {
            BackupFile::write(m_dmod, target, &progress);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // The main database stays connected afterwards, as the other actions leave it.
    try {
        m_dmod.DB.connect();
    } catch (...) {
    }
    if (error)
        ShowError(QStringLiteral("Beim Export der Daten ist ein Problem aufgetreten, die Daten wurden "
                                 "wahrscheinlich nicht korrekt gesichert. Fehlerdetails:\n\n") +
                  errorText(error));
    else
        ShowInfo(QStringLiteral("Die Datenbank wurde nach ") + target + QStringLiteral(" gesichert."));
}

void BackupActions::SpeedButton4Click()
{
    const QString file = m_prompts->openFile(m_widgets.window, startDir());
    if (file.isEmpty())
        return;
    QCoreApplication::processEvents();
    std::exception_ptr error;
    enum class Stage
    {
        Prepare,
        Read,
        Restore
    } stage = Stage::Prepare;
    QString copy;
    try {
        rememberFolder(file);
        if (TLocSettings *settings = ctx().locSettings)
            SaveSettings(*settings);
        // The restore reads its own copy and leaves the chosen file untouched.
        copy = BackupFile::workFile(QStringLiteral("impdb.db"));
        QFile::remove(copy);
        stage = Stage::Read;
        CopyPickedDatabase(file, copy, m_dmod.DB2.timeOut());
        const BackupContents contents = BackupFile::read(m_dmod, copy);
        stage = Stage::Restore;
        if (const std::optional<RestoreChoice> choice =
                m_prompts->chooseChildren(m_widgets.window, contents.children)) {
            {
                PanelProgress progress(m_widgets);
                BackupRestore::restore(m_dmod, copy, contents, *choice, &progress);
            }
            reloadChildren();
            ShowInfo(QStringLiteral("Der Import wurde abgeschlossen."));
        }
    } catch (...) {
        error = std::current_exception();
    }
    m_dmod.DB2.disconnect();
    if (!copy.isEmpty())
        QFile::remove(copy);
    if (!error)
        return;
    reloadChildren();
    // The restore changes all or nothing: a failure leaves the data set as it was. Either message
    // names the chosen file, never the private copy.
    if (stage == Stage::Read) {
        ShowError(QStringLiteral("Die Datei ") + file +
                  QStringLiteral(" kann nicht als Sicherung gelesen werden, sie ist beschädigt oder keine "
                                 "Sicherungsdatei. Der Datenbestand bleibt unverändert. Fehlerdetails:\n\n") +
                  errorText(error, true));
    } else {
        ShowError(QStringLiteral("Beim Import der Daten aus der Datei ") + file +
                  QStringLiteral(" ist ein Problem aufgetreten, es wurden keine Daten eingelesen. "
                                 "Fehlerdetails:\n\n") +
                  errorText(error, false, copy));
    }
}
