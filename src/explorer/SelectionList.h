#pragma once
// The selected items of the file list, in list order.
#include <QByteArray>
#include <QList>
#include <QString>

struct SelectionItem
{
    QString path;           // full path as shown (a name that is not UTF-8 shows U+FFFD)
    QByteArray nativePath;  // full path by its real bytes: act on this one
    bool isFolder = false;  // a folder, or a link to one
};

using SelectionList = QList<SelectionItem>;
