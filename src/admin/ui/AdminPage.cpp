/*
 * Lays out the administration page as an update group with its explanation, a header over the
 * embedded options page, and a row holding the password button, with stretch below.
 */
#include "AdminPage.h"

#include "OptionsPage.h"
#include "PageLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AdminPage::AdminPage(QWidget *parent) : QWidget(parent)
{
    btnUpdate = pageButton(QStringLiteral("Aktualisierung"), this);
    options = new OptionsPage(this);
    btnPW = pageButton(QStringLiteral("Kennwort"), this);
    // The password button starts hidden, so the page shows only the update group and the options.
    btnPW->hide();

    auto *layout = pageLayout(this);
    addPageGroup(
        layout, QStringLiteral("Aktualisierung"), {btnUpdate},
        pageText(QStringLiteral("Mit dieser Option können Sie den Zunderfeld aktualisieren. Sie werden schrittweise "
                                "durch den Prozess geleitet."),
                 this));
    layout->addWidget(makeNavHeader(QStringLiteral("Programmoptionen"), this));
    layout->addWidget(options);
    auto *pwRow = new QHBoxLayout;
    // The side margins of 8 and the bottom margin of 6 apply only to the password row.
    pwRow->setContentsMargins(8, 0, 8, 6);
    pwRow->addWidget(btnPW);
    pwRow->addStretch();
    layout->addLayout(pwRow);
    layout->addStretch();
}

AdminPage::~AdminPage() = default;
