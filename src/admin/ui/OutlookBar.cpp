/*
 * Makes the grey vertical bar of fixed width that holds the large navigation buttons; addButton
 * appends one button at a time under the earlier ones.
 */
#include "OutlookBar.h"

#include "admin/AdminPictures.h"

#include <QAction>
#include <QToolButton>
#include <QVBoxLayout>

OutlookBar::OutlookBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Obar1"));
    setFixedWidth(109);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 12, 4, 12);
    layout->setSpacing(14);
    // The bar starts with only a stretch, which addButton keeps as the last item so the buttons
    // gather at the top.
    layout->addStretch();
}

OutlookBar::~OutlookBar() = default;

void OutlookBar::addButton(const QString &caption, int picture, QAction *action)
{
    auto *b = new QToolButton(this);
    b->setText(caption);
    b->setIcon(QIcon(AdminPictures::outlook(picture)));
    b->setIconSize(QSize(48, 48));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(100, 74);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; } QToolButton:hover { border: 1px "
                                    "solid #d0d0d0; } QToolButton:pressed { border: 1px solid #404040; }"));
    // The index is taken before appending, so it equals the button's position in m_buttons.
    const int index = static_cast<int>(m_buttons.size());
    connect(b, &QToolButton::clicked, this, [this, action, index] {
        action->trigger();
        emit buttonClicked(index);
    });
    m_buttons << b;
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // count() - 1 is the stretch's position; inserting there adds the button after the existing
    // ones.
    layout->insertWidget(layout->count() - 1, b, 0, Qt::AlignHCenter);
}
