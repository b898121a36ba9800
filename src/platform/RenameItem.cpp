#include "RenameItem.h"

#include "DirReader.h"

#include <cerrno>
#include <climits>

namespace rv::platform {

QString invalidNameReason(const QByteArray &name)
{
    if (name.isEmpty())
        return QStringLiteral("le nom est vide");
    if (name == "." || name == "..")
        return QStringLiteral("« %1 » est un nom réservé").arg(displayName(name));
    if (name.contains('/') || name.contains('\0'))
        return QStringLiteral("un nom ne peut contenir ni « / » ni caractère nul");
    if (name.size() > NAME_MAX)
        return errorText(ENAMETOOLONG);
    return {};
}

QString renameItem(const QByteArray &folder, const QByteArray &oldName, const QByteArray &newName)
{
    const auto failure = [&](const QString &reason) {
        return QStringLiteral("Impossible de renommer « %1 » en « %2 » : %3")
            .arg(displayName(oldName), displayName(newName), reason);
    };
    const QString invalid = invalidNameReason(newName);
    if (!invalid.isEmpty())
        return failure(invalid);
    if (newName == oldName)
        return {};
    Fd dir(openDir(folder));
    if (!dir.isValid())
        return failure(errorText(errno));
    if (renameNoReplaceAt(dir.get(), oldName.constData(), newName.constData()))
        return {};
    const int error = errno;
    if (error == EEXIST)
        return failure(QStringLiteral("un élément de ce nom existe déjà"));
    return failure(errorText(error));
}

} // namespace rv::platform
