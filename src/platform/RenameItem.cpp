#include "RenameItem.h"

#include "DirReader.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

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
    if (::renameat2(dir.get(), oldName.constData(), dir.get(), newName.constData(), RENAME_NOREPLACE) == 0)
        return {};
    int error = errno;
    // File systems without RENAME_NOREPLACE: link then unlink never replaces a file either.
    if (error == EINVAL || error == ENOSYS) {
        struct stat st;
        if (::fstatat(dir.get(), oldName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
            if (::linkat(dir.get(), oldName.constData(), dir.get(), newName.constData(), 0) == 0) {
                ::unlinkat(dir.get(), oldName.constData(), 0);
                return {};
            }
            error = errno;
        } else {
            error = ENOTSUP;
        }
    }
    if (error == EEXIST)
        return failure(QStringLiteral("un élément de ce nom existe déjà"));
    return failure(errorText(error));
}

} // namespace rv::platform
