/*
 * Builds the widgets of three pages and leaves the acting to other code. Each page creates its
 * buttons, list box, check box, text edit and progress bar as public members, then arranges them.
 * Most groups go through addGroup, which puts a navigation header over a row of fixed-size buttons
 * with a text or control beside them. pageLayout gives each page a margin-free vertical layout;
 * each page's layout ends in a stretch, so the groups stay at the top. Nothing here connects
 * signals; whoever owns a page wires its members.
 */
#include "MainPages.h"

#include "OptionsPage.h"
#include "admin/AdminPictures.h"
#include "foundation/ui/NavPanelHeader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Word wrap lets long texts break within the room addGroup gives them instead of widening the
// page.
QLabel *text(const QString &s, QWidget *parent)
{
    auto *label = new QLabel(s, parent);
    label->setWordWrap(true);
    return label;
}

QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    // One size for every group button, so the button columns of all groups line up.
    b->setFixedSize(120, 25);
    return b;
}

// One group of a page: its header, then a row with the buttons on the left and the text beside them.
void addGroup(QVBoxLayout *page, const QString &header, const QList<QWidget *> &buttons, QWidget *side)
{
    // The header is parented to the widget the layout was installed on, so the layout must already
    // belong to a widget, as pageLayout ensures.
    QWidget *parent = page->parentWidget();
    page->addWidget(makeNavHeader(header, parent));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 2, 8, 6);
    auto *column = new QVBoxLayout;
    for (QWidget *b : buttons)
        column->addWidget(b);
    // The stretch keeps the buttons at the top when the side text is taller than the button
    // column.
    column->addStretch();
    row->addLayout(column);
    if (side) {
        // A text takes the rest of the row; a control of fixed width stands right of the buttons.
        const bool fixedWidth = side->maximumWidth() < QWIDGETSIZE_MAX;
        // Example: cbbLists was given setFixedWidth(180), so its maximum width is 180 and it is
        // aligned left next to the buttons; a wrapping label keeps the default maximum and fills
        // the row.
        row->addWidget(side, 1, fixedWidth ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignTop);
    }
    page->addLayout(row);
}

QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

} // namespace

QWidget *makeNavHeader(const QString &caption, QWidget *parent)
{
    auto *header = new NavPanelHeader(caption, parent);
    header->setFixedHeight(24);
    return header;
}

ExchangePage::ExchangePage(QWidget *parent) : QWidget(parent)
{
    btnBackup = button(QStringLiteral("Daten sichern"), this);
    btnRestore = button(QStringLiteral("Einlesen"), this);
    btnImportMaster = button(QStringLiteral("Import Stammdaten"), this);
    btnExportTemplate = button(QStringLiteral("Vorlage exportieren"), this);
    btnExportList = button(QStringLiteral("Export Liste"), this);
    btnImportList = button(QStringLiteral("Import Liste"), this);
    cbbLists = new QComboBox(this);
    cbbLists->setObjectName(QStringLiteral("cbbLists"));
    // The fixed width keeps the list box beside the buttons rather than across the row.
    cbbLists->setFixedWidth(180);
    btnResultExport = button(QStringLiteral("Ergebnisexport"), this);
    chkanonym = new QCheckBox(QStringLiteral("Initialen statt Namen"), this);
    chkanonym->setChecked(true);

    auto *layout = pageLayout(this);
    addGroup(layout, QStringLiteral("Datensicherung"), {btnBackup, btnRestore},
             text(QStringLiteral("Hiermit können Sie Daten sichern und Sicherungen wieder einspielen."), this));
    addGroup(layout, QStringLiteral("Import von Stammdaten"), {btnImportMaster, btnExportTemplate},
             text(QStringLiteral("Mit dieser Option können Sie Stammdaten aus einer Excel-Datei in den Zunderfeld "
                                 "einlesen."),
                  this));
    addGroup(layout, QStringLiteral("Import und Export von Listen"), {btnExportList, btnImportList}, cbbLists);
    // The check box and the text are wrapped in one widget because addGroup takes a single side
    // widget; this way both stand right of the export button.
    auto *results = new QWidget(this);
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addWidget(chkanonym);
    resultsLayout->addWidget(text(QStringLiteral("Diese Option exportiert die Testergebnisse in eine "
                                                 "MS-Excel®-Tabelle und ermöglicht so eine differenzierte Auswertung "
                                                 "bis auf Einzelfragenebene."),
                                  results));
    addGroup(layout, QStringLiteral("Export von Testergebnissen"), {btnResultExport}, results);

    // The progress panel sits below all groups and stays hidden until other code shows it.
    pnlProgress = new QWidget(this);
    auto *progressLayout = new QHBoxLayout(pnlProgress);
    pb = new QProgressBar(pnlProgress);
    pb->setMaximum(5000);
    progressLayout->addWidget(pb);
    pnlProgress->hide();
    layout->addWidget(pnlProgress);
    layout->addStretch();
}

ExchangePage::~ExchangePage() = default;

AdminPage::AdminPage(QWidget *parent) : QWidget(parent)
{
    btnUpdate = button(QStringLiteral("Aktualisierung"), this);
    options = new OptionsPage(this);
    btnPW = button(QStringLiteral("Kennwort"), this);
    // The password button is created but hidden; code outside this page decides when to show it.
    btnPW->hide();

    auto *layout = pageLayout(this);
    addGroup(layout, QStringLiteral("Aktualisierung"), {btnUpdate},
             text(QStringLiteral("Mit dieser Option können Sie den Zunderfeld aktualisieren. Sie werden schrittweise "
                                 "durch den Prozess geleitet."),
                  this));
    // The options page brings its own grid of controls, so it goes under a bare header instead of
    // through addGroup.
    layout->addWidget(makeNavHeader(QStringLiteral("Programmoptionen"), this));
    layout->addWidget(options);
    auto *pwRow = new QHBoxLayout;
    pwRow->setContentsMargins(8, 0, 8, 6);
    pwRow->addWidget(btnPW);
    pwRow->addStretch();
    layout->addLayout(pwRow);
    layout->addStretch();
}

AdminPage::~AdminPage() = default;

InfoPage::InfoPage(QWidget *parent) : QWidget(parent)
{
    lblProgname = new QLabel(this);
    lblProgname->setObjectName(QStringLiteral("lblProgname"));
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(16);
    big.setBold(true);
    lblProgname->setFont(big);
    redtlicense = new QTextEdit(this);
    redtlicense->setObjectName(QStringLiteral("redtlicense"));
    redtlicense->setReadOnly(true);
    btnProto = button(QStringLiteral("Protokoll"), this);

    auto *sign = new QLabel(this);
    // The two pictures come from AdminPictures by index and flank the program name.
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
    // Stretch 1 gives the name column the free width, pushing the second picture to the right
    // edge, where it is bottom-aligned.
    top->addLayout(nameColumn, 1);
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
    // The license text takes all spare height of the page; the rows above and below keep their
    // natural height.
    layout->addLayout(license, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 8);
    bottom->addWidget(text(QStringLiteral("Erstellt mit Qt und SQLite."), this), 1);
    bottom->addWidget(btnProto);
    layout->addLayout(bottom);
}

InfoPage::~InfoPage() = default;
