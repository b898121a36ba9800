#pragma once
// The password generator's rules, GUI-free: the alphabets, unbiased draws from a random
// source, the cutting into groups by separators, and the strength of the result.
#include <QString>

#include <functional>

namespace passgen {

// The alphabet of a type: 0 letters, 1 digits, 2 both. Empty for any other number.
QString alphabet(int type);

// A source of uniformly random 32-bit words.
using RandomWords = std::function<quint32()>;
// The system's cryptographically secure generator (the kernel's).
RandomWords systemRandom();

// A number drawn uniformly from 0 .. count-1 (count ≥ 1): words that would make some results
// more likely than others are rejected and drawn again.
quint32 uniformIndex(quint32 count, const RandomWords &random);

// 'length' characters, each drawn uniformly and independently from the whole of 'alphabet'
// (which must not be empty).
QString randomText(int length, const QString &alphabet, const RandomWords &random);

// Cuts 'text' (length L) with 'count' separators that take the place of characters:
// g = L div (count+1); an odd L sets its last character aside; piece i starts at i·(g+1) and
// is at most g long; the pieces are joined by the separator and the set-aside character, if
// any, ends the result.
QString withSeparators(const QString &text, QChar separator, int count);

// The password as the window makes it: a random text of 'length' from the type's alphabet,
// cut by 'separatorCount' separators when 'separatorCount' > 0. Empty for an unknown type.
QString makePassword(int type, int length, QChar separator, int separatorCount,
                     const RandomWords &random = systemRandom());

// The strength of 'password' in bits: its characters from 'alphabet' (separators do not
// count) times log2 of the alphabet's size. 0 for an empty alphabet.
double entropyBits(const QString &password, const QString &alphabet);

} // namespace passgen
