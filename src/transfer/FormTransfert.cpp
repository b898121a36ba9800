/*
 * Progress window for a queue of transfer jobs. beginJob resets the per-job state and shows the
 * progress lines; showProgress, called for each report, updates the bar, the byte and item counts,
 * the speed and the time left; endJob marks the job finished. queueDone either hides the window,
 * when there are no failures, or leaves only the failure list and the Close button. Failures build
 * up across jobs for as long as the window stays visible. The Cancel button, reject and the close
 * box all go through requestCancel, which emits the signals, and the window does not close while a
 * job is running.
 */
#include "FormTransfert.h"

#include "Formatting.h"
#include "LanguageFile.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("Transfert");
constexpr int kWindowWidth = 520;    // room for a long path in the item line
constexpr int kItemLineWidth = 480;
// The bar value is fraction × 1000: a fraction of 0.4567 shows 456.
constexpr int kBarSteps = 1000;      // the bar's resolution: a tenth of a percent
constexpr int kListRows = 4;         // height of the waiting and failure lists, in rows
// The time left is guessed only after a second, and once a thousandth of the work is done:
// earlier guesses swing wildly.
constexpr qint64 kEstimateAfterMs = 1000;
// With 10000 items, for example, more than 10 must be done before any estimate is shown.
constexpr double kEstimateAfterFraction = 0.001;
// The speed is taken over the last seconds, so that it follows a change of disk or of file
// size instead of averaging the whole job.
constexpr qint64 kSpeedWindowMs = 3000;
// Below half a second of samples, speed gives -1 and no speed is shown.
constexpr qint64 kSpeedAfterMs = 500;
}

TFormTransfert::TFormTransfert(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormTransfert"));
    setWindowModality(Qt::NonModal);
    setMinimumWidth(kWindowWidth);

    const auto label = [this](const char *name) {
        auto *made = new QLabel(this);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    LabelElement = label("LabelElement");
    LabelElement->setTextFormat(Qt::PlainText);
    LabelElement->setMinimumWidth(kItemLineWidth);
    ProgressBarTransfert = new QProgressBar(this);
    ProgressBarTransfert->setObjectName(QStringLiteral("ProgressBarTransfert"));
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    ProgressBarTransfert->setRange(0, 0);   // busy until the first report with totals
    LabelOctets = label("LabelOctets");
    LabelVitesse = label("LabelVitesse");
    LabelVitesse->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelElements = label("LabelElements");
    LabelTempsRestant = label("LabelTempsRestant");
    LabelAttente = label("LabelAttente");
    LabelAttente->setText(QStringLiteral("En attente\u00a0:"));
    ListeAttente = new QListWidget(this);
    ListeAttente->setObjectName(QStringLiteral("ListeAttente"));
    ListeAttente->setTextElideMode(Qt::ElideMiddle);
    // Rows of one line of text: a list without rows yet has no row height to ask.
    ListeAttente->setFixedHeight(ListeAttente->fontMetrics().height() * kListRows + 2 * ListeAttente->frameWidth() + 4);
    LabelEchecs = label("LabelEchecs");
    LabelEchecs->setText(QStringLiteral("Échecs\u00a0:"));
    ListeEchecs = new QTreeWidget(this);
    ListeEchecs->setObjectName(QStringLiteral("ListeEchecs"));
    ListeEchecs->setRootIsDecorated(false);
    // text gives the language file's header labels, falling back to the French ones shown here.
    ListeEchecs->setHeaderLabels({text("StrColonneElement", QStringLiteral("Élément")),
                                  text("StrColonneRaison", QStringLiteral("Raison"))});
    ListeEchecs->header()->setStretchLastSection(true);
    ListeEchecs->setTextElideMode(Qt::ElideMiddle);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonAnnuler->setObjectName(QStringLiteral("BoutonAnnuler"));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &TFormTransfert::requestCancel);
    BoutonFermer = new QPushButton(QStringLiteral("Fermer"), this);
    BoutonFermer->setObjectName(QStringLiteral("BoutonFermer"));
    connect(BoutonFermer, &QPushButton::clicked, this, &QDialog::close);

    auto *bytes = new QHBoxLayout;
    bytes->addWidget(LabelOctets, 1);
    bytes->addWidget(LabelVitesse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonAnnuler);
    buttons->addWidget(BoutonFermer);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelElement);
    layout->addWidget(ProgressBarTransfert);
    layout->addLayout(bytes);
    layout->addWidget(LabelElements);
    layout->addWidget(LabelTempsRestant);
    layout->addWidget(LabelAttente);
    layout->addWidget(ListeAttente);
    layout->addWidget(LabelEchecs);
    layout->addWidget(ListeEchecs, 1);
    layout->addLayout(buttons);

    applyWindowTexts(appLanguageFile(), this, QStringLiteral("FormTransfert"), kSection);
    // The list starts visible to the window and the description list is empty, so this hides the
    // waiting label and list.
    setWaiting({});
    LabelEchecs->hide();
    ListeEchecs->hide();
    BoutonFermer->hide();
}

