#pragma once

#include <QDialog>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

// Acts on the modal dialogs of a test in the order they open: each dialog that opens is handed to the
// next action, which runs inside the dialog's own loop. A dialog of another class than expected, or
// one with no action left, fails the test and is rejected, as is a dialog its action left open; actions
// left over fail the test at the end.
class ModalDriver final : public QObject
{
public:
    ModalDriver();
    ~ModalDriver() override;

    template <typename D> ModalDriver &then(std::function<void(D &)> action)
    {
        m_actions.push_back([action](QDialog &dialog) {
            if (auto *d = qobject_cast<D *>(&dialog)) {
                action(*d);
                return;
            }
            ADD_FAILURE() << "unexpected dialog " << dialog.metaObject()->className();
            dialog.reject();
        });
        return *this;
    }
    size_t remaining() const { return m_actions.size(); }

private:
    void poll();

    QTimer m_timer;
    std::deque<std::function<void(QDialog &)>> m_actions;
};
