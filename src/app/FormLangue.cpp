/*
 * Asks for the program's language once and applies it. chooseLanguageNumber returns the number
 * stored under Preferences. Only when that number is absent does it show TFormLangue modally and
 * store the choice. languageFilePath, applyLanguageLocale and installToolkitTranslations then turn
 * the number into the language file, the program's locale and Qt's own French texts.
 */
#include "FormLangue.h"

#include "Formatting.h"

#include "SettingsKey.h"
#include "System.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormLangue::TFormLangue(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormLangue"));
    setWindowTitle(QStringLiteral("Ravendole"));
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("RadioGroupLang"));
    auto *french = new QRadioButton(QStringLiteral("Français (natif)"), group);
    auto *english = new QRadioButton(QStringLiteral("English"), group);
    french->setChecked(true);
    auto *buttons = new QButtonGroup(this);
    buttons->addButton(french, 0);
    buttons->addButton(english, 1);
    // The button ids are the language numbers. idClicked fires only on a click, so French, which
    // is checked from the start, keeps m_language at its initial 0.
    connect(buttons, &QButtonGroup::idClicked, this, [this](int id) { m_language = id; });
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(french);
    groupLayout->addWidget(english);

    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Fixed at the layout's preferred size, widened to at least 220 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(220, 0)));
    // At the first start the main window is not on screen yet: centre on the screen instead.
    if (!parent || !parent->isVisible()) {
        // With no primary screen the dialog stays wherever Qt places it.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

int chooseLanguageNumber(QWidget *parent)
{
    int language = 0;
    bool known = false;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        // When the key cannot be opened, known stays false and the chooser is shown.
        if (!key.openKey(QStringLiteral("Preferences"), true))
            return;
        if (key.valueExists(QStringLiteral("FnumLangue"))) {
            language = key.readInteger(QStringLiteral("FnumLangue"));
            known = true;
        }
    });
    // A stored number is returned as read, even outside 0 and 1. languageFilePath then gives an
    // empty path for it.
    if (known)
        return language;
    TFormLangue chooser(parent);
    // The result of exec is ignored: Escape or the close button still uses the last clicked item.
    chooser.exec();
    language = chooser.languageNumber();
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        // When the key cannot be opened here, nothing is stored, and the chooser appears again at
        // the next start.
        if (key.openKey(QStringLiteral("Preferences"), true))
            key.writeInteger(QStringLiteral("FnumLangue"), language);
    });
    return language;
}

QString languageFilePath(int languageNumber, const QString &executableFolder)
{
    QString name;
    switch (languageNumber) {
    case 0: name = QStringLiteral("French.ini"); break;
    case 1: name = QStringLiteral("English.ini"); break;
    default: return {};
    }
    QString folder = executableFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString beside = folder + name;
    if (QFile::exists(beside))
        return beside;
    // An installed program: PREFIX/bin/ravendole reads PREFIX/share/ravendole/.
    const QString installed = QDir::cleanPath(folder + QLatin1String("../share/ravendole/") + name);
    return QFile::exists(installed) ? installed : beside;
}

QString languageFilePath(int languageNumber)
{
    return languageFilePath(languageNumber, rv::platform::executableFolder());
}

void applyLanguageLocale(int languageNumber)
{
    // Any number other than 1, including unknown ones, gives French (France).
    setAppLocale(languageNumber == 1 ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                     : QLocale(QLocale::French, QLocale::France));
}

void installToolkitTranslations(int languageNumber)
{
    static QTranslator *installed = nullptr;
    // The static pointer limits this to one installed translator. It is only set on success, so
    // after a failed load a later call tries again. English needs no translator, since Qt's texts
    // are English.
    if (installed || languageNumber != 0)
        return;
    // Parented to the application object, so it is freed along with it; a translator that fails to
    // load is deleted at once.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;
    }
}