QString TFormTransfert::text(const char *key, const QString &designText) const
{
    // An empty value, for a key the language file lacks, falls back to the design text.
    const QString value = appText(kSection, QLatin1String(key));
    return value.isEmpty() ? designText : value;
}

QString TFormTransfert::formatDuration(qint64 seconds)
{
    // 3725 s gives "1 h 02 min", 125 s gives "2 min 05 s", and 42 s gives "42 s".
    if (seconds >= 3600)
        return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
    if (seconds >= 60)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 s").arg(seconds);
}

void TFormTransfert::beginJob(const QString &title)
{
    // While the window stays open, failures from earlier jobs are kept, so one queue collects them
    // all; only a job begun after the window was hidden starts with an empty list.
    if (!isVisible()) {
        ListeEchecs->clear();
        LabelEchecs->hide();
        ListeEchecs->hide();
    }
    setWindowTitle(title);
    m_running = true;
    m_cancelRequested = false;
    m_samples.clear();
    m_clock.start();
    LabelElement->clear();
    ProgressBarTransfert->setRange(0, 0);
    for (QLabel *line : {LabelOctets, LabelVitesse, LabelElements, LabelTempsRestant})
        line->clear();
    for (QWidget *line : progressLines())
        line->show();
    BoutonAnnuler->setEnabled(true);
    BoutonAnnuler->show();
    BoutonFermer->hide();
}

void TFormTransfert::endJob()
{
    m_running = false;
    BoutonAnnuler->setEnabled(false);
}

void TFormTransfert::queueDone()
{
    m_running = false;
    // With no failures there is nothing left to read, and the window goes away.
    if (ListeEchecs->topLevelItemCount() == 0) {
        hide();
        return;
    }
    // What is left to read: the failures, under the title of the last job.
    for (QWidget *line : progressLines())
        line->hide();
    BoutonAnnuler->hide();
    BoutonFermer->show();
    BoutonFermer->setFocus();
    show();
    raise();
}

void TFormTransfert::setWaiting(const QStringList &descriptions)
{
    ListeAttente->clear();
    ListeAttente->addItems(descriptions);
    const bool shown = !descriptions.isEmpty();
    // When the visibility does not change, the window is not resized again.
    if (shown == ListeAttente->isVisibleTo(this))
        return;
    LabelAttente->setVisible(shown);
    ListeAttente->setVisible(shown);
    adjustSize();   // the window grows or shrinks with the list
}

QStringList TFormTransfert::waiting() const
{
    QStringList lines;
    for (int i = 0; i < ListeAttente->count(); ++i)
        lines << ListeAttente->item(i)->text();
    return lines;
}

void TFormTransfert::addFailures(const QList<TransferError> &errors)
{
    for (const TransferError &error : errors) {
        auto *row = new QTreeWidgetItem(ListeEchecs, {error.item, error.reason});
        row->setToolTip(0, error.item);
        row->setToolTip(1, error.reason);
    }
    if (errors.isEmpty())
        return;
    ListeEchecs->resizeColumnToContents(0);
    // The item column fits its content but is capped at 320 pixels (two thirds of 480), leaving
    // room for the reason.
    ListeEchecs->setColumnWidth(0, qMin(ListeEchecs->columnWidth(0), kItemLineWidth * 2 / 3));
    if (ListeEchecs->isVisibleTo(this))
        return;
    LabelEchecs->show();
    ListeEchecs->show();
    adjustSize();
}

