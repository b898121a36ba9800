// The language keys the program reads, against the two shipped files: every key read by the
// code must have a text in French and in English (a missing one shows an empty message box or
// leaves a control in French), and every control key of a window must name a control of that
// window (else the text is never shown). The keys come from a scan of the sources, so that a
// new lookup is checked without anyone listing it here.
#include "FormApropos.h"
#include "FormCalculsTemporels.h"
#include "FormDate.h"
#include "FormDateHeure.h"
#include "FormEditeurGraf.h"
#include "FormExport.h"
#include "FormFavoris.h"
#include "FormHash.h"
#include "FormPassGen.h"
#include "FormPreferences.h"
#include "FormPurge.h"
#include "FormSearch.h"
#include "FormShutdown.h"
#include "FormTransfert.h"
#include "Formatting.h"
#include "KeyScan.h"
#include "LanguageFile.h"
#include "Mainform.h"
#include "PowerControl.h"
#include "RVProgressDialog.h"
#include "SettingsKey.h"
#include "SizeChart.h"
#include "TestEnv.h"

#include <QMenuBar>
#include <QtTest>

using keyscan::KeyUse;

namespace {

QString langPath(const QString &name)
{
    return QStringLiteral(RV_LANG_DIR "/") + name;
}

const QString kMain = QStringLiteral("FenetrePrincipale");

// The keys of the shipped French file, by section, as written.
QList<QPair<QString, QString>> fileKeys(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QPair<QString, QString>> keys;
    QString section;
    for (QString line : LanguageFile::decode(file.readAll()).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            section = line.mid(1, line.size() - 2);
        else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0 && !line.startsWith(QLatin1Char(';')))
            keys.append({section, line.left(eq).trimmed()});
    }
    return keys;
}

// A key of a numbered family ("Item%1") read by the code, as a pattern.
bool matchesUse(const KeyUse &use, const QString &section, const QString &key)
{
    if (use.section.compare(section, Qt::CaseInsensitive) != 0)
        return false;
    if (!use.key.contains(QLatin1String("%1")))
        return use.key.compare(key, Qt::CaseInsensitive) == 0;
    QStringList parts = use.key.split(QLatin1String("%1"));
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    const QString pattern = parts.join(QLatin1String("\\d+"));
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'), QRegularExpression::CaseInsensitiveOption)
        .match(key)
        .hasMatch();
}

class NoPower : public rv::platform::PowerControl
{
public:
    bool canPowerOff() override { return false; }
    bool powerOff(QString *error) override
    {
        *error = QStringLiteral("test");
        return false;
    }
};

PreferencesHost idleHost()
{
    return {[] { return QFont(); }, [] { return QFont(); }, [](const QFont &) {}, [](const QFont &) {},
            [](bool) {}, [] { return 0; }, [](int) {}, [](const QString &) {}, [] {}};
}

using Factory = std::function<std::unique_ptr<QWidget>(QWidget *host)>;

} // namespace

Q_DECLARE_METATYPE(Factory)

class tst_LangKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scanSeesEveryLookupForm_data();
    void scanSeesEveryLookupForm();
    void everyLookupHasAKnownSection();
    void keysReadHaveTexts_data();
    void keysReadHaveTexts();
    void controlKeysNameControls_data();
    void controlKeysNameControls();
    void keysReadByNothing();

private:
    keyscan::SourceScan m_scan;
    QSet<QString> m_controlKeys;   // "section/key" folded, matched to a control of its window
};

