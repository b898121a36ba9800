/*
 * Two commands that ask and tell through utilwin::prompts(), with their texts looked up by key
 * under the main window's section. addSelectedFavourite checks the selection in a fixed order
 * (count, kind, removable root, name bytes) and stops at the first refusal; it then asks the user
 * and stores the favourite. importOldFavourites returns early when the question was asked before
 * or the old file is missing. It records the question as asked once it has an answer, imports only
 * on yes, and then offers to delete the old file.
 */
#include "FavouriteCommands.h"

#include "DriveKind.h"
#include "FavouritesStore.h"
#include "Formatting.h"
#include "UtilityWindow.h"

#include <QApplication>
#include <QFileInfo>

namespace favourites {

namespace {

const QString kMain = QStringLiteral("FenetrePrincipale");

// The messages of the add commands live in the language files only.
QString message(const char *key)
{
    // No fallback text is given here, unlike lines(), which passes one with each key.
    return appText(kMain, QLatin1String(key));
}

void refuse(QWidget *parent, const char *key, bool beep)
{
    // The beep is reserved for a wrong kind of item; a wrong count gets only the message.
    if (beep)
        QApplication::beep();
    utilwin::prompts().tell(parent, QMessageBox::Information, message(key));
}

QString displayName(const SelectionItem &item)
{
    const QString name = QFileInfo(item.path).fileName();
    // A path with no file-name part, such as "/", is shown whole.
    return name.isEmpty() ? item.path : name;
}

QString lines(std::initializer_list<std::pair<const char *, const char *>> keys, const QString &separator)
{
    QStringList texts;
    for (const auto &[key, fallback] : keys)
        texts.append(utilwin::text(kMain, key, QString::fromUtf8(fallback)));
    return texts.join(separator);
}

} // namespace

bool addSelectedFavourite(QWidget *parent, AddKind kind, const SelectionList &selection)
{
    const bool folder = kind == AddKind::Folder;
    // No items and several items get the same refusal, which names only the kind expected.
    if (selection.size() != 1) {
        refuse(parent, folder ? "StrSelectUnSeulDossier" : "StrSelectUnSeulFichier", false);
        return false;
    }
    const SelectionItem &item = selection.first();
    if (!folder && item.isFolder) {
        refuse(parent, "StrSelect1objet", true);
        return false;
    }
    // The root of a removable medium is refused like a file.
    if (folder && (!item.isFolder || rv::platform::isRemovableDriveRoot(item.path))) {
        refuse(parent, "StrSelect1dossier", true);
        return false;
    }
    // Encoding the path must give back exactly the item's native bytes; if it does not, the
    // favourite could not be stored as text and read back as the same file.
    if (QFile::encodeName(item.path) != item.native()) {
        refuse(parent, "StrFavoriNomIllisible", true);
        return false;
    }
    // The question wraps the display name between two language texts, and the folder and file
    // commands use different pairs.
    const QString question = folder
        ? message("StrAddShortcut1") + displayName(item) + message("StrAddShortcut2")
        : message("StrAjoutFileRac1") + displayName(item) + message("StrAjoutFileRac2");
    if (!utilwin::prompts().ask(parent, question))
        return false;
    return addFavourite(item.path);
}

bool importOldFavourites(QWidget *parent)
{
    if (importQuestionAsked())
        return false;
    const QString file = legacyFilePath();
    if (!QFileInfo(file).isFile())
        return false;
    // Two lines joined by a newline, then a blank line, then the once-only notice.
    const QString question = lines({{"StrImportFavoris1", "Voulez-vous récupérer les Favoris de l'ancienne version\u00a0?"},
                                    {"StrImportFavoris2", "Vous pourrez toujours en supprimer à postériori."}},
                                   QStringLiteral("\n"))
                             + QStringLiteral("\n\n")
                             + utilwin::text(kMain, "StrImportFavoris3",
                                             QStringLiteral("Cette question ne vous sera posée qu'une seule fois."));
    const bool take = utilwin::prompts().ask(parent, question);
    // Asked once and for good, whatever the answer.
    setImportQuestionAsked();
    if (!take)
        return false;
    // The import happens before the delete offer, so the file is read even if the user then
    // removes it.
    const bool changed = importLegacyFavourites(file);
    const QString deleteQuestion =
        lines({{"StrSupprimerIni1", "Tous les paramètres étant enregistrés dans la base"},
               {"StrSupprimerIni2", "de registre, voulez-vous supprimer le fichier"},
               {"StrSupprimerIni3", "«\u00a0%1\u00a0»\u00a0?"}},
              QStringLiteral("\n"))
            .arg(QFileInfo(file).fileName());
    // The delete offer comes whatever the import returned; the result of the removal is not used,
    // and the return value reports only the import.
    if (utilwin::prompts().ask(parent, deleteQuestion) && QFileInfo::exists(file))
        QFile::remove(file);
    return changed;
}

} // namespace favourites
