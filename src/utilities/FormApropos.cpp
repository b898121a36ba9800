/*
 * Builds and runs an about dialog that shows the program's version, the user's name, the publisher
 * and support links, the machine's hardware and whether a newer version is known. The widgets are
 * made once by FormCreate() from the constructor, and FormShow() refills their texts on each show.
 * Machine facts come from the injected FactsReader, and links go through the injected UrlOpener,
 * which defaults to the desktop's handler. A paint schedules a queued read of the recorded new
 * version, which then updates the version label and the download button.
 */
#include "FormApropos.h"

#include "Formatting.h"
#include "LanguageFile.h"
#include "SettingsKey.h"
#include "System.h"
#include "UpdateCheck.h"
#include "UtilityWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

using utilwin::named;

namespace {

const QString kSection = QStringLiteral("FormApropos");
const QString kMainSection = QStringLiteral("FenetrePrincipale");
const QString kProductLine = QStringLiteral("Ravendole");
const QString kAuthorLine = QStringLiteral("Veltrane");

// Texts of this dialog are looked up in its own section, with the fallback used when the key is
// absent.
QString text(const char *key, const QString &fallback)
{
    return utilwin::text(kSection, key, fallback);
}

QString megabytes(quint64 bytes)
{
    // Whole mebibytes, rounded down: 3,221,225,472 bytes gives 3072, followed by the unit word
    // from the main window's section.
    return QStringLiteral("%1 %2").arg(bytes / 1048576).arg(appText(kMainSection, QStringLiteral("STR_FILE_SIZE_IN_MB")));
}

// A link label: the caption as a link, whatever characters it holds.
QString linkMarkup(const QString &caption)
{
    // The href is only a placeholder, because each handler opens its own URL on linkActivated.
    // Escaping makes a caption such as "A & B" show as written.
    return QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped());
}

