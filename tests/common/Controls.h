#pragma once
// Finding a window's controls by their objectName in GUI tests.
#include <QObject>
#include <QtGlobal>

namespace rvtest {

// The child of 'window' named 'name'; stops the test run when there is none, as every later
// step would fail on it.
template <typename T>
T *child(QObject *window, const char *name)
{
    T *w = window->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace rvtest
