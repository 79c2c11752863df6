/*
 * Builds the import and export page: four groups of buttons, each with an explanation, a list
 * chooser and a check box for anonymous results, then a progress panel that starts hidden. The
 * page only lays out widgets. The exchange wiring connects the public buttons to their work and
 * hands the progress panel and bar to the backup actions.
 */
#include "ExchangePage.h"

#include "PageLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ExchangePage::ExchangePage(QWidget *parent) : QWidget(parent)
{
    btnBackup = pageButton(QStringLiteral("Daten sichern"), this);
    btnRestore = pageButton(QStringLiteral("Einlesen"), this);
    btnImportMaster = pageButton(QStringLiteral("Import Stammdaten"), this);
    btnExportTemplate = pageButton(QStringLiteral("Vorlage exportieren"), this);
    btnExportList = pageButton(QStringLiteral("Export Liste"), this);
    btnImportList = pageButton(QStringLiteral("Import Liste"), this);
    cbbLists = new QComboBox(this);
    cbbLists->setObjectName(QStringLiteral("cbbLists"));
    cbbLists->setFixedWidth(180);
    btnResultExport = pageButton(QStringLiteral("Ergebnisexport"), this);
    chkanonym = new QCheckBox(QStringLiteral("Initialen statt Namen"), this);
    // Checked from the start; the results export reads the box each time it is clicked.
    chkanonym->setChecked(true);

    auto *layout = pageLayout(this);
    addPageGroup(layout, QStringLiteral("Datensicherung"), {btnBackup, btnRestore},
                 pageText(QStringLiteral("Hiermit können Sie Daten sichern und Sicherungen wieder einspielen."), this));
    addPageGroup(
        layout, QStringLiteral("Import von Stammdaten"), {btnImportMaster, btnExportTemplate},
        pageText(QStringLiteral("Mit dieser Option können Sie Stammdaten aus einer Excel-Datei in den Zunderfeld "
                                "einlesen."),
                 this));
    // The list chooser takes the place of the explanatory text, so the chosen index goes with both
    // list buttons.
    addPageGroup(layout, QStringLiteral("Import und Export von Listen"), {btnExportList, btnImportList}, cbbLists);
    // The check box and its text are packed into one widget because a group takes a single widget
    // beside its buttons.
    auto *results = new QWidget(this);
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addWidget(chkanonym);
    resultsLayout->addWidget(
        pageText(QStringLiteral("Diese Option exportiert die Testergebnisse in eine "
                                "MS-Excel®-Tabelle und ermöglicht so eine differenzierte Auswertung "
                                "bis auf Einzelfragenebene."),
                 results));
    addPageGroup(layout, QStringLiteral("Export von Testergebnissen"), {btnResultExport}, results);

    pnlProgress = new QWidget(this);
    auto *progressLayout = new QHBoxLayout(pnlProgress);
    pb = new QProgressBar(pnlProgress);
    // The bar runs from 0 to 5000; whoever drives it must step within that range.
    pb->setMaximum(5000);
    progressLayout->addWidget(pb);
    // Hidden until an exchange shows it; the stretch below keeps the groups at the top of the
    // page.
    pnlProgress->hide();
    layout->addWidget(pnlProgress);
    layout->addStretch();
}

ExchangePage::~ExchangePage() = default;
