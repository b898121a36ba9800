/*
 * Maps errno values to reason texts: access, missing and not-a-folder errors get language-file
 * texts captured by current(); any other number gets the platform's error text.
 */
#include "ErrorReasons.h"

#include "FileStatus.h"
#include "ShellTexts.h"

#include <cerrno>

ErrorReasons ErrorReasons::current()
{
    return {shellText("StrRaisonAcces", "accès refusé"), shellText("StrRaisonAbsent", "introuvable"),
            shellText("StrRaisonPasDossier", "ce n'est pas un dossier")};
}

QString ErrorReasons::text(int error) const
{
    switch (error) {
    case EACCES:
    case EPERM:
        return denied;
    case ENOENT:
        return missing;
    case ENOTDIR:
        return notFolder;
    default:
        return rv::platform::errorText(error);
    }
}
