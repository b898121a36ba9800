/*
 * Builds the owner, group and permission-bits panel for one item, writes the ticked boxes with
 * setPermissionsAt and, when the user asks for a folder's content too, runs changePermissionsBelow
 * on the thread pool. m_bits holds the item's bits as last read by showStatus; checkedBits and
 * apply compare the boxes against it, so showStatus runs again after every write. A shared atomic
 * flag lets a newer apply or the destructor tell a running content worker to stop. The worker's
 * report comes back through a QFutureWatcher to reportContent, which fills the result label and
 * emits contentDone.
 */
#include "PermissionsBox.h"

#include "Formatting.h"
#include "ShellTexts.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

using namespace rv::platform;

namespace {
// The nine bits in box order: index r*3+c is row r (owner, group, others) and column c (read,
// write, execute), so index 4 is 020, group write.
constexpr unsigned kBit[9] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
// At most this many failures are listed; any further ones are replaced by a single ellipsis line.
constexpr int kFailuresShown = 12;
}

QString permissionBitsText(unsigned mode)
{
    QString text;
    // Each of the nine bits gives the letter of "rwxrwxrwx" at the same index, or '-'.
    for (int i = 0; i < 9; ++i)
        text += (mode & kBit[i]) ? QLatin1Char("rwxrwxrwx"[i]) : QLatin1Char('-');
    // A special bit replaces the execute letter at its place: lowercase when execute is also set,
    // uppercase otherwise. For 04755 the owner triple "rwx" becomes "rws"; for 04644 "rw-" becomes
    // "rwS".
    const auto special = [&text](int at, bool set, char lower, char upper) {
        if (set)
            text[at] = QLatin1Char(text[at] == QLatin1Char('x') ? lower : upper);
    };
    special(2, mode & 04000, 's', 'S');
    special(5, mode & 02000, 's', 'S');
    special(8, mode & 01000, 't', 'T');
    // The octal part keeps only the low twelve bits, so file-type bits are dropped: 0100750 gives
    // "rwxr-x--- (750)".
    return QStringLiteral("%1 (%2)").arg(text, QString::number(mode & 07777, 8));
}

PermissionsBox::PermissionsBox(const QByteArray &path, const NodeStat &status, QWidget *parent)
    : QWidget(parent), m_path(path), m_isFolder(status.isFolder())
{
    setObjectName(QStringLiteral("PermissionsBox"));
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(shellText("PropProprietaire", "Propriétaire\u00a0:"), new QLabel(userName(status.uid), this));
    form->addRow(shellText("PropGroupe", "Groupe\u00a0:"), new QLabel(groupName(status.gid), this));

    auto *grid = new QGridLayout;
    const char *columns[][2] = {{"PermLecture", "Lecture"}, {"PermEcriture", "Écriture"}, {"PermExecution", "Exécution"}};
    const char *rows[][2] = {{"PermProprietaire", "Propriétaire"}, {"PermGroupe", "Groupe"}, {"PermAutres", "Autres"}};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(shellText(columns[c][0], columns[c][1]), this), 0, c + 1, Qt::AlignCenter);
    // Links have no bits of their own here, and only the owner may change them.
    const bool editable = !status.isLink() && mayChangePermissions(status.uid);
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(shellText(rows[r][0], rows[r][1]), this), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            // Objects are named CheckPermission0 to CheckPermission8 by the same index as kBit.
            QCheckBox *box = m_boxes[r * 3 + c] = new QCheckBox(this);
            box->setObjectName(QStringLiteral("CheckPermission%1").arg(r * 3 + c));
            box->setEnabled(editable);
            grid->addWidget(box, r + 1, c + 1, Qt::AlignCenter);
        }
    }
    form->addRow(shellText("PropPermissions", "Permissions\u00a0:"), grid);
    BoutonAppliquerPermissions = new QPushButton(shellText("BoutonAppliquerPermissions", "Appliquer"), this);
    BoutonAppliquerPermissions->setObjectName(QStringLiteral("BoutonAppliquerPermissions"));
    // When the boxes cannot be edited, the button is hidden rather than disabled.
    BoutonAppliquerPermissions->setVisible(editable);
    connect(BoutonAppliquerPermissions, &QPushButton::clicked, this, &PermissionsBox::apply);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("LabelPermissions"));
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->setWordWrap(true);
    form->addRow(BoutonAppliquerPermissions, m_result);
    // The default question preselects No, so Enter applies the change to the item alone.
    m_question = [](QWidget *parent, const QString &text) {
        return int(QMessageBox::question(parent, QStringLiteral("Ravendole"), text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No));
    };
    showStatus(status);
}

