#pragma once
// Every test executable starts through RV_TEST_MAIN: before Qt reads a single path, HOME and
// the XDG folders point into a fresh temporary folder, so no test can reach the real user's
// settings, trash, thumbnails or files, whether it runs under CTest or by hand.
#include <QProcess>
#include <QTemporaryDir>
#if __has_include(<QApplication>)
#include <QApplication>
#endif
#include <QtTest>
#include <cstdlib>
#include <sys/stat.h>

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
    // Temporary folders of the tests go into the sandbox too, so that what Qt cannot remove
    // (names that are not UTF-8, trees deeper than the path limit) goes with it at the end.
    // Open like /tmp itself, so that a test may hand a folder to a child that dropped root.
    const QByteArray tmp = root + "/tmp";
    QDir().mkpath(QString::fromUtf8(tmp));
    ::chmod(root.constData(), 0711);
    ::chmod(tmp.constData(), 01777);
    qputenv("TMPDIR", tmp);
    qunsetenv("XDG_CONFIG_DIRS");
    // The update check of a main window under test asks a local port where nothing listens,
    // never the publisher's site.
    qputenv("RAVENDOLE_UPDATE_URL", "http://127.0.0.1:1/version");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Removes the whole sandbox by its bytes and at any depth (rm works on directory descriptors;
// QDir::removeRecursively skips names that are not UTF-8).
inline void removeSandbox()
{
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), sandbox().path()});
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
        const int result = QTest::qExec(&tc, argc, argv);                                    \
        rvtest::removeSandbox();                                                             \
        return result;                                                                       \
    }

#define RV_TEST_MAIN_CORE(TestObject)                                                        \
    int main(int argc, char **argv)                                                          \
    {                                                                                        \
        rvtest::isolateUserFolders();                                                        \
        QCoreApplication app(argc, argv);                                                    \
        TestObject tc;                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                           \
        const int result = QTest::qExec(&tc, argc, argv);                                    \
        rvtest::removeSandbox();                                                             \
        return result;                                                                       \
    }
