/*
 * Builds a fixed-position dialog for an exception. setException supplies the message, shown in a
 * read-only edit so it can be selected, and puts the header lines into the details memo. On first
 * show the dialog beeps and queues buildDetails, which appends the full detail lines, writes
 * reportText to the log and only then enables the Details button. ShowDetails toggles the memo and
 * the dialog height, and Ctrl+C copies reportText to the clipboard.
 */
#include "TExceptionDialog.h"

#include "ExceptionHandler.h"
#include "foundation/ProcessExit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>

namespace {

QFont arial(bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

QPushButton *button(const QString &caption, const QString &hint, const QRect &geometry, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    b->setGeometry(geometry);
    return b;
}

} // namespace

TExceptionDialog::TExceptionDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setFont(arial(false));
    setWindowTitle(QStringLiteral("%1 - Ausnahmefehler").arg(QGuiApplication::applicationDisplayName()));

    DetailsMemo = new QPlainTextEdit(this);
    DetailsMemo->setGeometry(3, 154, 588, 260);
    DetailsMemo->setReadOnly(true);
    DetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(12);
    DetailsMemo->setFont(courier);

    TextLabel = new QPlainTextEdit(this);
    TextLabel->setGeometry(52, 8, 451, 81);
    TextLabel->setReadOnly(true);
    TextLabel->setFrameShape(QFrame::NoFrame);
    TextLabel->setFont(arial(true));
    TextLabel->viewport()->setAutoFillBackground(false);
    TextLabel->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    TextLabel->setToolTip(QStringLiteral("Mit Strg+C kopieren Sie den Bericht in die Zwischenablage"));

    Label2 = new QLabel(QStringLiteral("In der Regel können Sie die Programmausführung fortsetzen, sollten alle "
                                       "Änderungen aber baldmöglichst speichern. Über den Button [Restart] können "
                                       "Sie die Anwendung neu starten, alle ungespeicherten Änderungen gehen dann "
                                       "möglicherweise verloren."),
                        this);
    Label2->setGeometry(6, 88, 495, 63);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    OkBtn =
        button(QStringLiteral("&Fortsetzen"), QStringLiteral("Programmausführung fortsetzen"), {509, 5, 80, 28}, this);
    OkBtn->setDefault(true);
    DetailsBtn = button(QStringLiteral("&Details"), QStringLiteral("Detailinformationen anzeigen/verstecken"),
                        {509, 119, 80, 28}, this);
    // Stays off until buildDetails has filled the memo, so the pane cannot be opened half built.
    DetailsBtn->setEnabled(false);
    btnRestart = button(QStringLiteral("&Beenden"), QStringLiteral("Programm hier abbrechen"), {509, 36, 80, 28}, this);

    setTabOrder(OkBtn, TextLabel);
    setTabOrder(TextLabel, btnRestart);
    setTabOrder(btnRestart, DetailsBtn);
    setTabOrder(DetailsBtn, DetailsMemo);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DetailsBtn, &QPushButton::clicked, this, &TExceptionDialog::DetailsBtnClick);
    connect(btnRestart, &QPushButton::clicked, this, &TExceptionDialog::btnRestartClick);
    // The memos would take Ctrl+C for their own selection.
    TextLabel->installEventFilter(this);
    DetailsMemo->installEventFilter(this);

    // The memo's bottom edge is 154 + 260 = 414, leaving a 3-pixel margin at full height; folded,
    // the height is the memo's top minus one, 153.
    m_fullHeight = 417;
    setMinimumWidth(200);
    ShowDetails(false);
}

TExceptionDialog::~TExceptionDialog() = default;