// Texts of the machine and the user come from outside: shown as they are, never as markup.
QLabel *plainLabel(const char *name)
{
    auto *label = named(new QLabel, name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TFormApropos::TFormApropos(QWidget *parent, FactsReader readFacts, UrlOpener openUrl)
    : QDialog(parent), m_readFacts(std::move(readFacts)), m_openUrl(std::move(openUrl))
{
    // A null opener falls back to QDesktopServices, so a caller passes one only to handle links
    // itself.
    if (!m_openUrl)
        m_openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // The object name is also the section that applyWindowTexts() reads.
    setObjectName(kSection);
    setWindowTitle(text("FormApropos.Caption", QStringLiteral("À propos de Ravendole")));
    FormCreate();
}

QString TFormApropos::supportAddress()
{
    return QStringLiteral("support@veltrane.fr");
}

QUrl TFormApropos::supportMailUrl()
{
    QUrl url(QStringLiteral("mailto:") + supportAddress());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Ravendole - Demande d'informations (email de \"A propos\")"));
    query.addQueryItem(QStringLiteral("body"), QString());
    // The body item is present but empty, so the mail opens with only the subject filled.
    url.setQuery(query);
    return url;
}

void TFormApropos::FormCreate()
{
    Image1 = named(new QLabel, "Image1");
    // Falls back to the application's window icon when the theme has no about icon.
    Image1->setPixmap(QIcon::fromTheme(QStringLiteral("help-about"), QApplication::windowIcon()).pixmap(48, 48));
    Image1->setAlignment(Qt::AlignCenter);
    LabelA = plainLabel("LabelA");
    LabelA->setAlignment(Qt::AlignCenter);
    LabelA->setToolTip(QStringLiteral("Depuis 2004"));
    LabelA->setFont(QFont(QStringLiteral("Times New Roman"), 14));
    sAut = plainLabel("sAut");
    sAut->setWordWrap(true);
    LabelCible = named(new QLabel(QStringLiteral("Personnalité connectée :")), "LabelCible");
    LabelNom = plainLabel("LabelNom");
    LabelVisiterLeSite = named(new QLabel(QStringLiteral("Site internet :")), "LabelVisiterLeSite");
    URLLabelSite = named(new QLabel, "URLLabelSite");
    // With external opening off, a click only emits linkActivated and goes through m_openUrl.
    URLLabelSite->setOpenExternalLinks(false);
    connect(URLLabelSite, &QLabel::linkActivated, this, [this] { m_openUrl(QUrl(publisherSite())); });
    LabelSupport = named(new QLabel(QStringLiteral("Support technique :")), "LabelSupport");
    URLLabelSupport = named(new QLabel, "URLLabelSupport");
    connect(URLLabelSupport, &QLabel::linkActivated, this, &TFormApropos::URLLabelSupportClick);
    LabelVersion = plainLabel("LabelVersion");
    LabelVersion->setText(QStringLiteral("Pas d'internet"));
    SpeedBtnMAJ = named(new QPushButton(QStringLiteral("Aller sur le site pour télécharger la nouvelle version")), "SpeedBtnMAJ");
    // Stays hidden until showNewVersionNotice() finds a recorded version.
    SpeedBtnMAJ->hide();
    connect(SpeedBtnMAJ, &QPushButton::clicked, this, &TFormApropos::SpeedBtnMAJClick);

    GroupBoxOrdi = named(new QGroupBox(QStringLiteral("Votre ordinateur")), "GroupBoxOrdi");
    GroupBoxOrdi->setToolTip(QStringLiteral("Double-clic pour plus d'informations sur cette machine"));
    // An event filter catches double-clicks, since a group box has no signal for them.
    GroupBoxOrdi->installEventFilter(this);
    auto *machine = new QVBoxLayout(GroupBoxOrdi);
    // Pointers to the members let one loop create, name and lay out all five machine labels.
    QLabel **lines[] = {&Label1, &Label2, &Label3, &Label4, &Label5};
    const char *names[] = {"Label1", "Label2", "Label3", "Label4", "Label5"};
    for (int i = 0; i < 5; ++i) {
        *lines[i] = plainLabel(names[i]);
        (*lines[i])->setWordWrap(true);
        machine->addWidget(*lines[i]);
    }

    auto *links = new QFormLayout;
    links->addRow(LabelCible, LabelNom);
    links->addRow(LabelVisiterLeSite, URLLabelSite);
    links->addRow(LabelSupport, URLLabelSupport);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    for (QWidget *w : {Image1, LabelA, sAut})
        layout->addWidget(w);
    layout->addLayout(links);
    layout->addWidget(LabelVersion);
    layout->addWidget(SpeedBtnMAJ);
    layout->addWidget(GroupBoxOrdi);
    layout->addWidget(buttons);
    setMinimumWidth(560);
    // Only these five texts of the window come from the language file, and only when set.
    const LanguageFile *file = appLanguageFile();
    if (file)
        applyWindowTexts(file, this, kSection, kSection);
}

void TFormApropos::showEvent(QShowEvent *event)
{
    // The texts are refreshed before the base class shows the window, so each opening reflects the
    // current version, user and machine.
    FormShow();
    QDialog::showEvent(event);
}

void TFormApropos::FormShow()
{
    LabelA->setText(kProductLine + QLatin1Char(' ') + ExeFileVersion() + QStringLiteral(" Compilation « finale » pour Linux"));
    sAut->setText(kAuthorLine + QLatin1Char(' ') + text("StrAttention", QString()));
    URLLabelSite->setText(linkMarkup(publisherSite()));
    URLLabelSupport->setText(linkMarkup(text("StrSendMail", QStringLiteral("Envoyer un courriel"))));
    // The name is cut to 253 characters, then trimmed; the plain-text label shows any markup in it
    // literally.
    LabelNom->setText(rv::platform::userName().left(253).trimmed());
    showMachineFacts();
    // Falls back to the button's current text when the main section lacks the key.
    SpeedBtnMAJ->setText(utilwin::text(kMainSection, "StrNewVer3", SpeedBtnMAJ->text()));
}

void TFormApropos::showMachineFacts()
{
    // The facts are read afresh on each show and each double-click of the group box.
    const MachineFacts facts = m_readFacts();
    const QChar nbsp(0x00A0);
    // Each fallback caption has a non-breaking space before its colon so the colon never wraps
    // onto a line alone; a translated caption brings its own.
    Label1->setText(text("StrMB", QStringLiteral("Carte mère") + nbsp + QLatin1Char(':')) + QLatin1Char(' ')
                    + facts.boardManufacturer + QStringLiteral(" - ") + text("StrModele", QStringLiteral("Modèle") + nbsp + QLatin1Char(':'))
                    + QLatin1Char(' ') + facts.boardModel + QStringLiteral(" - ")
                    + text("StrVersion", QStringLiteral("Version") + nbsp + QLatin1Char(':')) + QLatin1Char(' ') + facts.boardVersion);
    Label2->setText(text("StrOS", QStringLiteral("Système") + nbsp + QLatin1Char(':')) + QLatin1Char(' ') + facts.operatingSystem);
    Label3->setText(text("StrProc", QStringLiteral("Processeur(s)") + nbsp + QLatin1Char(':')) + QLatin1Char(' ') + facts.processors);
    Label4->setText(text("StrRam", QStringLiteral("Mémoire vive") + nbsp + QLatin1Char(':')) + QLatin1Char(' ') + megabytes(facts.memoryBytes));
    QString video = facts.graphicsName;
    if (facts.graphicsMemoryBytes > 0)
        video += QLatin1Char(' ') + megabytes(facts.graphicsMemoryBytes);
    Label5->setText(text("StrVideo", QStringLiteral("Carte graphique") + nbsp + QLatin1Char(':')) + QLatin1Char(' ') + video);
}

bool TFormApropos::event(QEvent *event)
{
    // The notice follows the record after every repaint, so that a check ending while the
    // window is open shows at once; one read per burst of paints.
    if (event->type() == QEvent::Paint && !m_noticePending) {
        // The flag keeps a single queued call outstanding, so further paints before it runs add
        // nothing.
        m_noticePending = true;
        // Queued so that the settings read runs after the paint rather than inside it.
        QMetaObject::invokeMethod(this, &TFormApropos::showNewVersionNotice, Qt::QueuedConnection);
    }
    return QDialog::event(event);
}

void TFormApropos::showNewVersionNotice()
{
    // Cleared first so that a paint caused by the updates below can schedule the next read.
    m_noticePending = false;
    QString version;
    if (m_readErrorShown) {
        // Said once: a damaged store must not bring the message back at every repaint.
        try {
            // After the first failure, SettingsError is caught without a word and the version
            // stays empty.
            version = recordedNewVersion();
        } catch (const SettingsError &) {
        }
    } else if (!settingsGuard([&] { version = recordedNewVersion(); })) {
        // Only the first failed read goes through settingsGuard; later reads take the quiet branch
        // above.
        m_readErrorShown = true;
    }
    QFont font = LabelVersion->font();
    // Bold only while a version is known, so the label goes back to normal weight if the record is
    // cleared.
    font.setBold(!version.isEmpty());
    LabelVersion->setFont(font);
    if (version.isEmpty())
        LabelVersion->setText(utilwin::text(kMainSection, "StrNewVer2", QStringLiteral("Aucune nouvelle version connue.")));
    else
        LabelVersion->setText(utilwin::text(kMainSection, "StrNewVer1", QStringLiteral("Nouvelle version disponible :"))
                              + QLatin1Char(' ') + version);
    SpeedBtnMAJ->setVisible(!version.isEmpty());
    QApplication::restoreOverrideCursor();
}

bool TFormApropos::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GroupBoxOrdi && event->type() == QEvent::MouseButtonDblClick)
        GroupBoxOrdiDblClick();
    // The event is passed on rather than consumed, so the group box still receives it.
    return QDialog::eventFilter(watched, event);
}

void TFormApropos::GroupBoxOrdiDblClick()
{
    showMachineFacts();
}

void TFormApropos::SpeedBtnMAJClick()
{
    // The download page is a path under the publisher's site.
    m_openUrl(QUrl(publisherSite() + QStringLiteral("/ravendole/telechargement")));
}

void TFormApropos::URLLabelSupportClick()
{
    m_openUrl(supportMailUrl());
    QPalette visited = URLLabelSupport->palette();
    // Once the mail link has been opened, it takes the visited-link colour for the rest of the
    // dialog's life.
    visited.setColor(QPalette::Link, visited.color(QPalette::LinkVisited));
    URLLabelSupport->setPalette(visited);
}
