/*
 * Builds the restore dialog from a list of backup children and reports the user's answer. The
 * constructor lays out two radio options, a hidden warning icon, a checkable list with one row per
 * child in the given order, and OK and cancel buttons. It then sizes the dialog by the context's
 * DPI scale and connects the slots. The radio and list slots keep the icon and the OK button in
 * step with the choice. After the dialog closes, the caller reads choice(), whose ticked rows are
 * indexes into that same children list.
 */
#include "TimportData.h"

#include "foundation/RunContext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A word-wrapped label owned by the parent, so the long German texts break inside the fixed-size
// dialog.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Rows of one fixed height with room above the capitals for their umlaut dots ("Ömer Öztürk"): the
// style's own row height follows the font's ascent, which some fonts draw the dots beyond.
class RowHeightDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The delegate only ever makes a row taller than the style's hint, never lower.
        size.setHeight(qMax(size.height(), rowHeight(option.fontMetrics)));
        return size;
    }
    static int rowHeight(const QFontMetrics &metrics)
    {
        // The top of the tight rectangle is negative above the baseline, so -top + descent spans
        // from the highest dot down to the descender. For example, top -14, descent 3 and height
        // 15 give max(15, 17) + 6 = 23 pixels.
        const QRect capitals = metrics.tightBoundingRect(QStringLiteral("ÄÖÜÅ"));
        return qMax(metrics.height(), -capitals.top() + metrics.descent()) + 6;
    }
};

} // namespace

TimportData::TimportData(const QList<BackupChild> &children, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Daten importieren"));
    Label1 = wrapped(QStringLiteral("Sie können nun die Daten aus der gewählten Datei importieren."), this);
    rbRestore = new QRadioButton(QStringLiteral("Aktuellen Datenbestand durch Import komplett ersetzen"), this);
    lbl1 = wrapped(QStringLiteral("Diese Option löscht den vorhandenen Datenbestand und liest anschließend die Daten "
                                  "aus der Importdatei ein."),
                   this);
    img1 = new QLabel(this);
    img1->setFixedSize(48, 48);
    img1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(48, 48));
    // The warning shows only while the replace option is checked; rbClick keeps it in step.
    img1->hide();
    rbAbgleich = new QRadioButton(QStringLiteral("Nur ausgewählte Daten importieren"), this);
    lbl2 = wrapped(QStringLiteral("Diese Option fügt die selektierten Daten Ihrem Datenbestand hinzu. "), this);
    chklst = new QListWidget(this);
    // With uniform sizes the view applies one row's hint to every row, and the delegate gives
    // every row the same height anyway.
    chklst->setUniformItemSizes(true);
    chklst->setItemDelegate(new RowHeightDelegate(chklst));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    // OK stays disabled until a radio option has been clicked, so the dialog cannot be accepted
    // without a choice.
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);

    auto *restore = new QGridLayout;
    restore->addWidget(rbRestore, 0, 0, 1, 2);
    restore->addWidget(lbl1, 1, 0);
    restore->addWidget(img1, 1, 1);
    restore->setColumnStretch(0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(restore);
    layout->addWidget(rbAbgleich);
    layout->addWidget(lbl2);
    layout->addWidget(chklst, 1);
    layout->addLayout(buttons);

    for (const BackupChild &child : children) {
        auto *item = new QListWidgetItem(child.caption(), chklst);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The rows are filled before the signals are connected, so setting the unchecked state
        // here does not fire chklstClick and select the merge option.
        item->setCheckState(Qt::Unchecked);
    }
    // dpiScale is a percentage, and zero or less counts as 100. At 150 the dialog is 424 * 150 /
    // 100 = 636 by 669 pixels.
    const int scale = ctx().dpiScale > 0 ? ctx().dpiScale : 100;
    setFixedSize(424 * scale / 100, 446 * scale / 100);

    connect(rbRestore, &QRadioButton::clicked, this, &TimportData::rbClick);
    connect(rbAbgleich, &QRadioButton::clicked, this, &TimportData::rbClick);
    connect(chklst, &QListWidget::itemClicked, this, &TimportData::chklstClick);
    // itemChanged fires on every change of an item's check state, whatever caused it, so a tick
    // made without a mouse click also selects the merge option.
    connect(chklst, &QListWidget::itemChanged, this, &TimportData::chklstClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TimportData::~TimportData() = default;

RestoreChoice TimportData::choice() const
{
    RestoreChoice choice;
    // replaceAll follows the restore button alone; the ticked rows are collected in both cases.
    choice.replaceAll = rbRestore->isChecked();
    for (int i = 0; i < chklst->count(); ++i) {
        // The indexes are list rows, which follow the order of the children given to the
        // constructor.
        if (chklst->item(i)->checkState() == Qt::Checked)
            choice.ticked.insert(i);
    }
    return choice;
}

void TimportData::rbClick()
{
    // The warning icon tracks the restore option, and any choice enables OK.
    img1->setVisible(rbRestore->isChecked());
    btnOK->setEnabled(true);
}

void TimportData::chklstClick()
{
    // Both radio buttons have this dialog as parent, so Qt's auto-exclusivity unchecks rbRestore.
    // setChecked emits no clicked signal, which is why rbClick is called directly to hide the
    // warning and enable OK.
    rbAbgleich->setChecked(true);
    rbClick();
}
