/*
 * Lays out the information page: a header, the sign and children pictures on either side of the
 * program name, the read-only license text that takes the spare height, and a bottom row with a
 * credit line and the log button. The name label and the license text are left empty here;
 * start-up of the main window fills both.
 */
#include "InfoPage.h"

#include "PageLayout.h"
#include "admin/AdminPictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

InfoPage::InfoPage(QWidget *parent) : QWidget(parent)
{
    lblProgname = new QLabel(this);
    lblProgname->setObjectName(QStringLiteral("lblProgname"));
    QFont big(QStringLiteral("Arial"));
    // A fixed pixel size that does not follow the display scale.
    big.setPixelSize(16);
    big.setBold(true);
    lblProgname->setFont(big);
    redtlicense = new QTextEdit(this);
    redtlicense->setObjectName(QStringLiteral("redtlicense"));
    redtlicense->setReadOnly(true);
    btnProto = pageButton(QStringLiteral("Protokoll"), this);

    auto *sign = new QLabel(this);
    sign->setPixmap(AdminPictures::info(0));
    auto *children = new QLabel(this);
    children->setPixmap(AdminPictures::info(1));

    auto *layout = pageLayout(this);
    layout->addWidget(makeNavHeader(QStringLiteral("Informationen über RUVO Zunderfeld"), this));
    auto *top = new QHBoxLayout;
    top->setContentsMargins(8, 4, 8, 4);
    top->addWidget(sign);
    auto *nameColumn = new QVBoxLayout;
    nameColumn->addWidget(lblProgname);
    nameColumn->addStretch();
    // Stretch factor 1 gives the name column the free width, which pushes the children picture to
    // the right edge.
    top->addLayout(nameColumn, 1);
    // Kept at the bottom of the row, level with the bottom of the sign picture's row.
    top->addWidget(children, 0, Qt::AlignBottom);
    layout->addLayout(top);
    auto *heading = new QLabel(QStringLiteral("Lizenzvertrag, Nutzungsbedingungen"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(heading);
    auto *license = new QHBoxLayout;
    license->setContentsMargins(8, 0, 8, 0);
    license->addWidget(redtlicense);
    // The only stretched item in the page layout, so the license text takes the height left over.
    layout->addLayout(license, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 8);
    bottom->addWidget(pageText(QStringLiteral("Erstellt mit Qt und SQLite."), this), 1);
    bottom->addWidget(btnProto);
    layout->addLayout(bottom);
}

InfoPage::~InfoPage() = default;
