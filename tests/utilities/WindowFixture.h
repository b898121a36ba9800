#pragma once
// Shared by the window tests: the real French language file, message boxes caught instead of
// shown, and child lookup by component name.
#include "Controls.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "UtilityWindow.h"

#include <QLabel>
#include <QStatusBar>
#include <QtTest>

using rvtest::child;

// Loads lang/French.ini as the program's language file and records every message a window
// gives instead of showing it; questions get 'answer'.
class WindowFixture
{
public:
    WindowFixture()
    {
        if (!m_language.load(QStringLiteral(RV_LANG_DIR "/French.ini")))
            qFatal("French.ini not found");
        setAppLanguageFile(&m_language);
        utilwin::prompts().tell = [this](QWidget *, QMessageBox::Icon, const QString &message) { messages.append(message); };
        utilwin::prompts().ask = [this](QWidget *, const QString &question) {
            messages.append(question);
            return answer;
        };
    }
    ~WindowFixture() { setAppLanguageFile(nullptr); }

    QString text(const char *section, const char *key) const
    {
        return m_language.text(QLatin1String(section), QLatin1String(key));
    }

    QStringList messages;
    bool answer = true;

private:
    LanguageFile m_language;
};
