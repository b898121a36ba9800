#pragma once
// The path combo: the full path of the shown folder; typing a path and Enter goes there.
// The list holds the volumes.
// GUI thread only.
#include <QComboBox>

class ShellCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit ShellCombo(QWidget *parent = nullptr);

    void setPath(const QString &path);
    // Fills the list with "/" and the mounted volumes again.
    void refreshVolumes();

signals:
    // The user typed or chose a path ("~" stands for the home folder).
    void pathEntered(const QString &path);

private:
    void enter(const QString &text);
};
