// Starting the desktop's programs: desktop-entry command lines and the choice of the text
// editor, on a fixture of XDG folders.
#include "Launcher.h"
#include "TestEnv.h"
#include "UserDirs.h"

#include <QtTest>

using rv::platform::Command;

class tst_Launcher : public QObject
{
    Q_OBJECT
private slots:
    void desktopExec_data();
    void desktopExec();
    void textEditorSkipsTerminalPrograms();
    void commandForFile_data();
    void commandForFile();
};

// Each row names an Exec line and the program and arguments it must split into. A field code such
// as %U or %F disappears with nothing in its place. Double quotes keep a program path that holds a
// blank as one word. "%%" becomes a single "%". An empty line gives an empty program and no
// arguments.
void tst_Launcher::desktopExec_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("field code dropped") << QStringLiteral("gedit %U") << QStringLiteral("gedit") << QStringList{};
    QTest::newRow("quoted path with a blank") << QStringLiteral("\"/opt/My Editor/edit\" --new-window %F")
                                              << QStringLiteral("/opt/My Editor/edit") << QStringList{"--new-window"};
    QTest::newRow("escaped percent kept") << QStringLiteral("tool --ratio=100%%") << QStringLiteral("tool")
                                          << QStringList{"--ratio=100%"};
    QTest::newRow("empty line") << QString() << QString() << QStringList{};
}

// Program and arguments are compared separately, so a word merged into the program or left in the
// argument list fails one of the two comparisons.
void tst_Launcher::desktopExec()
{
    QFETCH(QString, exec);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    const Command command = rv::platform::commandFromDesktopExec(exec);
    QCOMPARE(command.program, program);
    QCOMPARE(command.arguments, arguments);
}

void tst_Launcher::textEditorSkipsTerminalPrograms()
{
    // The folder is removed when the test returns, and pointing XDG_DATA_DIRS at it leaves only
    // the entries written below under the data home.
    QTemporaryDir systemData;
    qputenv("XDG_DATA_DIRS", systemData.path().toUtf8());   // nothing of the real system
    qunsetenv("XDG_CURRENT_DESKTOP");
    const QString apps = rv::platform::dataHome() + QStringLiteral("/applications");
    QVERIFY(QDir().mkpath(apps));
    // Every entry gets the same header, an application for text/plain, so the three entries differ
    // only in the Exec and Terminal lines passed as body.
    const auto writeEntry = [&](const QString &name, const QByteArray &body) {
        QFile file(apps + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nMimeType=text/plain;\n" + body);
    };
    writeEntry(QStringLiteral("console-editor.desktop"), "Exec=sh %F\nTerminal=true\n");
    writeEntry(QStringLiteral("missing-editor.desktop"), "Exec=/nonexistent/editor %F\n");
    writeEntry(QStringLiteral("window-editor.desktop"), "Exec=sh --new %F\n");
    QVERIFY(QDir().mkpath(rv::platform::configHome()));
    QFile mimeapps(rv::platform::configHome() + QStringLiteral("/mimeapps.list"));
    QVERIFY(mimeapps.open(QIODevice::WriteOnly));
    // The default list orders the entries: the first runs in a terminal and the second names a
    // program that is not there. textEditorCommand must pass over both, in that order, and settle
    // on the third.
    mimeapps.write("[Default Applications]\ntext/plain=console-editor.desktop;missing-editor.desktop;window-editor.desktop;\n");
    mimeapps.close();

    // The chosen Exec line "sh --new %F" loses its field code, which leaves program sh and the
    // single argument --new.
    const Command editor = rv::platform::textEditorCommand();
    QCOMPARE(editor.program, QStringLiteral("sh"));
    QCOMPARE(editor.arguments, QStringList{QStringLiteral("--new")});
}

// Each row gives the words expected after the file is put into the Exec line, program first. %f
// inserts the path as it is, blank included. %U inserts a file URL, where byte 0xE9 is not valid
// UTF-8 and is written as %E9. A line with no code gets the path appended. Other codes such as %i
// vanish, while %% becomes "%".
void tst_Launcher::commandForFile_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("words");   // program first
    QTest::newRow("path code") << QStringLiteral("gimp %f") << QByteArray("/tmp/a b.png")
                               << QStringList{"gimp", "/tmp/a b.png"};
    // A URL keeps every byte of a name that is not UTF-8.
    QTest::newRow("url code keeps the bytes") << QStringLiteral("vlc --started-from-file %U") << QByteArray("/m/caf\xe9.mp3")
                                              << QStringList{"vlc", "--started-from-file", "file:///m/caf%E9.mp3"};
    QTest::newRow("no code: the path is appended") << QStringLiteral("mousepad") << QByteArray("/x.txt")
                                                   << QStringList{"mousepad", "/x.txt"};
    QTest::newRow("other codes dropped, %% kept") << QStringLiteral("app --icon %i --rate 50%% %f")
                                                 << QByteArray("/f") << QStringList{"app", "--icon", "--rate", "50%", "/f"};
    // An empty Exec line must give an invalid command; the row shows this with an empty word list.
    QTest::newRow("empty line") << QString() << QByteArray("/f") << QStringList{};
}

void tst_Launcher::commandForFile()
{
    QFETCH(QString, exec);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, words);
    const rv::platform::Command command = rv::platform::commandForFile(exec, file);
    // A row expecting no words expects an invalid command. Only a valid command is compared word
    // by word, its program put in front of its arguments.
    QCOMPARE(command.isValid(), !words.isEmpty());
    if (command.isValid())
        QCOMPARE(QStringList{command.program} + command.arguments, words);
}

RV_TEST_MAIN_CORE(tst_Launcher)
#include "tst_launcher.moc"
