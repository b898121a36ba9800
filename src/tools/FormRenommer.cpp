/*
 * Renames the selected items after a "$" pattern and a start number, with a live preview table and
 * a background run. Edits to either field restart a 150 ms single-shot timer, and updatePreview
 * then parses the fields and shows planRenames' steps. The Launch button checks the pattern with a
 * message, plans again, disables the inputs and hands the steps, the item paths and an optional
 * archive path to runRenames on a QtConcurrent thread. The worker reads the shared atomic m_stop,
 * which Esc and closing set, and reports progress through queued calls. When the future finishes,
 * runFinished reports failures and accepts the dialog.
 */
#include "FormRenommer.h"
#include "ItemMessages.h"

#include "UtilityWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QtConcurrent>

using utilwin::named;

namespace {

// The trailing space separates the progress count that showProgress appends, as in "… patienter
// s'il vous plaît. (3/10)".
const QString kWait = QStringLiteral("Veuillez patienter s'il vous plaît. ");
const QString kStopping = QStringLiteral("Arrêt de la procédure en cours.");

// PatternFault::None maps to an empty text; acceptPattern only calls this for a fault.
QString faultText(PatternFault fault)
{
    switch (fault) {
    case PatternFault::Dollar:
        return QStringLiteral("Le nouveau nom doit comporter le symbole $.");
    case PatternFault::EmptyNumber:
        return QStringLiteral("Vous devez taper un nombre formaté dans le champ «\u00a0Numéro de départ\u00a0».");
    case PatternFault::NumberTooLarge:
        return QStringLiteral("Le numéro de départ ne peut pas dépasser 2147483647.");
    case PatternFault::None:
        break;
    }
    return {};
}

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // With only ItemIsEnabled set, preview cells can be neither selected nor edited.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

TFormRenommer::TFormRenommer(QWidget *parent, SelectionList items, QString currentFolder)
    : QDialog(parent), m_items(std::move(items)), m_currentFolder(std::move(currentFolder))
{
    setObjectName(QStringLiteral("FormRenommer"));
    setWindowTitle(QStringLiteral("Renommer"));
    buildLayout();
    // The timer is single-shot and restarted by every text change. Three quick keystrokes such as
    // "a", "b", "$" therefore give one preview, 150 ms after the last key.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(150);
    connect(m_previewTimer, &QTimer::timeout, this, &TFormRenommer::updatePreview);
    // textChanged also fires on text set by code, so any change to either field schedules a
    // preview.
    connect(EdtDestination, &QLineEdit::textChanged, m_previewTimer, qOverload<>(&QTimer::start));
    connect(EdtCompteur, &QLineEdit::textChanged, m_previewTimer, qOverload<>(&QTimer::start));
    connect(ButtonDoRename, &QPushButton::clicked, this, &TFormRenommer::ButtonDoRenameClick);
    connect(&m_watcher, &QFutureWatcher<RenameReport>::finished, this, &TFormRenommer::runFinished);
}

// Setting the flag before waiting lets a running worker end early; waiting keeps the worker from
// using m_stop or this after destruction.
TFormRenommer::~TFormRenommer()
{
    m_stop = true;
    m_watcher.waitForFinished();
}

void TFormRenommer::buildLayout()
{
    LabelStartName = named(new QLabel(QStringLiteral("Renommer en\u00a0:")), "LabelStartName");
    EdtDestination = named(new QLineEdit, "EdtDestination");
    EdtDestination->setToolTip(QStringLiteral("Nouveau nom avec un «\u00a0$\u00a0» à la place du numéro"));
    EdtDestination->setMinimumWidth(280);
    LabelStartNumber = named(new QLabel(QStringLiteral("Numéro de départ\u00a0:")), "LabelStartNumber");
    EdtCompteur = named(new QLineEdit, "EdtCompteur");
    // The pattern accepts digits only but also the empty text, which parseRenamePattern reports as
    // EmptyNumber.
    EdtCompteur->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtCompteur));
    ButtonDoRename = named(new QPushButton(QStringLiteral("&Lancer")), "ButtonDoRename");
    ButtonDoRename->setToolTip(QStringLiteral("<Échap> pour abandonner"));
    // Without auto-default, Enter in a field does not click the button, so a run starts only from
    // a deliberate click or its shortcut.
    ButtonDoRename->setAutoDefault(false);
    CheckBoxZIP = named(new QCheckBox(QStringLiteral("Créer un ZIP des originaux dans le dossier courant.")), "CheckBoxZIP");
    CheckBoxZIP->setToolTip(QStringLiteral("Attention\u00a0: le stockage peut être très long"));
    TableApercu = named(new QTableWidget(0, 3), "TableApercu");
    TableApercu->setHorizontalHeaderLabels({QStringLiteral("Nom actuel"), QStringLiteral("Nouveau nom"), QStringLiteral("Remarque")});
    TableApercu->verticalHeader()->hide();
    TableApercu->horizontalHeader()->setStretchLastSection(true);
    TableApercu->setSelectionMode(QAbstractItemView::NoSelection);
    TableApercu->setMinimumHeight(180);
    StatusBar1 = named(new QStatusBar, "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(LabelStartName, 0, 0);
    grid->addWidget(EdtDestination, 0, 1);
    grid->addWidget(LabelStartNumber, 1, 0);
    grid->addWidget(EdtCompteur, 1, 1);
    grid->addWidget(CheckBoxZIP, 2, 0, 1, 2);
    grid->addWidget(TableApercu, 3, 0, 1, 2);
    grid->addWidget(ButtonDoRename, 4, 1, Qt::AlignRight);
    grid->addWidget(StatusBar1, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    resize(520, 380);
}

// Centring happens after the base class shows the window, so the window has its final size.
void TFormRenommer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    utilwin::centreOn(this, parentWidget());
    EdtDestination->setFocus();
}

