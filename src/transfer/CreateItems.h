#pragma once
// New folders and documents in a folder, under a name that is free at the moment of creation.
// GUI-free; any thread.
#include <QString>
#include <QStringList>

// "name" when free in 'folder', else "name (2)", "name (3)", ...; a file's extension stays
// last ("Lettre (2).odt"). Only a guess: the creators below take the name atomically.
QString freeItemName(const QString &folder, const QString &name, bool isFolder);

struct CreatedItem
{
    QString path;    // the new item, empty on failure
    QString error;   // the system's reason on failure
};

// Creates a folder named 'name' (or the next free variant) in 'folder'.
CreatedItem createNewFolder(const QString &folder, const QString &name);

// Creates a document in 'folder': a copy of 'templatePath' under the template's file name, or,
// when 'templatePath' is empty, an empty file named 'emptyName'; the next free variant of
// the name when it is taken. The new document gets fresh times and the usual permissions; it
// is written under a temporary name (".rv-<pid>-<n>.part") and renamed when complete.
CreatedItem createNewDocument(const QString &folder, const QString &templatePath,
                              const QString &emptyName);

// The files offered as document templates: the regular files of 'templatesFolder' (links
// to files included, hidden files left out), by name. Empty for an empty or missing folder.
QStringList documentTemplates(const QString &templatesFolder);
