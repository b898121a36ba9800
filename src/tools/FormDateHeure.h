#pragma once
// The file date and time window: one date and time given to every selected item, files as
// their modification time (two-second steps, 1980–2107), folders as their access and
// modification times. The question names the moment; each item that cannot take it is named
// in one message at the end, the others are changed.
#include "SelectionList.h"

#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

class TFormDateHeure : public QDialog
{
    Q_OBJECT
public:
    // 'items' is the selection of the main list when the command starts, in list order. The
    // pickers open on the modification time of the first item (now when it has none).
    TFormDateHeure(QWidget *parent, SelectionList items);

    // The date and time the pickers hold.
    QDateTime chosenMoment() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void BitBtnNowClick();
    void BitBtnOkClick();
    QString question(const QDateTime &when) const;
    // The message for an item that kept its dates; empty when it took them.
    QString applyTo(const SelectionItem &item, const QDateTime &when) const;

    SelectionList m_items;
    QDateTime m_initial;

    QLabel *Label1 = nullptr;
    QLabel *LabelAvertissement = nullptr;
    QDateEdit *EditDate = nullptr;
    QTimeEdit *EditHeure = nullptr;
    QPushButton *BitBtnNow = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnAbandon = nullptr;
};
