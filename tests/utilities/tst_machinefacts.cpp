#include "MachineFacts.h"
#include "TestEnv.h"

#include <QRandomGenerator>

namespace {

// One SMBIOS structure: header (type, length, handle), formatted area, string set.
QByteArray structure(quint8 type, QByteArray formatted, const QList<QByteArray> &strings, quint16 handle = 0)
{
    QByteArray s;
    s.append(char(type)).append(char(4 + formatted.size())).append(char(handle & 0xFF)).append(char(handle >> 8));
    s += formatted;
    for (const QByteArray &text : strings)
        s += text + '\0';
    if (strings.isEmpty())
        s += '\0';
    return s + '\0';
}

// A Processor Information structure of the SMBIOS 2.6 size (0x28 bytes), its version string
// numbered 'versionString' and its core count 'cores'.
QByteArray processor(quint8 versionString, quint8 cores, const QList<QByteArray> &strings)
{
    QByteArray f(0x28 - 4, '\0');
    f[0x04 - 4] = 1;                   // socket designation: string 1
    f[0x10 - 4] = char(versionString);
    f[0x23 - 4] = char(cores);
    f[0x25 - 4] = char(cores * 2);     // thread count, not shown
    return structure(4, f, strings);
}

// A table as a two-socket server's firmware lays it out: BIOS, system, two processors, a
// cache structure, the end.
QByteArray twoPackageTable()
{
    return structure(0, QByteArray(0x14, '\x01'), {"Firmware Maker", "1.2.3", "01/02/2020"})
           + structure(1, QByteArray(0x15, '\x00'), {"Board Maker", "Server"})
           + processor(2, 8, {"CPU0", "Example(R) Processor E5-2600 @ 2.10GHz", "Maker"})
           + processor(2, 12, {"CPU1", "Example(R) Processor E5-2690 @ 2.60GHz", "Maker"})
           + structure(7, QByteArray(0x0F, '\x00'), {"L1 Cache"})
           + structure(127, {}, {});
}

} // namespace

class tst_MachineFacts : public QObject
{
    Q_OBJECT
private slots:
    void smbiosProcessors_data();
    void smbiosProcessors();
    void truncatedTablesNeverReadPastTheEnd();
    void randomBytes();
    void cpuinfoGroupsByPackage();
    void operatingSystem_data();
    void operatingSystem();
};

void tst_MachineFacts::smbiosProcessors_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("text");
    QTest::newRow("two packages, one after the other")
        << twoPackageTable()
        << "Example(R) Processor E5-2600 @ 2.10GHz (8 cores)Example(R) Processor E5-2690 @ 2.60GHz (12 cores)";
    // A laptop table: one processor whose version string is padded with blanks, and no end
    // structure (the table simply ends).
    QTest::newRow("one processor, padded name, no end marker")
        << structure(0, QByteArray(0x14, '\0'), {"Maker"}) + processor(1, 4, {"  Mobile CPU 2.4GHz  "})
        << "Mobile CPU 2.4GHz (4 cores)";
    QTest::newRow("version string 0 is empty") << processor(0, 2, {"Socket"}) << " (2 cores)";
    QTest::newRow("version string past the set is empty") << processor(5, 2, {"Socket"}) << " (2 cores)";
    QTest::newRow("no processor structure") << structure(0, QByteArray(0x14, '\0'), {"Maker"}) << "";
    QTest::newRow("nothing after the end structure counts")
        << structure(127, {}, {}) + processor(1, 4, {"Hidden"}) << "";
    QByteArray old(0x1A - 4, '\0');   // an SMBIOS 2.0 processor: no core count byte
    old[0x10 - 4] = 1;
    QTest::newRow("old structure without a core count") << structure(4, old, {"Old CPU"}) << "Old CPU (0 cores)";
    QByteArray many(0x30 - 4, '\0');  // 3.0: 0xFF says "see Core Count 2"
    many[0x10 - 4] = 1;
    many[0x23 - 4] = char(0xFF);
    many[0x2A - 4] = char(0x2C);
    many[0x2B - 4] = char(0x01);
    QTest::newRow("core count over 255") << structure(4, many, {"Big CPU"}) << "Big CPU (300 cores)";
}

void tst_MachineFacts::smbiosProcessors()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, text);
    QCOMPARE(processorListText(::smbiosProcessors(table)), text);
}

void tst_MachineFacts::truncatedTablesNeverReadPastTheEnd()
{
    // Each prefix is copied into a buffer of its own size, so that AddressSanitizer sees any
    // read past its end.
    const QByteArray table = twoPackageTable();
    for (qsizetype size = 0; size <= table.size(); ++size) {
        const QByteArray prefix(table.constData(), size);
        const QList<ProcessorEntry> found = ::smbiosProcessors(prefix);
        QVERIFY(found.size() <= 2);
    }
}

void tst_MachineFacts::randomBytes()
{
    QRandomGenerator random(20241214);
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes(random.bounded(300), '\0');
        for (char &c : bytes)
            c = char(random.bounded(256));
        if (round % 2)   // half of them begin like a processor structure, to get further in
            bytes.prepend(processor(1, 2, {"X"}).left(random.bounded(40)));
        (void)::smbiosProcessors(bytes);
    }
}

void tst_MachineFacts::cpuinfoGroupsByPackage()
{
    QByteArray text;
    const char *packages[] = {"0", "1", "0", "1"};
    for (int i = 0; i < 4; ++i) {
        text += "processor\t: " + QByteArray::number(i) + "\nmodel name\t: "
                + (packages[i][0] == '0' ? "Alpha  CPU" : "Beta CPU") + "\nphysical id\t: " + packages[i]
                + "\ncpu cores\t: 2\n\n";
    }
    QCOMPARE(processorListText(cpuinfoProcessors(text)), QStringLiteral("Alpha CPU (2 cores)Beta CPU (2 cores)"));
    // Without package numbers (some virtual machines, other architectures): one entry.
    QCOMPARE(cpuinfoProcessors("processor : 0\nmodel name : Solo\n\nprocessor : 1\nmodel name : Solo\n").size(), 1);
    QCOMPARE(cpuinfoProcessors(QByteArray()).size(), 0);
}

void tst_MachineFacts::operatingSystem_data()
{
    QTest::addColumn<QByteArray>("osRelease");
    QTest::addColumn<QString>("name");
    QTest::newRow("name and version") << QByteArray("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                                    "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n")
                                      << "Debian GNU/Linux 12 (bookworm)";
    QTest::newRow("rolling release without version") << QByteArray("NAME=Arch\n# comment\nID=arch\n") << "Arch";
    QTest::newRow("pretty name only") << QByteArray("PRETTY_NAME='Tiny OS'\n") << "Tiny OS";
    QTest::newRow("empty") << QByteArray() << "";
}

void tst_MachineFacts::operatingSystem()
{
    QFETCH(QByteArray, osRelease);
    QFETCH(QString, name);
    QCOMPARE(operatingSystemName(osRelease), name);
}

RV_TEST_MAIN_CORE(tst_MachineFacts)
#include "tst_machinefacts.moc"
