/*
 * Checks that configuring a Qt file dialog from a save request and from an open request sets the
 * title, a single name filter, the xls default suffix, the accept and file modes, overwrite
 * confirmation and the desktop as starting folder, with one case per request.
 */
#include "TestSupport.h"
#include "admin/ui/QtExchangeFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <gtest/gtest.h>

namespace {

TEST(ExchangeFileDialog, SetsUpTheQtDialogAsAsked)
{
    // Each case pairs a request with the accept mode and file mode the configured dialog must end
    // up with.
    struct Case
    {
        FileDialogRequest request;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode files;
    };
    const QList<Case> cases = {
        {FileDialogRequest::saveXls(QStringLiteral("Liste nach Excel speichern")), QFileDialog::AcceptSave,
         QFileDialog::AnyFile},
        {FileDialogRequest::openWorkbook(QStringLiteral("Liste einlesen")), QFileDialog::AcceptOpen,
         QFileDialog::ExistingFile},
    };
    for (const Case &c : cases) {
        QFileDialog dialog;
        QtExchangeFileDialog::configure(dialog, c.request);
        EXPECT_EQ(dialog.windowTitle(), c.request.title);
        EXPECT_EQ(dialog.nameFilters(), QStringList{c.request.filter});
        EXPECT_TRUE(c.request.filter.startsWith(QStringLiteral("Excel-Dateien (*.xls")));
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("xls"));
        EXPECT_EQ(dialog.acceptMode(), c.accept);
        EXPECT_EQ(dialog.fileMode(), c.files);
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        // Both sides go through QDir::absolutePath, so a trailing slash or a relative form in
        // either path does not make the same folder compare unequal.
        EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(QtExchangeFileDialog::desktopFolder()).absolutePath());
    }
    EXPECT_TRUE(QDir(QtExchangeFileDialog::desktopFolder()).exists());
}

} // namespace
