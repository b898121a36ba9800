#pragma once
// The language chooser shown at the first start: two radio items and an Ok button. Each click
// takes effect at once; closing the window in any way keeps the last clicked item, or 0.
// GUI thread only.
#include <QDialog>

class QButtonGroup;

class TFormLangue : public QDialog
{
    Q_OBJECT
public:
    explicit TFormLangue(QWidget *parent = nullptr);
    int languageNumber() const { return m_language; }

private:
    int m_language = 0;
};

// Language number 0 French, 1 English. Reads "FnumLangue" of Preferences; when absent, shows
// the chooser modally and writes its choice.
int chooseLanguageNumber(QWidget *parent);

// Qt's own texts (the Yes and No of message boxes, the dialogs' buttons) in the language:
// French for 0, English otherwise. Once per run.
// The locale of the program's language (French for any number but English's), for dates and
// type names.
void applyLanguageLocale(int languageNumber);
void installToolkitTranslations(int languageNumber);

// "French.ini" for 0, "English.ini" for 1; empty for any other number. The file beside the
// executable (the build tree) wins; when it is missing, the one in "../share/ravendole/" from the
// executable's folder (an installed program); when neither exists, the path beside the
// executable, which then fails to open.
QString languageFilePath(int languageNumber, const QString &executableFolder);
QString languageFilePath(int languageNumber);
