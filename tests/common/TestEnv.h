#pragma once
// Every test executable starts through RV_TEST_MAIN: before Qt reads a single path, HOME and
// the XDG folders point into a fresh temporary folder, so no test can reach the real user's
// settings, trash, thumbnails or files, whether it runs under CTest or by hand.
#include <QTemporaryDir>
#if __has_include(<QApplication>)
#include <QApplication>
#endif
#include <QtTest>
#include <cstdlib>

namespace rvtest {

inline QTemporaryDir &sandbox()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/rvtest-XXXXXX"));
    return dir;
}

inline void isolateUserFolders()
{
    const QByteArray root = sandbox().path().toUtf8();
    const std::pair<const char *, const char *> vars[] = {
        {"HOME", "/home"}, {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"}, {"XDG_STATE_HOME", "/state"}};
    for (const auto &[name, sub] : vars) {
        const QByteArray path = root + sub;
        QDir().mkpath(QString::fromUtf8(path));
        qputenv(name, path);
    }
    qunsetenv("XDG_CONFIG_DIRS");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace rvtest

// QTEST_MAIN with the user folders isolated first. Use RV_TEST_MAIN_CORE for tests that need
// no widgets.
#define RV_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char **argv)                                                          \
    {                                                                                        \
        rvtest::isolateUserFolders();                                                        \
        QApplication app(argc, argv);                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                             \
        TestObject tc;                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                           \
        return QTest::qExec(&tc, argc, argv);                                                \
    }

#define RV_TEST_MAIN_CORE(TestObject)                                                        \
    int main(int argc, char **argv)                                                          \
    {                                                                                        \
        rvtest::isolateUserFolders();                                                        \
        QCoreApplication app(argc, argv);                                                    \
        TestObject tc;                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                           \
        return QTest::qExec(&tc, argc, argv);                                                \
    }
