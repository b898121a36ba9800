#pragma once
// The about window: the program's name and version, the user, the machine's facts, the
// publisher's links and whether a newer version is known (as the update check recorded it).
// Modal; GUI thread only.
#include "MachineFacts.h"

#include <QDialog>
#include <QUrl>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;

class TFormApropos : public QDialog
{
    Q_OBJECT
public:
    using FactsReader = std::function<MachineFacts()>;
    using UrlOpener = std::function<bool(const QUrl &)>;

    // 'readFacts' gathers the machine's facts (when shown and on a double-click of the
    // machine box); 'openUrl' opens the download page and the mail link.
    explicit TFormApropos(QWidget *parent = nullptr, FactsReader readFacts = readMachineFacts,
                          UrlOpener openUrl = {});

    // The support address and the mail link that the support label opens.
    static QString supportAddress();
    static QUrl supportMailUrl();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void showMachineFacts();
    // Reads the recorded newer version and shows it; run after every repaint.
    void showNewVersionNotice();
    void GroupBoxOrdiDblClick();
    void SpeedBtnMAJClick();
    void URLLabelSupportClick();
    bool eventFilter(QObject *watched, QEvent *event) override;

    FactsReader m_readFacts;
    UrlOpener m_openUrl;
    bool m_noticePending = false;
    bool m_readErrorShown = false;

    QLabel *Image1 = nullptr;
    QLabel *LabelA = nullptr;
    QLabel *sAut = nullptr;
    QLabel *LabelCible = nullptr;
    QLabel *LabelNom = nullptr;
    QLabel *LabelVisiterLeSite = nullptr;
    QLabel *URLLabelSite = nullptr;
    QLabel *LabelSupport = nullptr;
    QLabel *URLLabelSupport = nullptr;
    QLabel *LabelVersion = nullptr;
    QPushButton *SpeedBtnMAJ = nullptr;
    QGroupBox *GroupBoxOrdi = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
};
