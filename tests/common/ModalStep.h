#pragma once
// Driving a window that a test opens modally: the step runs on the dialog once its event loop
// has started, and must end it.
#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace rvtest {

// Runs 'step' on the modal dialog that the next turn of the event loop shows.
template <typename Dialog>
void onNextModal(std::function<void(Dialog *)> step)
{
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        step(dialog);
    });
}

} // namespace rvtest