QStringList TFormTransfert::failures() const
{
    QStringList lines;
    for (int i = 0; i < ListeEchecs->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = ListeEchecs->topLevelItem(i);
        // Each failure becomes one "item : reason" line.
        lines << row->text(0) + QStringLiteral(" : ") + row->text(1);
    }
    return lines;
}

QList<QWidget *> TFormTransfert::progressLines() const
{
    return {LabelElement, ProgressBarTransfert, LabelOctets, LabelVitesse, LabelElements, LabelTempsRestant};
}

qint64 TFormTransfert::speed(qint64 bytesDone)
{
    const qint64 now = m_clock.elapsed();
    m_samples.emplace_back(now, bytesDone);
    // Samples are dropped while the second one is at least 3000 ms old, so the first one kept is
    // the latest sample of that age, and at least two always remain. With samples at 0, 1000 and
    // 2000 ms, a report at 4200 ms drops the one at 0 and measures from 1000.
    while (m_samples.size() > 2 && now - m_samples[1].first >= kSpeedWindowMs)
        m_samples.pop_front();
    const auto &[since, bytesThen] = m_samples.front();
    if (now - since < kSpeedAfterMs)
        return -1;
    // Bytes per second over the kept span: 6,000,000 bytes in 3000 ms gives 2,000,000.
    return (bytesDone - bytesThen) * 1000 / (now - since);
}

void TFormTransfert::showProgress(const TransferProgress &p)
{
    const QFontMetrics metrics(LabelElement->font());
    LabelElement->setText(metrics.elidedText(p.currentItem, Qt::ElideMiddle, LabelElement->width()));
    // Counts are clamped so that a report going past its totals cannot push the bar or the labels
    // beyond full.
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
    // Jobs with no bytes, such as moves within one disk, take no samples and show no speed.
    const qint64 perSecond = p.bytesTotal > 0 ? speed(bytesDone) : -1;
    LabelVitesse->setText(perSecond < 0 ? QString()
                                        : text("StrVitesse", QStringLiteral("%1/s")).arg(FormatSize(quint64(perSecond))));
    LabelElements->setText(text(itemsDone > 1 ? "StrElementsSur" : "StrElementSur",
                                itemsDone > 1 ? QStringLiteral("%1 éléments sur %2") : QStringLiteral("%1 élément sur %2"))
                               .arg(FormatCount(itemsDone), FormatCount(p.itemsTotal)));
    const qint64 elapsed = m_clock.elapsed();
    QString left = QStringLiteral("…");
    if (elapsed >= kEstimateAfterMs && fraction > kEstimateAfterFraction)
        left = formatDuration(qint64(elapsed * (1 - fraction) / fraction / 1000 + 0.5));
    // Once a cancel is asked, the line keeps the cancelling text set by requestCancel.
    if (!m_cancelRequested)
        LabelTempsRestant->setText(text("StrTempsRestant", QStringLiteral("Temps restant\u00a0: %1")).arg(left));
}

void TFormTransfert::requestCancel()
{
    // Repeated clicks, and clicks with no job running, are ignored; beginJob resets the flag, so
    // cancelRequested is emitted at most once per job.
    if (m_cancelRequested || !m_running)
        return;
    m_cancelRequested = true;
    BoutonAnnuler->setEnabled(false);
    LabelTempsRestant->setText(text("StrAnnulation", QStringLiteral("Annulation…")));
    emit cancelRequested();
}

void TFormTransfert::requestCancelAll()
{
    // The waiting list is cleared and cancelAllRequested is emitted even when no job is running;
    // requestCancel then returns early in that case.
    setWaiting({});
    emit cancelAllRequested();
    requestCancel();
}

void TFormTransfert::closeEvent(QCloseEvent *event)
{
    if (!m_running) {
        QDialog::closeEvent(event);
        return;
    }
    requestCancelAll();   // the window goes when the worker has stopped
    // Ignoring the event keeps the window open while the running job stops.
    event->ignore();
}

void TFormTransfert::reject()
{
    // During a job, reject, used for Escape, cancels everything instead of closing the dialog.
    if (m_running)
        requestCancelAll();
    else
        QDialog::reject();
}