// QDialog would turn Escape into reject() and close the window; here it only raises the stop flag.
void TFormRenommer::keyPressEvent(QKeyEvent *event)
{
    // Esc stops; it does not close the window (the close box does).
    if (event->key() == Qt::Key_Escape) {
        FormKeyPress();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormRenommer::FormKeyPress()
{
    m_stop = true;
    StatusBar1->showMessage(kStopping);
}

// QDialog's closeEvent goes through reject(), so the close box is handled here as well.
void TFormRenommer::reject()
{
    // Closing mid-run stops the renames; the window closes when the worker has ended.
    if (isRunning()) {
        FormKeyPress();
        return;
    }
    QDialog::reject();
}

// The native byte paths are rebuilt at each call, in the order of the selection.
QList<QByteArray> TFormRenommer::itemPaths() const
{
    QList<QByteArray> paths;
    paths.reserve(m_items.size());
    for (const SelectionItem &item : m_items)
        paths.append(item.native());
    return paths;
}

bool TFormRenommer::acceptPattern(RenamePattern &pattern)
{
    const PatternFault fault = parseRenamePattern(EdtDestination->text(), EdtCompteur->text(), pattern);
    if (fault == PatternFault::None)
        return true;
    utilwin::prompts().tell(this, QMessageBox::Information, faultText(fault));
    // A missing "$" puts the focus in the pattern field; both number faults put it in the start
    // number field.
    QLineEdit *faulty = fault == PatternFault::Dollar ? EdtDestination : EdtCompteur;
    faulty->setFocus();
    faulty->selectAll();
    return false;
}

// Unlike acceptPattern, a fault here shows no message, so a half-typed pattern only empties the
// table. previewUpdated is emitted on both paths.
void TFormRenommer::updatePreview()
{
    RenamePattern pattern;
    if (parseRenamePattern(EdtDestination->text(), EdtCompteur->text(), pattern) != PatternFault::None) {
        TableApercu->setRowCount(0);
        emit previewUpdated();
        return;
    }
    fillPreview(planRenames(pattern, itemPaths()));
}

void TFormRenommer::fillPreview(const QList<RenameStep> &steps)
{
    TableApercu->setRowCount(int(steps.size()));
    for (int row = 0; row < steps.size(); ++row) {
        const RenameStep &step = steps.at(row);
        TableApercu->setItem(row, 0, cell(QFile::decodeName(step.oldName)));
        TableApercu->setItem(row, 1, cell(QFile::decodeName(step.newName)));
        TableApercu->setItem(row, 2, cell(step.problem));
        // A row with any remark is painted red in all three columns.
        if (!step.problem.isEmpty()) {
            for (int column = 0; column < 3; ++column)
                TableApercu->item(row, column)->setForeground(Qt::red);
        }
    }
    TableApercu->resizeColumnsToContents();
    emit previewUpdated();
}

void TFormRenommer::ButtonDoRenameClick()
{
    // A second launch while the worker runs does nothing.
    if (isRunning())
        return;
    StatusBar1->showMessage(kWait);
    QList<RenameStep> steps;
    // Once Esc has set the flag, nothing in this file clears it again. After that the pattern is
    // not checked and the run is given an empty step list.
    if (!m_stop) {
        RenamePattern pattern;
        if (!acceptPattern(pattern)) {
            StatusBar1->clearMessage();
            return;
        }
        // The plan is made again rather than taken from the table, because the preview timer may
        // still be pending and the table may be behind the fields.
        steps = planRenames(pattern, itemPaths());
        fillPreview(steps);
    }
    startRun(steps);
}

void TFormRenommer::startRun(const QList<RenameStep> &steps)
{
    // The archive path is left empty when the box is unticked. The archive covers every selected
    // item, not only those with a step.
    const QByteArray archive = CheckBoxZIP->isChecked()
        ? renameArchivePath(QFile::encodeName(m_currentFolder), QDateTime::currentDateTime())
        : QByteArray();
    const QList<QByteArray> archiveItems = itemPaths();
    // The inputs are never enabled again, because runFinished closes the window.
    for (QWidget *control : {static_cast<QWidget *>(EdtDestination), static_cast<QWidget *>(EdtCompteur),
                             static_cast<QWidget *>(ButtonDoRename), static_cast<QWidget *>(CheckBoxZIP)})
        control->setEnabled(false);
    // The override cursor is restored in runFinished.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The progress calls come from the worker: each is queued to this window, which waits for
    // the worker in its destructor, so none can reach a destroyed window.
    const auto progress = [this](RenamePhase phase, int index, int count) {
        QMetaObject::invokeMethod(this, [this, phase, index, count] { showProgress(phase, index, count); },
                                  Qt::QueuedConnection);
    };
    // The lambda captures copies of the paths, the steps and the progress callback, so the worker
    // does not touch the window's fields except m_stop.
    m_watcher.setFuture(QtConcurrent::run([archive, archiveItems, steps, progress, this] {
        return runRenames(archive, archiveItems, steps, m_stop, progress);
    }));
}

void TFormRenommer::showProgress(RenamePhase phase, int index, int count)
{
    // After a stop, rename counts are dropped so that the stop message stays shown; archive
    // progress is still displayed.
    if (m_stop && phase == RenamePhase::Rename)
        return;
    StatusBar1->showMessage(kWait + QStringLiteral("(%1/%2)").arg(index).arg(count));
}

void TFormRenommer::runFinished()
{
    QApplication::restoreOverrideCursor();
    StatusBar1->clearMessage();
    // result() is read only after the future has finished. An archive error takes precedence over
    // rename failures, and its message states that nothing was renamed.
    const RenameReport report = m_watcher.result();
    if (!report.archiveError.isEmpty()) {
        utilwin::prompts().tell(this, QMessageBox::Critical,
                                QStringLiteral("L'archive des originaux n'a pas pu être créée\u00a0: %1\n"
                                               "Aucun élément n'a été renommé.").arg(report.archiveError));
    } else if (!report.failures.isEmpty()) {
        utilwin::prompts().tell(this, QMessageBox::Warning,
                                QStringLiteral("Ces éléments gardent leur nom\u00a0:\n") + itemLinesMessage(report.failures));
    }
    // The window closes after every run, whether the renames succeeded or failed.
    accept();
}
