// rvbench digest FILE: the fingerprint window's three digests of FILE in one read.
// rvbench password COUNT LENGTH SETS [SEPARATOR]: COUNT passwords from the generator.
#include "rvbench.h"

#include "FileDigests.h"
#include "PasswordBuilder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

int benchDigest(const QStringList &args)
{
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: rvbench digest FILE\n";
        return 2;
    }
    // The flag is never set, so the read is never cancelled from here.
    const std::atomic<bool> noCancel{false};
    QElapsedTimer timer;
    timer.start();
    // A single read of the file yields all three digests.
    const FileDigests d = computeFileDigests(QFile::encodeName(args.at(0)), noCancel);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // On failure only the error is printed, with no summary line, and the exit code is 1.
    if (!d.ok) {
        QTextStream(stderr) << d.error << '\n';
        return 1;
    }
    QTextStream(stdout) << "engine=digest bytes=" << d.bytes << " seconds=" << QString::number(seconds, 'f', 3)
                        << " crc32=" << d.crc32 << " md5=" << d.md5 << " sha512=" << d.sha512 << '\n';
    return 0;
}

namespace {

// SETS: "L" letters, "D" digits, "LD" (or "DL") both, as the window's three types.
int typeOfSets(const QString &sets)
{
    const QString s = sets.toUpper();
    const bool letters = s.contains(QLatin1Char('L'));
    const bool digits = s.contains(QLatin1Char('D'));
    // After upper-casing, the text must have one or two characters and each must be L or D. For
    // example, "ld" passes, and so do "LL" and "DD", but "X" or "LDL" give -1.
    if (s.isEmpty() || s.size() > 2 || s.count(QLatin1Char('L')) + s.count(QLatin1Char('D')) != s.size())
        return -1;
    // Maps the sets to a type: 0 for letters only, 1 for digits only and 2 for both.
    return letters && digits ? 2 : letters ? 0 : 1;
}

} // namespace

int benchPassword(const QStringList &args)
{
    // The lambda returns 2, so each failing check can end the command with return usage().
    const auto usage = [] {
        QTextStream(stderr) << "usage: rvbench password COUNT LENGTH SETS [SEPARATOR]\n"
                               "  LENGTH 3..100; SETS: L letters, D digits, LD both;\n"
                               "  SEPARATOR: - or _ followed by the count, e.g. -1 or _3 (1..100)\n";
        return 2;
    };
    if (args.size() < 3 || args.size() > 4)
        return usage();
    bool countOk = false;
    bool lengthOk = false;
    const qint64 count = args.at(0).toLongLong(&countOk);
    const int length = args.at(1).toInt(&lengthOk);
    const int type = typeOfSets(args.at(2));
    QChar separator = QLatin1Char('-');
    int separators = 0;
    if (args.size() == 4) {
        const QString sep = args.at(3);
        bool ok = false;
        // The count follows the first character: "_3" gives '_' and 3, while a lone "-" fails the
        // conversion and shows the usage.
        separators = sep.mid(1).toInt(&ok);
        // Emptiness is tested first, so at(0) is never read on an empty string.
        if (sep.isEmpty() || (sep.at(0) != QLatin1Char('-') && sep.at(0) != QLatin1Char('_')) || !ok || separators < 1 || separators > 100)
            return usage();
        separator = sep.at(0);
    }
    // A count of zero passes, prints nothing and exits with 0.
    if (!countOk || count < 0 || !lengthOk || length < 3 || length > 100 || type < 0)
        return usage();
    QTextStream out(stdout);
    // One password per line, each from a fresh call with the same settings.
    for (qint64 i = 0; i < count; ++i)
        out << passgen::makePassword(type, length, separator, separators) << '\n';
    return 0;
}