void TExceptionDialog::setException(const ExceptionInfo &info, const QString &threadDescription,
                                    const QList<ControlInfo> &focusChain)
{
    m_message = ExceptionReport::messageText(info.message);
    m_stack = info.stack;
    m_controls = focusChain;
    // The edit shows LF breaks while m_message keeps CR LF for the report.
    TextLabel->setPlainText(QString(m_message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    DetailsMemo->setPlainText(ExceptionReport::headerLines(info, threadDescription).join(QLatin1Char('\n')));
}

QString TExceptionDialog::reportText() const
{
    const QStringList lines = DetailsMemo->toPlainText().split(QLatin1Char('\n'));
    // The memo keeps LF line breaks; the report uses CR LF and ends with one, so the log gets
    // whole lines.
    return ExceptionReport::reportText(m_message, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TExceptionDialog::ShowDetails(bool show)
{
    m_detailsShown = show;
    QString caption = DetailsBtn->text();
    // Strips the arrows of the previous state first, so toggling never piles them up: "&Details
    // >>" folded, "<< &Details" unfolded.
    caption.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    caption = caption.trimmed();
    DetailsBtn->setText(show ? QStringLiteral("<< ") + caption : caption + QStringLiteral(" >>"));
    DetailsMemo->setVisible(show);
    DetailsMemo->setEnabled(show);
    setFixedSize(594, show ? m_fullHeight : DetailsMemo->y() - 1);
}

void TExceptionDialog::DetailsBtnClick()
{
    ShowDetails(!m_detailsShown);
    OkBtn->setFocus();
}

void TExceptionDialog::btnRestartClick()
{
    // Leaves the event loop without asking the windows to close (quit() would run their close handling),
    // then ends at once; the data module still lets go of what it holds.
    QCoreApplication::exit(1);
    ProcessExit::finishNow(1);
}

void TExceptionDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows, e.g. after the dialog was hidden and shown again, neither beep nor rebuild.
    if (m_built)
        return;
    m_built = true;
    QApplication::beep();
    // The dialog is on screen with its message before the slower details are gathered.
    QTimer::singleShot(0, this, &TExceptionDialog::buildDetails);
}

void TExceptionDialog::buildDetails()
{
    // Paints the dialog at once, before the wait cursor and the gathering below hold the event
    // loop.
    repaint();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on every exit, also when gathering or logging throws: the buttons become usable, focus
    // returns to Fortsetzen and the wait cursor is popped.
    const auto done = qScopeGuard([this] {
        OkBtn->setEnabled(true);
        DetailsBtn->setEnabled(true);
        OkBtn->setFocus();
        QGuiApplication::restoreOverrideCursor();
    });
    // Updates stay off while many lines are appended, so the memo repaints once.
    DetailsMemo->setUpdatesEnabled(false);
    const QString title = ExceptionReport::title(ReportTitle(), QGuiApplication::applicationDisplayName(),
                                                 QCoreApplication::applicationFilePath());
    for (const QString &line :
         ExceptionReport::detailLines(title, QDateTime::currentDateTime(), CurrentSystemInfo(), m_controls, m_stack))
        DetailsMemo->appendPlainText(line);

    m_log.start();
    // Closes the log even if writing throws.
    const auto closeLog = qScopeGuard([this] { m_log.close(); });
    // Written after the memo is complete, so the log holds the same text that Ctrl+C copies.
    m_log.write(reportText());

    QTextCursor cursor = DetailsMemo->textCursor();
    // Appending leaves the memo at its end, so it scrolls back to the first line.
    cursor.movePosition(QTextCursor::Start);
    DetailsMemo->setTextCursor(cursor);
    DetailsMemo->ensureCursorVisible();
    DetailsMemo->setUpdatesEnabled(true);
}

void TExceptionDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // The layout leaves room for the 32-pixel system icon; the style's message-box size can be larger.
    constexpr int size = 32;
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this);
    QPainter painter(this);
    // With TextLabel at (52, 8), the icon lands at x 10, y 8, left of the message.
    painter.drawPixmap(TextLabel->x() - size - 10, TextLabel->y(), icon.pixmap(size, size));
}

bool TExceptionDialog::copyKey(QKeyEvent *event)
{
    // Only plain Ctrl+C counts: Ctrl+Shift+C and other combinations go on to the normal handling.
    if (event->key() != Qt::Key_C || event->modifiers() != Qt::ControlModifier)
        return false;
    QGuiApplication::clipboard()->setText(reportText());
    QApplication::beep();
    return true;
}

void TExceptionDialog::keyPressEvent(QKeyEvent *event)
{
    // Handles Ctrl+C typed while neither filtered memo has the focus.
    if (!copyKey(event))
        QDialog::keyPressEvent(event);
}

bool TExceptionDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Accepting the ShortcutOverride keeps the memo's own copy shortcut from taking the key, so it
    // arrives as a KeyPress, which copies the report. Both events are swallowed, so the memo never
    // copies only its selection.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier) {
            if (event->type() == QEvent::KeyPress)
                copyKey(key);
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
