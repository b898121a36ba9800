// The shipped language files: both must load, hold the same keys, and give every message the
// same place holders, so that switching the language can neither lose a text nor make a
// formatting call read an argument that is not there.
#include "LanguageFile.h"
#include "TestEnv.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

const QString kMain = QStringLiteral("FenetrePrincipale");

QString langPath(const QString &name)
{
    return QStringLiteral(RV_LANG_DIR "/") + name;
}

struct Entry
{
    QString section;
    QString key;
    int line = 0;
};

// The sections and keys of a file as they are written, line by line, with whatever the
// reader would drop or shadow without a word.
struct RawIni
{
    QList<Entry> entries;
    QStringList problems;
};

RawIni readRaw(const QString &path)
{
    RawIni raw;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        raw.problems << QStringLiteral("cannot read %1").arg(path);
        return raw;
    }
    const QString text = LanguageFile::decode(file.readAll());
    QString section;
    QSet<QString> sections;
    QSet<QString> keys;   // "section\nkey", folded as the reader folds them
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const int number = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                raw.problems << QStringLiteral("line %1: unclosed section header").arg(number);
            section = line.mid(1, line.size() - 2).trimmed();
            if (sections.contains(section.toCaseFolded()))
                raw.problems << QStringLiteral("line %1: section [%2] repeated, its keys are ignored").arg(number).arg(section);
            sections.insert(section.toCaseFolded());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            raw.problems << QStringLiteral("line %1: neither a section, a comment nor key=value").arg(number);
            continue;
        }
        if (section.isEmpty()) {
            raw.problems << QStringLiteral("line %1: key before any section").arg(number);
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString folded = section.toCaseFolded() + QLatin1Char('\n') + key.toCaseFolded();
        if (keys.contains(folded))
            raw.problems << QStringLiteral("line %1: key %2 repeated, the later text is never read").arg(number).arg(key);
        keys.insert(folded);
        raw.entries.append({section, key, number});
    }
    return raw;
}

QHash<QString, Entry> byFoldedName(const RawIni &raw)
{
    QHash<QString, Entry> map;
    for (const Entry &e : raw.entries)
        map.insert(e.section.toCaseFolded() + QLatin1Char('/') + e.key.toCaseFolded(), e);
    return map;
}

// The place holders of a printf-style pattern in order ("%s", "%.2f", "%%"); a "%" that
// starts no valid conversion shows as "%?" so that it never matches a real one.
QStringList printfTokens(const QString &text)
{
    static const QRegularExpression conversion(QStringLiteral(
        "%(?:%|[-+ #0]*(?:\\*|\\d+)?(?:\\.(?:\\*|\\d+))?(?:hh|h|ll|l|L|q|j|z|t)?[diouxXeEfFgGaAcsp])"));
    QStringList tokens;
    qsizetype pos = 0;
    while ((pos = text.indexOf(QLatin1Char('%'), pos)) >= 0) {
        const QRegularExpressionMatch m = conversion.match(text, pos, QRegularExpression::NormalMatch,
                                                     QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            tokens << m.captured();
            pos += m.capturedLength();
        } else {
            tokens << QStringLiteral("%?");
            ++pos;
        }
    }
    return tokens;
}

// The digit placeholders of a number-format pattern ("#,##0.00" of "#,##0.00 Mo").
QStringList numberPatternTokens(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("[#0][#0,.]*"));
    QStringList tokens;
    for (auto it = digits.globalMatch(text); it.hasNext();)
        tokens << it.next().captured();
    return tokens;
}

// What French typography asks of a text: a non-breaking space (plain or narrow) before a
// closing ":", ";", "?" or "!", « » quotes with a non-breaking space inside, no straight
// double quote, and the capital of "à" kept ("À partir"). A mark followed by a letter or a
// digit ("C:\\", "12:30", "http://") is not punctuation and is left alone.
QStringList typographyFaults(const QString &text)
{
    const auto nonBreaking = [](QChar c) { return c == QChar(0x00A0) || c == QChar(0x202F); };
    QStringList faults;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar prev = i > 0 ? text[i - 1] : QChar();
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == QLatin1Char(':') || c == QLatin1Char(';') || c == QLatin1Char('?') || c == QLatin1Char('!')) {
            const bool closes = next.isNull() || next.isSpace() || QStringLiteral("»\")").contains(next);
            const bool doubled = (c == QLatin1Char('?') || c == QLatin1Char('!'))
                                 && (prev == QLatin1Char('?') || prev == QLatin1Char('!'));
            if (closes && !doubled && !nonBreaking(prev))
                faults << QStringLiteral("no non-breaking space before \"%1\" at %2").arg(c).arg(i);
        } else if (c == QLatin1Char('"')) {
            faults << QStringLiteral("straight quote at %1").arg(i);
        } else if (c == QChar(0x00AB) && !nonBreaking(next)) {
            faults << QStringLiteral("no non-breaking space after « at %1").arg(i);
        } else if (c == QChar(0x00BB) && !nonBreaking(prev)) {
            faults << QStringLiteral("no non-breaking space before » at %1").arg(i);
        }
    }
    static const QRegularExpression capitalA(QStringLiteral("(?:^|[\\s«])A \\p{Ll}"));
    if (text.contains(capitalA))
        faults << QStringLiteral("\"A\" for \"À\"");
    return faults;
}

} // namespace

