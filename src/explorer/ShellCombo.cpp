/*
 * A path combo whose drop-down lists the drive volumes. Text typed and confirmed with Enter, or a
 * volume picked from the list, leaves through pathEntered().
 */
#include "ShellCombo.h"

#include "UserDirs.h"
#include "Volumes.h"

#include <QFileIconProvider>
#include <QLineEdit>

ShellCombo::ShellCombo(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("ShellCombo"));
    setEditable(true);
    // NoInsert keeps a typed path out of the volume list when Enter is pressed.
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    refreshVolumes();
    setEditText(QString());
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { enter(lineEdit()->text()); });
    connect(this, &QComboBox::activated, this, [this](int index) { enter(itemText(index)); });
}

void ShellCombo::refreshVolumes()
{
    // clear() also wipes the edit text, so the text is saved first and restored after refilling;
    // setCurrentIndex(-1) leaves no volume picked.
    const QString text = currentText();
    const QIcon drive = QFileIconProvider().icon(QFileIconProvider::Drive);
    clear();
    for (const rv::platform::Volume &v : rv::platform::driveVolumes())
        addItem(drive, v.mountPoint);
    setCurrentIndex(-1);
    setEditText(text);
}

void ShellCombo::setPath(const QString &path)
{
    setEditText(path);
    // With the cursor at 0, a path longer than the field shows its start.
    lineEdit()->setCursorPosition(0);
}

void ShellCombo::enter(const QString &text)
{
    QString path = text.trimmed();
    // "~" becomes the home folder and "~/docs" becomes the home folder plus "/docs"; a text of
    // only spaces emits nothing.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = rv::platform::homeFolder() + path.mid(1);
    if (!path.isEmpty())
        emit pathEntered(path);
}
