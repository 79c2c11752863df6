#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QToolButton;

// The bar on the left of the main window: large buttons with 48 x 48 pictures and white captions, each
// running its action and then reporting the click.
class OutlookBar final : public QWidget
{
    Q_OBJECT
public:
    explicit OutlookBar(QWidget *parent = nullptr);
    ~OutlookBar() override;

    void addButton(const QString &caption, int picture, QAction *action);
    const QList<QToolButton *> &buttons() const { return m_buttons; }

signals:
    // After the button's action ran.
    void buttonClicked(int index);

private:
    QList<QToolButton *> m_buttons;
};