class tst_LangFiles : public QObject
{
    Q_OBJECT
private slots:
    void filesLoadCleanly_data();
    void filesLoadCleanly();
    void bothLanguagesHoldTheSameKeys();
    void mainWindowKeysPresent_data();
    void mainWindowKeysPresent();
    void placeHoldersMatch();
    void frenchTypography();
    void typographyRules_data();
    void typographyRules();
};

void tst_LangFiles::filesLoadCleanly_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("French") << QStringLiteral("French.ini");
    QTest::newRow("English") << QStringLiteral("English.ini");
}

void tst_LangFiles::filesLoadCleanly()
{
    QFETCH(QString, name);
    QFile file(langPath(name));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray bytes = file.readAll();
    // Plain UTF-8: a BOM would be read, but the files are kept without one.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);   // the decoder runs when the result is taken
    Q_UNUSED(text);
    QVERIFY2(!utf8.hasError(), "not valid UTF-8: it would be read as Windows-1252");

    const RawIni raw = readRaw(file.fileName());
    QVERIFY2(raw.problems.isEmpty(), qPrintable(raw.problems.join(QLatin1Char('\n'))));
    QVERIFY(!raw.entries.isEmpty());

    LanguageFile language;
    QVERIFY(language.load(file.fileName()));
    QStringList empty;
    for (const Entry &e : raw.entries) {
        // An empty text (also an empty pair of quotes) leaves the French design text or an
        // empty message box.
        if (language.text(e.section, e.key).trimmed().isEmpty())
            empty << QStringLiteral("line %1: %2").arg(e.line).arg(e.key);
    }
    QVERIFY2(empty.isEmpty(), qPrintable(QStringLiteral("empty texts:\n") + empty.join(QLatin1Char('\n'))));
}

