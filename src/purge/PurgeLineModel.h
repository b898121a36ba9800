#pragma once
// The object list of the purge window: the lines of the last run, one row each, as the run
// hands them over batch by batch. A row's text is built when the view asks for it, so a run
// that meets 100,000 files costs the window one append per batch, not one text per file.
// GUI thread only.
#include "PurgeRun.h"

#include <QAbstractListModel>

// The language texts that end a line.
struct PurgeLineTexts
{
    QString deleted;      // after the size of a removed file
    QString folderDone;   // after a removed subfolder
    QString impossible;   // after a file or subfolder that could not be removed
    QString binPreview;   // before the trash total in a preview
    QString binEmptied;   // before the trash total once emptied
    QString binFailed;    // the whole line when emptying the trash failed
    QString mountSkipped; // after a subfolder on another mount, left alone
    QString refused;      // after a checked entry that is the root or the home folder

    // The texts of the "FormPurge" section of the program's language file.
    static PurgeLineTexts fromLanguageFile();
};

class PurgeLineModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit PurgeLineModel(QObject *parent = nullptr);

    // Empties the list and takes the texts of the next run.
    void clear(const PurgeLineTexts &texts);
    void append(const QList<PurgeLine> &batch);
    const QList<PurgeLine> &lines() const { return m_lines; }

    // The text of one line, as the list shows it.
    static QString lineText(const PurgeLine &line, const PurgeLineTexts &texts);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<PurgeLine> m_lines;
    PurgeLineTexts m_texts;
};
