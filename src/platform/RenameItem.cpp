/*
 * Checks a new name against the file-name rules, then renames inside a folder descriptor through
 * renameNoReplaceAt, turning each failure into a text for the user.
 */
#include "RenameItem.h"

#include "FileStatus.h"

#include "DirReader.h"

#include <cerrno>
#include <climits>

namespace rv::platform {

QString invalidNameReason(const QByteArray &name)
{
    if (name.isEmpty())
        return platformWord("NomVide", "le nom est vide");
    if (name == "." || name == "..")
        return platformWord("NomReserve", "«\u00a0%1\u00a0» est un nom réservé").arg(displayName(name));
    if (name.contains('/') || name.contains('\0'))
        return platformWord("NomCaracteres", "un nom ne peut contenir ni «\u00a0/\u00a0» ni caractère nul");
    // NAME_MAX counts bytes, so a name made of many multi-byte characters can be refused while its
    // character count is lower.
    if (name.size() > NAME_MAX)
        return errorText(ENAMETOOLONG);
    return {};
}

QString renameItem(const QByteArray &folder, const QByteArray &oldName, const QByteArray &newName)
{
    const auto failure = [&](const QString &reason) {
        return platformWord("RenommageImpossible", "Impossible de renommer «\u00a0%1\u00a0» en «\u00a0%2\u00a0»\u00a0: %3")
            .arg(displayName(oldName), displayName(newName), reason);
    };
    const QString invalid = invalidNameReason(newName);
    if (!invalid.isEmpty())
        return failure(invalid);
    // Renaming to the same name succeeds without touching the folder.
    if (newName == oldName)
        return {};
    Fd dir(openDir(folder));
    if (!dir.isValid())
        return failure(errorText(errno));
    if (renameNoReplaceAt(dir.get(), oldName.constData(), newName.constData()))
        return {};
    // errno is read once, right after the call, and only EEXIST gets its own wording.
    const int error = errno;
    if (error == EEXIST)
        return failure(platformWord("NomExisteDeja", "un élément de ce nom existe déjà"));
    return failure(errorText(error));
}

} // namespace rv::platform
