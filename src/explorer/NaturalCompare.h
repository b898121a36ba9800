#pragma once
// Pure function: safe from any thread.
#include <QString>

// Compares two texts with runs of digits by value ("file2" before "file10"); the texts are
// compared as given, so fold their case first for a case-insensitive order.
int naturalCompare(const QString &a, const QString &b);
