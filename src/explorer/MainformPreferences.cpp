// The preferences window opened from the main window, and what its choices change here at
// once: the look, the toolbar, the fonts of the two views and the thumbnail view.
#include "FormPreferences.h"
#include "Mainform.h"
#include "ShellList.h"
#include "ShellTree.h"
#include "VisualStyle.h"

#include <QToolBar>

void TMainform::ActionPreferencesExecute()
{
    PreferencesHost host;
    host.treeFont = [this] { return ShellTree->font(); };
    host.listFont = [this] { return ShellList->font(); };
    host.setTreeFont = [this](const QFont &font) { ShellTree->setFont(font); };
    host.setListFont = [this](const QFont &font) { ShellList->setFont(font); };
    host.setToolbarText = [this](bool withText) { applyToolbarText(withText); };
    host.languageNumber = [this] { return m_languageNumber; };
    // The texts change at the next start; the number tells the rest of this run which
    // language the user now wants.
    host.setLanguageNumber = [this](int number) { m_languageNumber = number; };
    host.applyStyle = [this](const QString &name) { applyVisualStyleOrTell(name, this); };
    host.thumbnailPreferencesChanged = [this] { applyThumbnailPreferences(); };
    TFormPreferences form(this, std::move(host));
    form.exec();
}

void TMainform::applyToolbarText(bool withText)
{
    ToolbarFichier->setIconSize(withText ? QSize(16, 16) : QSize(24, 24));
    ToolbarFichier->setToolButtonStyle(withText ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}
