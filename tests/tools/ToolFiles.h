#pragma once
// Small files for the rename and date tests: each named file holds its own name, so that a
// test can tell after a rename which item a name now stands for.
#include <QFile>
#include <QStringList>
#include <QtTest>

inline void makeFiles(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
}
