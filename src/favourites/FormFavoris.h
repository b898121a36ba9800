#pragma once
// The favourites manager: one line per favourite, in store order, to be checked and deleted,
// or sorted A–Z. Every delete and every sort is written to the store at once; the main window
// rebuilds its menu when the window closes. No title text and no title-bar buttons: "Fermer"
// (or Esc) closes it.
#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TFormFavoris : public QDialog
{
    Q_OBJECT
public:
    explicit TFormFavoris(QWidget *parent = nullptr);

    // The paths of the lines, top to bottom, and which of them are checked.
    QStringList lines() const;
    QList<bool> checkedLines() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void applyTexts();
    void fillLines(const QStringList &paths);
    QStringList existingLines() const;
    void setAllChecked(bool checked);
    void CheckListBoxShortcutsClickCheck(QListWidgetItem *item);
    void BtnDelSelectClick();
    void BitBtnTrierAZClick();

    QLabel *LabelTop = nullptr;
    QListWidget *CheckListBoxShortcuts = nullptr;
    QPushButton *BtnDelSelect = nullptr;
    QPushButton *PngFermer = nullptr;
    QPushButton *BitBtnToutCocher = nullptr;
    QPushButton *BitBtnToutDecocher = nullptr;
    QPushButton *BitBtnTrierAZ = nullptr;
};
