// The visual styles: names matched without regard to case, every shipped style loads with its
// palette, and an unknown name changes nothing.
#include "ImageForm.h"
#include "TestEnv.h"
#include "VisualStyle.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QtTest>

// Applies styles to the running application, so each test leaves the "Windows" look behind for the
// next one.
class tst_VisualStyle : public QObject
{
    Q_OBJECT
private slots:
    void findByName_data();
    void findByName();
    void everyStyleApplies();
    void unknownStyleChangesNothing();
    void paletteHeader();
    void imagePreview();
};

void tst_VisualStyle::findByName_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found");
    QTest::newRow("platform look") << QStringLiteral("Windows") << QStringLiteral("Windows");
    // Lookup ignores case but returns the name as shipped.
    QTest::newRow("other case") << QStringLiteral("metro BLUE") << QStringLiteral("Metro Blue");
    QTest::newRow("unknown") << QStringLiteral("Carbon") << QString();
    // A null name matches no style.
    QTest::newRow("empty") << QString() << QString();
}

void tst_VisualStyle::findByName()
{
    QFETCH(QString, asked);
    QFETCH(QString, found);
    QCOMPARE(findVisualStyle(asked), found);
}

void tst_VisualStyle::everyStyleApplies()
{
    const QStringList names = visualStyleNames();
    // The count of shipped styles, including the platform look.
    QCOMPARE(names.size(), 8);
    for (const QString &name : names) {
        QVERIFY2(applyVisualStyle(name), qPrintable(name));
        // "Windows" is the platform look and sets no style sheet, so only the other styles must
        // bring one.
        if (name != QLatin1String("Windows")) {
            QVERIFY2(!qApp->styleSheet().isEmpty(), qPrintable(name));
            // Text stays readable on its background.
            const QPalette p = QApplication::palette();
            QVERIFY2(p.color(QPalette::Text) != p.color(QPalette::Base), qPrintable(name));
        }
    }
    // Back to the platform look, which clears the sheet.
    QVERIFY(applyVisualStyle(QStringLiteral("Windows")));
    QVERIFY(qApp->styleSheet().isEmpty());
}

void tst_VisualStyle::unknownStyleChangesNothing()
{
    // A real style is applied first so that the unknown name is checked against a non-empty sheet
    // and palette.
    QVERIFY(applyVisualStyle(QStringLiteral("Slate Classico")));
    const QString sheet = qApp->styleSheet();
    const QColor window = QApplication::palette().color(QPalette::Window);
    QVERIFY(!applyVisualStyle(QStringLiteral("No Such Style")));
    QCOMPARE(qApp->styleSheet(), sheet);
    QCOMPARE(QApplication::palette().color(QPalette::Window), window);
    QVERIFY(applyVisualStyle(QStringLiteral("Windows")));
}

void tst_VisualStyle::paletteHeader()
{
    QPalette base;
    base.setColor(QPalette::Link, Qt::red);
    // Keys in the header comment ignore case (`@window`, `@Text`). The unknown `@bogus` is
    // dropped.
    const QPalette p = paletteFromStyleSheet(QStringLiteral("/* @window=#102030 @Text=#FFFFFF @bogus=#000000 */"), base);
    QCOMPARE(p.color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    QCOMPARE(p.color(QPalette::Text), QColor(Qt::white));
    // A role the header does not name keeps the colour of the base palette.
    QCOMPARE(p.color(QPalette::Link), QColor(Qt::red));
}

void tst_VisualStyle::imagePreview()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("photo.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(picture));
    // The file has a picture's extension but text content, so `showPicture()` must reject it by
    // what it holds.
    const QString text = dir.filePath(QStringLiteral("notes.png"));   // a picture's name, not its content
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    TImageForm preview;
    const QRect place(100, 80, 400, 300);
    // A rejected file leaves the preview hidden.
    QVERIFY(!preview.showPicture(text, place));
    QVERIFY(!preview.isVisible());
    QVERIFY(preview.showPicture(picture, place));
    QVERIFY(preview.isVisible());
    // The preview takes exactly the rectangle it was given.
    QCOMPARE(preview.geometry(), place);
    // Space closes the preview.
    QTest::keyClick(&preview, Qt::Key_Space);
    QVERIFY(!preview.isVisible());
}

RV_TEST_MAIN(tst_VisualStyle)
#include "tst_visualstyle.moc"
