#include "FormTransfert.h"

#include "Formatting.h"
#include "LanguageFile.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("Transfert");
constexpr int kWindowWidth = 520;    // room for a long path in the item line
constexpr int kItemLineWidth = 480;
constexpr int kBarSteps = 1000;      // the bar's resolution: a tenth of a percent
// The time left is guessed only after a second, and once a thousandth of the work is done:
// earlier guesses swing wildly.
constexpr qint64 kEstimateAfterMs = 1000;
constexpr double kEstimateAfterFraction = 0.001;
}

TFormTransfert::TFormTransfert(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormTransfert"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(kWindowWidth);

    LabelElement = new QLabel(this);
    LabelElement->setObjectName(QStringLiteral("LabelElement"));
    LabelElement->setTextFormat(Qt::PlainText);
    LabelElement->setMinimumWidth(kItemLineWidth);
    ProgressBarTransfert = new QProgressBar(this);
    ProgressBarTransfert->setObjectName(QStringLiteral("ProgressBarTransfert"));
    ProgressBarTransfert->setRange(0, 0);   // busy until the first report with totals
    LabelOctets = new QLabel(this);
    LabelOctets->setObjectName(QStringLiteral("LabelOctets"));
    LabelElements = new QLabel(this);
    LabelElements->setObjectName(QStringLiteral("LabelElements"));
    LabelTempsRestant = new QLabel(this);
    LabelTempsRestant->setObjectName(QStringLiteral("LabelTempsRestant"));
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonAnnuler->setObjectName(QStringLiteral("BoutonAnnuler"));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &TFormTransfert::requestCancel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonAnnuler);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelElement);
    layout->addWidget(ProgressBarTransfert);
    layout->addWidget(LabelOctets);
    layout->addWidget(LabelElements);
    layout->addWidget(LabelTempsRestant);
    layout->addLayout(buttons);

    applyWindowTexts(appLanguageFile(), this, QStringLiteral("FormTransfert"), kSection);
    m_clock.start();
}

QString TFormTransfert::text(const char *key, const QString &designText) const
{
    const QString value = appText(kSection, QLatin1String(key));
    return value.isEmpty() ? designText : value;
}

QString TFormTransfert::formatDuration(qint64 seconds)
{
    if (seconds >= 3600)
        return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
    if (seconds >= 60)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 s").arg(seconds);
}

void TFormTransfert::showProgress(const TransferProgress &p)
{
    const QFontMetrics metrics(LabelElement->font());
    LabelElement->setText(metrics.elidedText(p.currentItem, Qt::ElideMiddle, LabelElement->width()));
    const int itemsDone = qMin(p.itemsDone, p.itemsTotal);
    const qint64 bytesDone = qMin(p.bytesDone, p.bytesTotal);
    // By bytes when there are any, else by items (a move within one disk writes nothing).
    double fraction = 0;
    if (p.bytesTotal > 0)
        fraction = double(bytesDone) / double(p.bytesTotal);
    else if (p.itemsTotal > 0)
        fraction = double(itemsDone) / double(p.itemsTotal);
    ProgressBarTransfert->setRange(0, kBarSteps);
    ProgressBarTransfert->setValue(int(fraction * kBarSteps));
    LabelOctets->setText(text("StrOctetsSur", QStringLiteral("%1 sur %2"))
                             .arg(FormatSize(quint64(bytesDone)), FormatSize(quint64(p.bytesTotal))));
    LabelElements->setText(text("StrElementsSur", QStringLiteral("%1 éléments sur %2"))
                               .arg(FormatCount(itemsDone), FormatCount(p.itemsTotal)));
    const qint64 elapsed = m_clock.elapsed();
    QString left = QStringLiteral("…");
    if (elapsed >= kEstimateAfterMs && fraction > kEstimateAfterFraction)
        left = formatDuration(qint64(elapsed * (1 - fraction) / fraction / 1000 + 0.5));
    LabelTempsRestant->setText(text("StrTempsRestant", QStringLiteral("Temps restant : %1")).arg(left));
}

void TFormTransfert::requestCancel()
{
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    BoutonAnnuler->setEnabled(false);
    LabelTempsRestant->setText(text("StrAnnulation", QStringLiteral("Annulation…")));
    emit cancelRequested();
}

void TFormTransfert::closeEvent(QCloseEvent *event)
{
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    requestCancel();   // the window goes when the worker has stopped
    event->ignore();
}

void TFormTransfert::reject()
{
    if (m_finished)
        QDialog::reject();
    else
        requestCancel();
}
