#pragma once
// The folders the purge window offers on its first opening, before any choice of the user.
#include <QStringList>

// The candidates in their order, as this platform names them: the user's cache folder, the
// "Temp" folder of the user's data folder, the system's temporary folder with its final "/",
// the folder of links to recent documents, the cookies folder, "/var/tmp", the history folder.
// A candidate that is not set here is an empty text.
QStringList builtInPurgeCandidates();

// The candidates kept: trimmed, not empty, not already kept (texts compared exactly, so a path
// with and without its final "/" are two entries) and naming a folder that exists.
QStringList keptPurgeCandidates(const QStringList &candidates);
