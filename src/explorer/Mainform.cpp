#include "Mainform.h"

#include "Formatting.h"
#include "FormLangue.h"
#include "LanguageFile.h"
#include "SettingsKey.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

bool TMainform::ListBusy = false;

TMainform::TMainform(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Mainform"));
    setWindowTitle(QStringLiteral("Ravendole"));
    FormCreate();
}

TMainform::~TMainform()
{
    setAppLanguageFile(nullptr);
}

void TMainform::FormCreate()
{
    // The settings root exists before anything reads it.
    settingsGuard([] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        key.openKey(QString(), true);
    });
    OpenLanguageFile();
    applyStartPreferences();
}

void TMainform::OpenLanguageFile()
{
    m_languageNumber = chooseLanguageNumber(this);
    const QString path = languageFilePath(m_languageNumber);
    if (!path.isEmpty()) {
        auto file = std::make_unique<LanguageFile>();
        if (file->load(path))
            m_languageFile = std::move(file);
    }
    setAppLanguageFile(m_languageFile.get());
    ApplyLanguageTexts(QStringLiteral("FenetrePrincipale"));
}

void TMainform::ApplyLanguageTexts(const QString &section)
{
    applyWindowTexts(m_languageFile.get(), this, QStringLiteral("Mainform"), section);
}

void TMainform::applyStartPreferences()
{
    settingsGuard([] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(QStringLiteral("Preferences"), true))
            return;
        if (!key.valueExists(QStringLiteral("ComboShredderMethod.ItemIndex")))
            key.writeInteger(QStringLiteral("ComboShredderMethod.ItemIndex"), 1);
        if (!key.valueExists(QStringLiteral("ComboBStyle")))
            key.writeString(QStringLiteral("ComboBStyle"), QStringLiteral("Windows"));
        if (!key.valueExists(QStringLiteral("RadioGroupPriority.ItemIndex")))
            key.writeInteger(QStringLiteral("RadioGroupPriority.ItemIndex"), 1);
    });
}

void TMainform::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TMainform::FormShow()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    int top = 10, left = 50, width = screen.width() / 4 * 3, height = screen.height() / 4 * 3;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(QStringLiteral("Mainform"), false))
            return;
        for (auto [name, field] : {std::pair{"Height", &height}, {"Width", &width}, {"Top", &top}, {"Left", &left}}) {
            if (key.valueExists(QLatin1String(name)))
                *field = key.readInteger(QLatin1String(name));
        }
    });
    setGeometry(left, top, width, height);
    FSnapshotRestored = true;
    FStartupDone = true;
}

bool TMainform::FormCloseQuery()
{
    if (ListBusy) {
        ListBusy = false;
        return true;
    }
    FClosing = true;
    const QRect place = geometry();
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(QStringLiteral("Mainform"), true))
            return;
        key.writeInteger(QStringLiteral("Top"), place.top());
        key.writeInteger(QStringLiteral("Left"), place.left());
        key.writeInteger(QStringLiteral("Width"), place.width());
        key.writeInteger(QStringLiteral("Height"), place.height());
        key.writeBool(QStringLiteral("FBarreDeTitre"), FBarreDeTitre);
    });
    return true;
}

void TMainform::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}