void tst_LangKeys::initTestCase()
{
    // The platform layer names its words without a section; the program hands it those of
    // "ErreursSysteme" at start, with the error names of its table as keys.
    const QHash<QString, keyscan::Lookup> known{
        {QStringLiteral("platformWord"), {0, -1, QStringLiteral("ErreursSysteme")}},
    };
    m_scan.run(QStringLiteral(RV_SOURCE_DIR "/src"), known);
    QFile status(QStringLiteral(RV_SOURCE_DIR "/src/platform/FileStatus.cpp"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    static const QRegularExpression errorName(QString::fromLatin1(R"re(\{\s*E\w+\s*,\s*"(E\w+)"\s*\})re"));
    int names = 0;
    for (auto it = errorName.globalMatch(QString::fromUtf8(status.readAll())); it.hasNext(); ++names)
        m_scan.uses.append({QStringLiteral("ErreursSysteme"), it.next().captured(1), status.fileName()});
    QVERIFY(names > 5);
}

// One lookup of each form the code uses, so that a scan gone blind to one fails here instead
// of passing every key of that form unchecked.
void tst_LangKeys::scanSeesEveryLookupForm_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    const auto row = [](const char *name, const char *section, const char *key) {
        QTest::newRow(name) << QString::fromLatin1(section) << QString::fromLatin1(key);
    };
    row("appText, literal section", "FenetrePrincipale", "StrNaPasPuetreLanc");
    row("appText, section constant", "FenetrePrincipale", "StrNvlVersion");
    row("helper of a header", "VuesShell", "PropProprietaire");
    row("helper declared in a header", "Transfert", "StrTitreCopie");
    row("member helper", "Transfert", "StrColonneElement");
    row("helper of one file", "FormPurge", "StrDossiersPredefinis");
    row("helper with a fallback", "Broyage", "StrRaisonNonEcrase");
    row("helper over a helper", "FenetrePrincipale", "StrSelect1objet");
    row("helper taking two keys", "RVProgressDialog", "StrJours");
    row("lambda helper", "FenetrePrincipale", "STR_FILE_SIZE_IN_MB");
    row("one of two keys", "FormSearch", "StrObjetsTrouves");
    row("table of keys", "FenetrePrincipale", "StrSupprimerIni1");
    row("utilwin::text with a section", "FormCalculsTemporels", "StrAns");
    row("helper over utilwin::text", "FormApropos", "StrSendMail");
    row("language file text()", "FormSearch", "FormSearch.FileSize.Caption");
    row("numbered family", "FormPreferences", "FormPreferences.TabSheet%1.Caption");
    row("numbered family made in a variable", "FormPassGen", "FormPassGen.rbgPwdType%1");
    row("platform word", "ErreursSysteme", "NomVide");
    row("error name table", "ErreursSysteme", "ENOENT");
}

void tst_LangKeys::scanSeesEveryLookupForm()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    const bool found = std::any_of(m_scan.uses.cbegin(), m_scan.uses.cend(), [&](const KeyUse &use) {
        return use.required && use.section == section && use.key == key;
    });
    QVERIFY2(found, qPrintable(QStringLiteral("[%1] %2 not found by the scan").arg(section, key)));
}

// Lookups in a section the scan cannot name: each is accounted for here, by what it reads.
void tst_LangKeys::everyLookupHasAKnownSection()
{
    const QStringList accounted{
        // The captions of a window's controls by their object names, and the main window's
        // menu entries and tree menu: the control-key check below covers them.
        QStringLiteral("app/LanguageFile.cpp:"),
        QStringLiteral("explorer/Mainform.cpp:"),
    };
    QStringList left;
    for (const QString &call : std::as_const(m_scan.unresolved)) {
        if (!std::any_of(accounted.cbegin(), accounted.cend(), [&](const QString &f) { return call.contains(f); }))
            left << call;
    }
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("lookups in a section the scan cannot name:\n") + left.join(QLatin1Char('\n'))));
}

void tst_LangKeys::keysReadHaveTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("French") << QStringLiteral("French.ini");
    QTest::newRow("English") << QStringLiteral("English.ini");
}

void tst_LangKeys::keysReadHaveTexts()
{
    QFETCH(QString, name);
    LanguageFile language;
    QVERIFY(language.load(langPath(name)));
    QStringList missing;
    for (const KeyUse &use : std::as_const(m_scan.uses)) {
        if (!use.required)
            continue;
        // A numbered family needs its first member at least.
        const QString key = QString(use.key).replace(QLatin1String("%1"), QLatin1String("1"));
        if (language.text(use.section, key).trimmed().isEmpty())
            missing << QStringLiteral("[%1] %2 (%3)").arg(use.section, key, use.where);
    }
    missing.removeDuplicates();
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no text for:\n") + missing.join(QLatin1Char('\n'))));
}

void tst_LangKeys::controlKeysNameControls_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("window");
    QTest::addColumn<Factory>("make");
    const auto row = [](const char *section, const char *window, Factory make) {
        QTest::newRow(section) << QString::fromLatin1(section) << QString::fromLatin1(window) << make;
    };
    row("FenetrePrincipale", "Mainform", [](QWidget *) { return std::make_unique<TMainform>(); });
    row("Transfert", "FormTransfert", [](QWidget *) { return std::make_unique<TFormTransfert>(); });
    row("RVProgressDialog", "RVProgressDialog", [](QWidget *) { return std::make_unique<TRVProgressDialog>(); });
    row("FormSearch", "FormSearch", [](QWidget *host) {
        return std::make_unique<TFormSearch>(host, QDir::homePath());
    });
    row("EditeurGraf", "EditeurGraf", [](QWidget *host) {
        return std::make_unique<TFormEditeurGraf>(new SizeChart(host), host);
    });
    row("rvExportDialog", "rvExportDialog", [](QWidget *) {
        return std::make_unique<TFormExport>(QDir::home().filePath(QStringLiteral("export.txt")), QStringList{});
    });
    row("FormPurge", "FormPurge", [](QWidget *host) {
        PurgeSources none{[] { return QStringList(); }, [] { return QList<QByteArray>(); },
                          [](QWidget *, const QString &) { return QString(); }};
        return std::make_unique<TFormPurge>(host, none);
    });
    row("FormHash", "FormHash", [](QWidget *host) {
        return std::make_unique<TFormHash>(host, [] { return SelectionList(); });
    });
    row("FormPassGen", "FormPassGen", [](QWidget *) { return std::make_unique<TFormPassGen>(); });
    row("FormDate", "FormDate", [](QWidget *) { return std::make_unique<TFormDate>(); });
    row("FormCalculsTemporels", "FormCalculsTemporels", [](QWidget *host) {
        return std::make_unique<TFormCalculsTemporels>(host);
    });
    row("FormShutdown", "FormShutdown", [](QWidget *host) {
        return std::make_unique<TFormShutdown>(host, std::make_unique<NoPower>());
    });
    row("FormDateHeure", "FormDateHeure", [](QWidget *) {
        return std::make_unique<TFormDateHeure>(nullptr, SelectionList());
    });
    row("FormApropos", "FormApropos", [](QWidget *) {
        return std::make_unique<TFormApropos>(nullptr, [] { return MachineFacts(); }, [](const QUrl &) { return true; });
    });
    row("FormPreferences", "FormPreferences", [](QWidget *) {
        return std::make_unique<TFormPreferences>(nullptr, idleHost());
    });
    row("FormFavoris", "FormFavoris", [](QWidget *) { return std::make_unique<TFormFavoris>(); });
}

