// The purge window's runs: the worker thread, the object list and the result lines.
#include "FormPurge.h"

#include "Formatting.h"
#include "PurgeLineModel.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QThread>
#include <QToolButton>

namespace {

QString msg(const char *key)
{
    return appText(QStringLiteral("FormPurge"), QLatin1String(key));
}

// "      (Partitions :    /=1,00 Ko    /home=2,00 Ko)" or, with a trash, "... Corbeille : 3,00 Ko".
QString resultTail(const PurgeTotals &totals)
{
    QString tail = QStringLiteral("      ") + msg(totals.plural() ? "StrPartitions" : "StrPartition");
    for (auto it = totals.volumeTotals.cbegin(); it != totals.volumeTotals.cend(); ++it) {
        if (it.value() > 0)
            tail += QStringLiteral("    ") + it.key() + QLatin1Char('=') + FormatSize(quint64(it.value()));
    }
    if (totals.binTotal > 0)
        return tail + msg("StrCorbeilleB") + FormatSize(quint64(totals.binTotal));
    return tail + QLatin1Char(')');
}

} // namespace

QPair<QString, QString> TFormPurge::resultLines(const PurgeTotals &totals, PurgeMode mode, const QString &previousFirst)
{
    const qint64 size = totals.filesTotal + std::max<qint64>(totals.binTotal, 0);
    const QString amount = QLatin1Char(' ') + FormatSize(quint64(size)) + resultTail(totals);
    if (mode == PurgeMode::Preview)
        return {QString(), msg(totals.plural() ? "StrTermine4" : "StrTermine5") + amount};
    // A purge that met no byte in the folders says so, whatever the trash held.
    if (totals.filesTotal <= 0)
        return {previousFirst, msg("StrAuncunEspaceRecup")};
    return {msg("StrTermine1") + FormatCount(totals.deleted),
            msg(totals.plural() ? "StrTermine2" : "StrTermine3") + amount};
}

void TFormPurge::RunPurge(PurgeMode mode)
{
    if (m_thread) {
        m_pending = mode;
        m_hasPending = true;
        return;
    }
    startRun(mode);
}

void TFormPurge::startRun(PurgeMode mode)
{
    m_hasPending = false;
    BoutonPurger->setEnabled(false);
    setRunning(true);
    m_lines->clear(PurgeLineTexts::fromLanguageFile());
    const QList<PurgeEntry> entries = checkedEntries();
    const bool withTrash = std::any_of(entries.cbegin(), entries.cend(), [](const PurgeEntry &e) { return e.isTrash; });
    const QList<QByteArray> trash = withTrash && m_sources.trashFolders ? m_sources.trashFolders() : QList<QByteArray>();
    m_cancel = false;
    // The run reaches the window through queued calls only; the window waits for the thread
    // before it goes, and calls queued to a window that is gone are dropped.
    m_thread = QThread::create([this, mode, entries, trash] {
        const auto toWindow = [this](const QList<PurgeLine> &batch) {
            QMetaObject::invokeMethod(this, [this, batch] { addLines(batch); }, Qt::QueuedConnection);
        };
        TPurgeRun run(mode, toWindow, trash, &m_cancel);
        const PurgeTotals totals = run.RunPurge(entries);
        QMetaObject::invokeMethod(this, [this, totals, mode] { endRun(totals, mode); }, Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("purge"));
    m_thread->start();
}

void TFormPurge::addLines(const QList<PurgeLine> &batch)
{
    m_lines->append(batch);
}

void TFormPurge::endRun(const PurgeTotals &totals, PurgeMode mode)
{
    // A run stopped by closing the window still posts its end: nothing is left to show.
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_totals = totals;
    const auto [first, second] = resultLines(totals, mode, LabelResultat1->text());
    LabelResultat1->setText(first);
    LabelResultat2->setText(second);
    setRunning(false);
    // After a purge the button waits for the next preview.
    BoutonPurger->setEnabled(mode == PurgeMode::Preview);
    if (mode == PurgeMode::Purge && m_afterPurge)
        m_afterPurge();
    emit runFinished();
    if (m_hasPending)
        startRun(m_pending);
}

void TFormPurge::setRunning(bool running)
{
    CheckListASupprimer->setEnabled(!running);
    PopupMenu1->setEnabled(!running);
    if (running)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFormPurge::stopRun()
{
    if (!m_thread)
        return;
    m_cancel = true;
    m_hasPending = false;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    QApplication::restoreOverrideCursor();
}
