#pragma once
// The text chunks of a PNG file, read straight from its bytes. Qt's PNG reader splits keys at
// the first colon ("Thumb::URI" comes back as "Thumb" with an empty value), so the cache's
// keys are read here.
#include <QByteArray>
#include <QHash>

// The keyword → text pairs of the text chunks (tEXt, zTXt, iTXt) of 'png', in file order, the
// first of a keyword winning; a chunk whose text cannot be inflated is skipped. Empty for bytes that
// are not a PNG; a damaged chunk ends the reading with what was read before it.
QHash<QByteArray, QByteArray> readPngText(const QByteArray &png);
