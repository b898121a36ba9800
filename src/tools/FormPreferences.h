#pragma once
// The preferences window: every value of the key "Preferences" (and the start mode of
// "Cliche") on four pages. It reads them when it shows and writes them back, some at once
// when their control changes (style, language, shredding method, fonts, folders in
// thumbnails) and the others whenever it closes, in any way: there is no cancel. A few choices
// act at once on the main window, through the host it is given.
#include <QDialog>
#include <QFont>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTabWidget;
class QToolButton;
class TFontSizeDialog;

// What the window changes on the main window at once. Every member must be set.
struct PreferencesHost
{
    std::function<QFont()> treeFont;
    std::function<QFont()> listFont;
    std::function<void(const QFont &)> setTreeFont;
    std::function<void(const QFont &)> setListFont;
    // Files toolbar: true = small images with their texts, false = large images alone.
    std::function<void(bool withText)> setToolbarText;
    // The language in use (0 French, 1 English) and its change for this run.
    std::function<int()> languageNumber;
    std::function<void(int)> setLanguageNumber;
    // Applies a visual style by name; an unknown name is reported by the callee.
    std::function<void(const QString &)> applyStyle;
    // The stored thumbnail preferences changed: an open thumbnail view takes them.
    std::function<void()> thumbnailPreferencesChanged;
};

class TFormPreferences : public QDialog
{
    Q_OBJECT
public:
    TFormPreferences(QWidget *parent, PreferencesHost host);

    // Closing in any way (close box, Escape, done()) writes the values kept for the close.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Layout (FormPreferencesLayout.cpp).
    void buildLayout();
    QWidget *buildGeneralPage();
    QWidget *buildItemsPage();
    QWidget *buildChartsPage();
    QWidget *buildThumbnailsPage();
    QWidget *buildFontRow(const char *labelName, const QString &label, QLineEdit *&selector,
                          QToolButton *&button, const char *sizeName, QLabel *&size);
    QCheckBox *addCheck(const char *name, const QString &caption, bool checked);

    // Texts and reads (FormPreferences.cpp).
    void FormCreate();
    void FormShow();
    void readGeneral();
    void readCharts();
    void readItems();
    void readThumbnails();
    void writeOnClose();

    // Handlers.
    void ComboBStyleChange();
    void RadioGroupLangueClick();
    void CheckZIPClick();
    void ComboShredderMethodChange();
    void CheckBoxToolBarTextClick();
    void CheckVgnImagesClick();
    void xTrackBarVgnTailleChange();
    void xTrackBarVgnTailleMouseUp();
    void FontSelectorFoldersButtonClick();
    void FontSelectorFilesButtonClick();
    void FontDialogDossiersApply(const QFont &font);
    void FontDialogFichiersApply(const QFont &font);
    // The font dialog of the tree (true) or of the list, opened on the view's font.
    void chooseFont(bool tree);
    // The view takes 'font' at once; its name and size are stored.
    void applyFont(bool tree, const QFont &font);

    PreferencesHost m_host;
    bool m_shown = false;
    bool m_closed = false;
    bool m_languageArmed = false;   // keeps the language handler quiet while the window is built
    bool m_styleTyped = false;      // the style's name was typed since it was last taken
    int m_storedCliche = 2;         // written back when the group shows no item

    QLabel *LabelAvertissement = nullptr;
    QTabWidget *PgCtrlPrincipal = nullptr;
    QWidget *OngletGeneral = nullptr;
    QWidget *OngletObjets = nullptr;
    QWidget *OngletGraphiques = nullptr;
    QWidget *OngletVignettes = nullptr;

    QComboBox *ComboBStyle = nullptr;
    QGroupBox *RadioGroupCliche = nullptr;
    QGroupBox *RadioGroupLangue = nullptr;
    QGroupBox *RadioGroupPriority = nullptr;
    QButtonGroup *m_cliche = nullptr;
    QButtonGroup *m_langue = nullptr;
    QButtonGroup *m_priority = nullptr;

    QLineEdit *FontSelectorFolders = nullptr;
    QLineEdit *FontSelectorFiles = nullptr;
    QToolButton *FontSelectorFoldersButton = nullptr;
    QToolButton *FontSelectorFilesButton = nullptr;
    QLabel *LabelSizeDossier = nullptr;
    QLabel *LabelSizeFichier = nullptr;
    QCheckBox *CheckLigneDossier = nullptr;
    QCheckBox *CheckZIP = nullptr;
    QCheckBox *CheckGarderSelection = nullptr;
    QCheckBox *CheckBoxGrid = nullptr;
    QCheckBox *CheckShowOverlayIcons = nullptr;
    QCheckBox *CheckBoxToolBarText = nullptr;
    QComboBox *ComboShredderMethod = nullptr;
    QCheckBox *CheckBoxSelectInverse = nullptr;

    QCheckBox *CheckFoldersTitres = nullptr;
    QCheckBox *CheckFilesTitres = nullptr;
    QCheckBox *CheckSize2d = nullptr;

    QSlider *xTrackBarVgnTaille = nullptr;
    QLabel *LabelVgnTaille = nullptr;
    QCheckBox *CheckVgnImages = nullptr;
};
