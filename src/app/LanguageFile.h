#pragma once
// The interface texts: an INI file ("French.ini", "English.ini" beside the executable) read
// once and looked up by section and key.
//
// Encoding: a UTF-8, UTF-16LE or UTF-16BE byte-order mark decides; without one the file is
// UTF-8 when it is valid UTF-8, else Windows-1252 (the code page the files were first written
// in). Lines end at CR LF, LF or CR; a final Ctrl-Z is dropped.
// Sections and keys compare without regard to case; the first occurrence of a section or a
// key wins; values are trimmed and one pair of surrounding quotes is dropped, as the
// Windows profile reader does. Lines starting with ";" or "#" are comments.
#include <QHash>
#include <QString>

class QWidget;

class LanguageFile
{
public:
    LanguageFile() = default;

    // Reads the file; false when it cannot be read (the object then holds nothing).
    bool load(const QString &path);
    // Parses bytes already in memory (the fuzzer and the tests use this).
    void parse(const QByteArray &bytes);

    QString fileName() const { return m_fileName; }

    // The text of a key, empty when the section or the key is missing.
    QString text(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;

    // Decodes the file's bytes as described above.
    static QString decode(const QByteArray &bytes);

private:
    QString m_fileName;
    QHash<QString, QHash<QString, QString>> m_sections;   // folded section → folded key → value
};

// Applies the texts of 'section' to a window: "<windowName>.Caption" sets its title; then,
// walking its widgets, actions and menus by objectName,
// "<windowName>.<objectName>.Caption" sets the caption (text, title or tab
// text), ".Hint" the tooltip, and ".Item1", ".Item2", ... the buttons of a radio group in
// order. Actions of a menu bar also take "<windowName>.<menuBarName>.<objectName>.Caption".
// Empty or missing keys leave the design text. Does nothing when 'file' is null.
void applyWindowTexts(const LanguageFile *file, QWidget *window, const QString &windowName,
                      const QString &section);
