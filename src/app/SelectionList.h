#pragma once
// The selected items of the file list, in list order: what every command acts on.
// Plain values: copies may be handed to worker threads (the paths are not tied to any thread).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

struct SelectionItem
{
    SelectionItem() = default;
    SelectionItem(QString path_, bool isFolder_, QByteArray nativePath_ = {})
        : path(std::move(path_)), isFolder(isFolder_), nativePath(std::move(nativePath_)) {}

    QString path;           // full path as shown (a name that is not UTF-8 shows U+FFFD)
    bool isFolder = false;  // a folder, or a link to one
    QByteArray nativePath;  // full path by its real bytes; empty when made from a text path

    // The bytes to act on: a name that is not UTF-8 only survives through nativePath.
    QByteArray native() const { return nativePath.isEmpty() ? QFile::encodeName(path) : nativePath; }
};

using SelectionList = QList<SelectionItem>;
