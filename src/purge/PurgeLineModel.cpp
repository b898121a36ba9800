/*
 * Stores the purge run's lines and turns each one into display text only when a view asks for it.
 * clear() must come before each run to install that run's language texts, and append() then adds
 * each batch at the end as one insertion.
 */
#include "PurgeLineModel.h"

#include "DirReader.h"
#include "FileStatus.h"
#include "Formatting.h"

namespace {

const QString kSection = QStringLiteral("FormPurge");
const QString kGap = QStringLiteral("     ");   // between a path and how it ended

QString msg(const char *key)
{
    return appText(kSection, QLatin1String(key));
}

} // namespace

PurgeLineTexts PurgeLineTexts::fromLanguageFile()
{
    return {msg("StrSupprime"), msg("StrSupprime2"), msg("StrImpossible"), msg("StrCorb2pts"),
            msg("StrCorbeilleVidee"), msg("StrLaErreurCorbeille"), msg("StrMontageIgnore"),
            msg("StrDossierRefuse")};
}

PurgeLineModel::PurgeLineModel(QObject *parent) : QAbstractListModel(parent) {}

void PurgeLineModel::clear(const PurgeLineTexts &texts)
{
    beginResetModel();
    m_lines.clear();
    m_texts = texts;
    endResetModel();
}

void PurgeLineModel::append(const QList<PurgeLine> &batch)
{
    if (batch.isEmpty())
        return;
    // For example, with 3 rows and a batch of 2, rows 3 to 4 are announced. An empty batch is
    // returned from earlier, because it would give a last row below the first.
    beginInsertRows({}, int(m_lines.size()), int(m_lines.size() + batch.size() - 1));
    m_lines.append(batch);
    endInsertRows();
}

// Each text starts with a space and the platform's display name, except trash lines, which use
// only the size. A listed file reads as name and size in parentheses. A deleted file puts
// texts.deleted straight after the size, with no ")". A failed file closes the parentheses and
// adds the gap and texts.impossible.
QString PurgeLineModel::lineText(const PurgeLine &line, const PurgeLineTexts &texts)
{
    const QString path = QLatin1Char(' ') + rv::platform::displayName(line.path);
    switch (line.kind) {
    case PurgeLine::File: {
        const QString sized = path + QStringLiteral(" (") + FormatSize(quint64(line.size));
        if (line.outcome == PurgeLine::Listed)
            return sized + QLatin1Char(')');
        if (line.outcome == PurgeLine::Deleted)
            return sized + texts.deleted;
        return sized + QLatin1Char(')') + kGap + texts.impossible;
    }
    case PurgeLine::Folder:
        if (line.outcome == PurgeLine::Listed)
            return path;
        return path + kGap + (line.outcome == PurgeLine::Deleted ? texts.folderDone : texts.impossible);
    case PurgeLine::MountSkipped:
        return path + kGap + texts.mountSkipped;
    case PurgeLine::Refused:
        return path + kGap + texts.refused;
    case PurgeLine::Trash:
        if (line.outcome == PurgeLine::Listed)
            return texts.binPreview + FormatSize(quint64(line.size));
        if (line.outcome == PurgeLine::Deleted)
            return texts.binEmptied + FormatSize(quint64(line.size));
        return texts.binFailed;
    }
    // Reached only for a kind outside the cases above.
    return path;
}

int PurgeLineModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant PurgeLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const PurgeLine &line = m_lines.at(index.row());
    if (role == Qt::DisplayRole)
        return lineText(line, m_texts);
    // A tooltip is given only to a failed line that carries a non-zero error code. It holds the
    // platform's text for that code.
    if (role == Qt::ToolTipRole && line.outcome == PurgeLine::Failed && line.error != 0)
        return rv::platform::errorText(line.error);
    return {};
}
