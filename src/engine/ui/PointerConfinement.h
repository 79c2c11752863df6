#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// Stands in for confining the hidden pointer to a corner of the screen: while hidden() holds, the
// widgets on the stage get no mouse-enter and no button events, and a press on any of them reaches the
// stage itself as a press on its background. Watches the whole application; lives as long as the stage.
class PointerConfinement final : public QObject
{
public:
    PointerConfinement(QWidget *stage, std::function<bool()> hidden);
    ~PointerConfinement() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_stage;
    std::function<bool()> m_hidden;
};