void tst_LangFiles::bothLanguagesHoldTheSameKeys()
{
    const QHash<QString, Entry> french = byFoldedName(readRaw(langPath("French.ini")));
    const QHash<QString, Entry> english = byFoldedName(readRaw(langPath("English.ini")));
    QVERIFY(!french.isEmpty());
    QStringList missing;
    for (auto it = french.cbegin(); it != french.cend(); ++it) {
        if (!english.contains(it.key()))
            missing << QStringLiteral("English.ini lacks [%1] %2").arg(it->section, it->key);
    }
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        if (!french.contains(it.key()))
            missing << QStringLiteral("French.ini lacks [%1] %2").arg(it->section, it->key);
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

void tst_LangFiles::mainWindowKeysPresent_data()
{
    filesLoadCleanly_data();
}

// The main window's own keys: a key missing from both files would pass the comparison above
// and leave its control in French, or its message box empty, in either language.
void tst_LangFiles::mainWindowKeysPresent()
{
    QFETCH(QString, name);
    QStringList keys;
    const char *menuItems[] = {
        "Fichier1", "NouvelleFen", "Quitter1", "MenuFavoris1", "Ajouterledossier1",
        "Ajouterlefichier1", "GererFavoris1", "Affichage1", "MenuItemGaugeMemoire1",
        "MenuFichiersToolbar", "MenuGraphiquesToolbar", "Outils1", "Prfrences1",
        "Purgerundisque1", "Connecter1", "Deconnecter1", "Broyerlaslection1", "Rechercher1",
        "Nettoyerlesystme1", "DateHeure1", "Datedujour1", "Blocnotes1", "mEmpreinteFichier",
        "uGenPAssWord", "mnuReplierArborescence", "Arrtdusystme1", "APropos1", "menuAide",
        "Rechercherdesmisesjour1", "VoirlHistorique1", "VoirErrorLog", "AproposdRavendole1",
        "ActionCalculsTemporels1"};
    for (const char *item : menuItems)
        keys << QStringLiteral("Mainform.MenuPrincipal.%1.Caption").arg(QLatin1String(item));
    for (const char *item : {"Purgerundisque1", "Broyerlaslection1", "Nettoyerlesystme1", "DateHeure1",
                             "mnuReplierArborescence"})
        keys << QStringLiteral("Mainform.MenuPrincipal.%1.Hint").arg(QLatin1String(item));
    keys << "ExpandKids.Caption" << "ExpandFromHere.Caption" << "CollapseFromHere.Caption"
         << "Mainform.LEDNotifier.Hint" << "Mainform.BoutonChemin.Caption" << "Mainform.BoutonChemin.Hint"
         << "Mainform.TabSheetObjets.Caption" << "Mainform.TabSheetGraf.Caption"
         << "Mainform.ButtonActualiser.Caption";
    // The "up" button and the hidden-items switch.
    keys << "Mainform.ButtonParent.Hint" << "Mainform.ActionElementsCaches.Caption";
    const char *actions[] = {
        "ActionNouveauDossier", "ActionNouveauFichier", "ActionDeplacePrecedent", "ActionDeplaceSuivant",
        "ActionListeSelection", "ActionCouper", "ActionCopier", "ActionColler", "ActionSupprimer",
        "ActionShredder", "ActionRenommer", "ActionDateHeure", "ActionPurge", "ActionNotepad",
        "ActionDOS", "ActionCherche"};
    for (const char *action : actions) {
        const QString a = QLatin1String(action);
        keys << QStringLiteral("Mainform.%1.Caption").arg(a);
        if (a != "ActionNouveauFichier" && a != "ActionSupprimer" && a != "ActionNotepad")
            keys << QStringLiteral("Mainform.%1.Hint").arg(a);
    }
    keys << "StrImpossibleParam" << "StrNvlVersion"
         << "STR_FILE_SIZE_IN_BT" << "STR_FILE_SIZE_IN_KB" << "STR_FILE_SIZE_IN_MB"
         << "STR_FILE_SIZE_IN_GB" << "STR_FILE_SIZE_IN_TB"
         << "Str1ObjetDans" << "StrObjets" << "StrSelection" << "StrSelections" << "StrSelectInverse"
         << "StrStatusTailleDossier" << "StrSavedColonne"
         << "StrLeCheminEstCopie" << "StrLedossierEstCopie" << "StrNaPasPuetreLanc" << "StrRAMOccupee"
         << "StrBusInconnu" << "StrCapacite" << "StrLibre" << "StrPartition" << "StrSysteme"
         << "StrTauxDoccupation" << "StrTypeDeDisque"
         << "StrCalculFolderSize" << "StrTailleDossier" << "StrDe" << "StrPage" << "StrDossiers"
         << "StrObjetsMajuscules" << "StrTaille" << "StrTailleDesFichiers" << "StrTailleDesSousdoss"
         << "StrFormatKoDecimal" << "StrFormatKoEntier" << "StrFormatMoDecimal" << "StrFormatMoEntier"
         << "StrGrafDblClick1" << "StrGrafDblClick2"
         << "StrDosFic" << "StrDossier" << "StrSelect4export"
         << "StrPressepapiers" << "StrDevezSelectionObjet" << "StrCreationZIP" << "StrProblemeZipAvantC"
         << "StrSousdir2zip1" << "StrSousdir2zip2"
         << "StrBroyerFichier" << "StrBroyerSelection" << "StrModuleIntrouvable2" << "StrReinstallation"
         << "StrATTENTION" << "StrAucunePartitionSel" << "StrEffacerLespaceLib" << "StrProcedureDangereuse"
         << "StrShredPart1" << "StrShredPart2"
         << "StrAjoutFileRac1" << "StrAjoutFileRac2" << "StrAddShortcut1" << "StrAddShortcut2"
         << "StrSelect1objet" << "StrSelect1dossier" << "StrSelectUnSeulFichier" << "StrSelectUnSeulDossier"
         << "StrMD5UnFich" << "StrNoFootprint" << "StrNewVer1" << "StrNewVer2" << "StrNewVer3";

    LanguageFile language;
    QVERIFY(language.load(langPath(name)));
    QStringList missing;
    for (const QString &key : std::as_const(keys)) {
        if (language.text(kMain, key).isEmpty())
            missing << key;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

void tst_LangFiles::placeHoldersMatch()
{
    LanguageFile french;
    LanguageFile english;
    QVERIFY(french.load(langPath("French.ini")));
    QVERIFY(english.load(langPath("English.ini")));

    // Texts that the program pastes into a printf pattern of its own ("%s " + text + " %d",
    // text + " %u %%"): a "%" in them would consume an argument or print garbage.
    const QSet<QString> insidePatterns{QStringLiteral("strnapaspuetrelanc"), QStringLiteral("strramoccupee")};

    QStringList faults;
    for (const Entry &e : readRaw(langPath("French.ini")).entries) {
        const QString fr = french.text(e.section, e.key);
        const QString en = english.text(e.section, e.key);
        if (fr.isEmpty() || en.isEmpty())
            continue;   // reported by the two tests above
        const QString where = QStringLiteral("[%1] %2: ").arg(e.section, e.key);
        if (printfTokens(fr) != printfTokens(en)) {
            faults << where + QStringLiteral("%1 against %2")
                                  .arg(printfTokens(fr).join(QLatin1Char(' ')), printfTokens(en).join(QLatin1Char(' ')));
        }
        if (e.key.startsWith(QLatin1String("StrFormat"), Qt::CaseInsensitive)
            && numberPatternTokens(fr) != numberPatternTokens(en)) {
            faults << where + QStringLiteral("number pattern %1 against %2")
                                  .arg(numberPatternTokens(fr).join(QLatin1Char(' ')),
                                       numberPatternTokens(en).join(QLatin1Char(' ')));
        }
        if (insidePatterns.contains(e.key.toCaseFolded())
            && (fr.contains(QLatin1Char('%')) || en.contains(QLatin1Char('%'))))
            faults << where + QStringLiteral("a %-sign in a text that goes into a pattern");
        // A blank kept by quotes is there because the program joins the text to another one
        // without adding its own: both languages need it on the same side. An opening or
        // closing quote there (French « with its non-breaking space, English ") does the same.
        const auto differ = [](QChar a, QChar b) {
            return a.isSpace() != b.isSpace() && !QStringLiteral("\"«»").contains(a.isSpace() ? b : a);
        };
        if (differ(fr.front(), en.front()) || differ(fr.back(), en.back()))
            faults << where + QStringLiteral("leading or trailing blanks differ");
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void tst_LangFiles::frenchTypography()
{
    LanguageFile french;
    QVERIFY(french.load(langPath("French.ini")));
    QStringList faults;
    for (const Entry &e : readRaw(langPath("French.ini")).entries) {
        const QString text = french.text(e.section, e.key);
        for (const QString &fault : typographyFaults(text))
            faults << QStringLiteral("line %1 %2: %3").arg(e.line).arg(e.key, fault);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The rules themselves, so that a lax check cannot pass the files by accident.
void tst_LangFiles::typographyRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("faults");
    const QString nb(QChar(0x00A0));
    QTest::newRow("plain space before colon") << QStringLiteral("Corbeille : ") << 1;
    QTest::newRow("no space before question") << QStringLiteral("Continuer?") << 1;
    QTest::newRow("non-breaking space") << QStringLiteral("Corbeille") + nb + QStringLiteral(": ") << 0;
    QTest::newRow("narrow space") << QStringLiteral("Vraiment") + QChar(0x202F) + QStringLiteral("?") << 0;
    QTest::newRow("drive, time and address") << QStringLiteral("C:\\ à 12:30, https://exemple.fr") << 0;
    QTest::newRow("straight quotes") << QStringLiteral("le \"dossier\"") << 2;
    QTest::newRow("French quotes") << QStringLiteral("le «") + nb + QStringLiteral("dossier") + nb + QStringLiteral("»") << 0;
    QTest::newRow("French quotes, plain spaces") << QStringLiteral("le « dossier »") << 2;
    QTest::newRow("capital à") << QStringLiteral("A partir de") << 1;
    QTest::newRow("capital à kept") << QStringLiteral("À partir de") << 0;
    QTest::newRow("doubled marks") << QStringLiteral("Quoi") + nb + QStringLiteral("?!") << 0;
}

void tst_LangFiles::typographyRules()
{
    QFETCH(QString, text);
    QFETCH(int, faults);
    QCOMPARE(typographyFaults(text).size(), faults);
}

RV_TEST_MAIN_CORE(tst_LangFiles)
#include "tst_langfiles.moc"
