#pragma once
// The free name a copy takes when it is pasted into the folder that holds its original:
// "rapport.txt" → "rapport (copie).txt", then "rapport (copie 2).txt", "rapport (copie 3).txt"…
// The word between the brackets is the caller's (the language file's), so the names follow
// the program's language. GUI-free; names are bytes (a name that is not UTF-8 keeps its bytes).
#include <QByteArray>

#include <functional>

// The 'n'-th candidate name (n ≥ 1) for a copy of 'name' (a file when 'isFolder' is false).
// A file keeps its extension after the bracket: the last ".xxx" of the name, or ".tar.xxx";
// a name whose only dot is its first character (".bashrc") and a folder have none. A name
// that is already a copy ("rapport (copie).txt", "rapport (copie 2).txt") counts on from its
// own number instead of growing a second bracket. The result never exceeds 'nameMax' bytes:
// the stem is shortened, never in the middle of a UTF-8 character.
QByteArray duplicateCandidate(const QByteArray &name, bool isFolder, const QByteArray &word, int n,
                              int nameMax = 255);

// The first candidate for which 'taken' answers false; empty when 'taken' said yes to every
// one of 'maxTries' candidates.
QByteArray freeDuplicateName(const QByteArray &name, bool isFolder, const QByteArray &word,
                             const std::function<bool(const QByteArray &candidate)> &taken,
                             int nameMax = 255, int maxTries = 10000);
