#pragma once
// The search window: masks, start folder and criteria on two pages, the results below, a
// status line at the bottom. Each window is independent (its own engine and workers); it
// stays on top, has its own taskbar entry and deletes itself when closed. It closes with the
// main window it was opened from.
// GUI thread only; the engine's workers report to it through SearchRunner by queued signals.
#include "CriteriaFile.h"
#include "WindowPlace.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class SearchResultModel;
class SearchRunner;
struct SearchOptions;

class TFormSearch : public QWidget
{
    Q_OBJECT
public:
    // 'mainWindow' is only used to centre the window and to close it with the main window;
    // 'startFolder' is the folder the first search starts from (the main window's
    // CurrentFolder).
    TFormSearch(QWidget *mainWindow, const QString &startFolder);
    ~TFormSearch() override;

    // The masks the window opens with when none are stored.
    static QString defaultJunkFiles();
    // The summary after a search (without the head text), from the FormSearch messages.
    static QString summaryText(qint64 count, qint64 seconds, bool startFolderEmpty);

    SearchRunner *searchList() const { return m_runner; }
    SearchResultModel *results() const { return m_model; }
    bool isSearching() const { return m_searchRunning; }
    QString startFolder() const { return m_startFolder; }

signals:
    // "Ouvrir le dossier": show 'folder' in the main window with 'item' (a full path) selected.
    void openFolderRequested(const QString &folder, const QString &item);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildParametersPage();
    void buildCriteriaPage();
    QWidget *buildDatePage(const char *pageName, const char *lowBox, const char *lowPicker,
                           const char *highBox, const char *highPicker);
    void buildActions();
    void applyTexts();

    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void FormClose();
    void MemoCriteriaChange();
    void PngButtonLoadClick();
    void PngButtonSaveClick();
    void LabelDossierCourantChange(const QString &text);
    void BoutonParcourirClick();
    void ActionStartSearchExecute();
    void ActionStopSearchExecute();
    void SearchResultAddItems(const std::vector<struct SearchHit> &batch);
    void SearchResultSearchProgress(const QString &path);
    void SearchResultEndSearch();
    void SearchResultDblClick(const QModelIndex &index);
    void ActionOuvrirDossierExecute();

    void setBoundsFromCriteria(SearchOptions &options) const;
    void setControlsEnabled(bool enabled);
    void bindSearchButton(QAction *action);
    void readJunkFiles(QString text);
    void restorePlace(const WindowPlace &stored);
    void sizeResultColumns();
    QStringList memoLines() const;

    QPointer<QWidget> m_mainWindow;
    QString m_startFolder;
    bool m_searchRunning = false;
    bool m_shown = false;
    QElapsedTimer m_stopwatch;
    TextEncoding m_criteriaEncoding = TextEncoding::Utf8;
    QString m_strNom, m_strCheminDuDossier;

    SearchRunner *m_runner = nullptr;
    SearchResultModel *m_model = nullptr;

    QTabWidget *m_pages = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QPlainTextEdit *MemoCriteria = nullptr;
    QLabel *LabelchercheA = nullptr;
    QToolButton *PngButtonSave = nullptr;
    QToolButton *PngButtonLoad = nullptr;
    QToolButton *BoutonSearch = nullptr;
    QLabel *LabelAPartirDe = nullptr;
    QLineEdit *LabelDossierCourant = nullptr;
    QPushButton *BoutonParcourir = nullptr;
    QCheckBox *Subfolders = nullptr;
    QTableView *SearchResult = nullptr;
    QLabel *LabelStatus = nullptr;

    QCheckBox *CAD = nullptr, *CBD = nullptr, *MBD = nullptr, *MAD = nullptr, *ABD = nullptr, *AAD = nullptr;
    QDateEdit *DateMin = nullptr, *DateMax = nullptr, *ModifiedMin = nullptr, *ModifiedMax = nullptr,
              *AccessedMin = nullptr, *AccessedMax = nullptr;
    QGroupBox *TailleFile = nullptr;
    QSpinBox *SizeMin = nullptr, *SizeMax = nullptr;
    QComboBox *SizeMinUnit = nullptr, *SizeMaxUnit = nullptr;
    QGroupBox *TypeObjet = nullptr;
    QButtonGroup *m_typeButtons = nullptr;
    QCheckBox *chkShowHidden = nullptr;

    QAction *ActionStartSearch = nullptr;
    QAction *ActionStopSearch = nullptr;
    QAction *ActionOuvrir = nullptr;
    QAction *ActionOuvrirDossier = nullptr;
};