// "Window.Control.Caption", "Window.Control.Hint", "Window.Control.ItemN" (.Lines) and, for a menu
// bar, "Window.Bar.Control.Caption": the control must be in the window, or the key read by the
// window's own code. "Window.Caption" must give the window's title.
void tst_LangKeys::controlKeysNameControls()
{
    QFETCH(QString, section);
    QFETCH(QString, window);
    QFETCH(Factory, make);
    {
        // No language file, no chooser: the window is built with its design texts.
        SettingsKey key(SettingsKey::Access::ReadWrite);
        QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
        key.writeInteger(QStringLiteral("FnumLangue"), 5);
    }
    // The English texts, so that a window's own caption key shows in its title.
    LanguageFile english;
    QVERIFY(english.load(langPath(QStringLiteral("English.ini"))));
    setAppLanguageFile(&english);
    QWidget host;
    const std::unique_ptr<QWidget> form = make(&host);
    setAppLanguageFile(nullptr);
    QSet<QString> names;
    QSet<QString> bars;
    for (QObject *object : form->findChildren<QObject *>()) {
        names.insert(object->objectName().toCaseFolded());
        if (qobject_cast<QMenuBar *>(object))
            bars.insert(object->objectName().toCaseFolded());
    }
    // "Lines": the lines of a note.
    static const QRegularExpression property(QStringLiteral("^(?:Caption|Hint|Lines|Item\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    QStringList faults;
    int checked = 0;
    for (const auto &[keySection, key] : fileKeys(langPath(QStringLiteral("French.ini")))) {
        if (keySection.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        QStringList parts = key.split(QLatin1Char('.'));
        if (parts.size() < 2 || !property.match(parts.last()).hasMatch())
            continue;   // a message
        const bool readByCode = std::any_of(m_scan.uses.cbegin(), m_scan.uses.cend(),
                                            [&](const KeyUse &use) { return matchesUse(use, section, key); });
        parts.removeLast();
        if (parts.first().compare(window, Qt::CaseInsensitive) == 0)
            parts.removeFirst();
        bool named = false;
        if (parts.isEmpty() && key.endsWith(QLatin1String(".Caption"), Qt::CaseInsensitive))
            named = form->windowTitle() == english.text(section, key);   // the window's title
        else if (parts.size() == 1)
            named = names.contains(parts[0].toCaseFolded());
        else if (parts.size() == 2)
            named = bars.contains(parts[0].toCaseFolded()) && names.contains(parts[1].toCaseFolded());
        if (named)
            m_controlKeys.insert(section.toCaseFolded() + QLatin1Char('/') + key.toCaseFolded());
        else if (!readByCode)
            faults << key;
        ++checked;
    }
    QVERIFY(checked > 0);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("keys naming no control of %1:\n").arg(window) + faults.join(QLatin1Char('\n'))));
}

// Keys of the files that nothing reads: listed, not failed, since a text may wait for a
// control or a message still to come.
void tst_LangKeys::keysReadByNothing()
{
    QStringList unread;
    for (const auto &[section, key] : fileKeys(langPath(QStringLiteral("French.ini")))) {
        if (m_controlKeys.contains(section.toCaseFolded() + QLatin1Char('/') + key.toCaseFolded()))
            continue;
        if (std::none_of(m_scan.uses.cbegin(), m_scan.uses.cend(), [&](const KeyUse &use) { return matchesUse(use, section, key); }))
            unread << QStringLiteral("[%1] %2").arg(section, key);
    }
    if (!unread.isEmpty())
        qInfo().noquote() << "keys read by nothing:\n" + unread.join(QLatin1Char('\n'));
}

RV_TEST_MAIN(tst_LangKeys)
#include "tst_langkeys.moc"
