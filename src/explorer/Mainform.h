#pragma once
// The main window: its lifecycle from creation to destruction, in the order every other part
// of the program hooks into.
#include <QMainWindow>

#include <memory>

class LanguageFile;

class TMainform : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainform(QWidget *parent = nullptr);
    ~TMainform() override;

    const LanguageFile *languageFile() const { return m_languageFile.get(); }
    int languageNumber() const { return m_languageNumber; }

    // Set while a long operation rebuilds the file list; a close then stores nothing.
    static bool ListBusy;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void OpenLanguageFile();
    void ApplyLanguageTexts(const QString &section);
    void applyStartPreferences();

    std::unique_ptr<LanguageFile> m_languageFile;
    int m_languageNumber = 0;
    bool m_shown = false;
    bool FClosing = false;
    bool FStartupDone = false;
    bool FSnapshotRestored = false;
    bool FBarreDeTitre = true;
};