PermissionsBox::~PermissionsBox()
{
    if (m_cancel)
        m_cancel->store(true);   // the worker stops at its next entry; nothing waits for it
}

void PermissionsBox::showStatus(const NodeStat &status)
{
    // Only the permission and special bits are kept, so file-type bits never reach the added and
    // removed masks in apply.
    m_bits = status.mode & 07777;
    for (int i = 0; i < 9; ++i)
        m_boxes[i]->setChecked(m_bits & kBit[i]);
    m_result->setText(permissionBitsText(m_bits));
}

unsigned PermissionsBox::checkedBits() const
{
    unsigned bits = m_bits & 07000;   // setuid, setgid, sticky: kept, not shown as boxes
    for (int i = 0; i < 9; ++i) {
        if (m_boxes[i]->isChecked())
            bits |= kBit[i];
    }
    return bits;
}

void PermissionsBox::apply()
{
    // The content gets the difference from the last-read bits, not a whole mode, so every entry
    // below keeps its other bits. Example: m_bits 0644 and boxes giving 0664 give added 020 and
    // removed 0.
    const unsigned wanted = checkedBits();
    PermissionChange change;
    change.added = wanted & ~m_bits;
    change.removed = m_bits & ~wanted;
    bool content = false;
    // The question is asked only for a folder whose boxes differ from its bits. Cancel leaves
    // everything untouched; No changes the item alone.
    if (m_isFolder && (change.added | change.removed) != 0) {
        const int answer = m_question(this, shellText("StrPermissionsContenu",
                                                      "Appliquer aussi ce changement au contenu du dossier\u00a0?"));
        if (answer == QMessageBox::Cancel)
            return;
        content = answer == QMessageBox::Yes;
    }
    // The item is written only when its bits differ. On failure the errno text is shown and the
    // content is left alone.
    if (wanted != m_bits && !setPermissionsAt(kWorkingFolder, m_path.constData(), wanted)) {
        m_result->setText(shellText("StrPermissionsRefusees", "Impossible de changer les permissions de «\u00a0%1\u00a0»\u00a0: %2")
                              .arg(QFile::decodeName(m_path), errorText(errno)));
        emit applied(false);
        return;
    }
    // The bits are read back so that m_bits and the boxes follow what the file system holds now.
    // If that stat fails, the previous state stays shown.
    NodeStat now;
    if (statPath(m_path, now))
        showStatus(now);
    emit applied(content);
    if (!content)
        return;
    if (m_cancel)
        m_cancel->store(true);   // an earlier change of the content still running
    // Each run gets a new flag, so stopping the previous worker cannot stop this one.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    BoutonAppliquerPermissions->setEnabled(false);
    m_result->setText(shellText("StrPermissionsEnCours", "Modification du contenu…"));
    // The watcher is a child of this box. Its handler deletes it, turns the button back on and
    // reports the result.
    auto *watcher = new QFutureWatcher<PermissionReport>(this);
    connect(watcher, &QFutureWatcher<PermissionReport>::finished, this, [this, watcher] {
        watcher->deleteLater();
        BoutonAppliquerPermissions->setEnabled(true);
        reportContent(watcher->result());
    });
    // The worker holds copies of the path, the change and the flag, and nothing of the widget.
    watcher->setFuture(QtConcurrent::run([path = m_path, change, cancel = m_cancel] {
        return changePermissionsBelow(path, change, *cancel);
    }));
}

void PermissionsBox::reportContent(const PermissionReport &report)
{
    QStringList lines;
    lines << permissionBitsText(m_bits);
    // The singular text is used for 0 or 1 changed entries, the plural above that.
    lines << (report.changed > 1 ? shellText("StrPermissionsFaites", "Contenu\u00a0: %1 éléments modifiés")
                                 : shellText("StrPermissionsFaites1", "Contenu\u00a0: %1 élément modifié"))
                 .arg(FormatCount(report.changed));
    if (report.linksSkipped > 0 || report.mountsSkipped > 0)
        lines << shellText("StrPermissionsIgnores", "liens laissés tels quels\u00a0: %1, autres volumes non parcourus\u00a0: %2")
                     .arg(FormatCount(report.linksSkipped), FormatCount(report.mountsSkipped));
    if (!report.failures.isEmpty()) {
        lines << shellText("StrPermissionsEchecs", "Ces éléments n'ont pas pu être modifiés\u00a0:");
        for (int i = 0; i < report.failures.size() && i < kFailuresShown; ++i)
            lines << report.failures[i].item + QStringLiteral("\u00a0: ") + report.failures[i].reason;
        if (report.failures.size() > kFailuresShown)
            lines << QStringLiteral("…");
    }
    m_result->setText(lines.join(QLatin1Char('\n')));
    emit contentDone(report);
}
