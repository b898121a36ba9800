#pragma once
// The owner, group and permissions part of the Properties window. The owner of the item (or
// the administrator) may tick the read, write and execute boxes and apply them; for a folder
// the change may also go to its content, after a question: the bits turned on or off there
// are those the user changed, each entry keeping the others. The content is changed on a
// worker (links are not followed, other file systems not entered); the result is told below
// the boxes. GUI thread only.
#include "FileStatus.h"
#include "Permissions.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

class PermissionsBox : public QWidget
{
    Q_OBJECT
public:
    PermissionsBox(const QByteArray &path, const rv::platform::NodeStat &status, QWidget *parent = nullptr);
    ~PermissionsBox() override;

    // The question asked before a folder's content is changed; answers QMessageBox::Yes, No
    // or Cancel. Tests install their own.
    using Question = std::function<int(QWidget *parent, const QString &text)>;
    void setQuestion(Question question) { m_question = std::move(question); }

    // The bits the boxes show.
    unsigned checkedBits() const;
    // Applies the boxes to the item (and to its content when the user says so).
    void apply();

signals:
    // The item's bits are set (or failed, said in the window); 'content' tells whether its
    // content follows, which then ends with contentDone().
    void applied(bool content);
    void contentDone(const rv::platform::PermissionReport &report);

private:
    void showStatus(const rv::platform::NodeStat &status);
    void reportContent(const rv::platform::PermissionReport &report);

    const QByteArray m_path;
    bool m_isFolder;
    unsigned m_bits = 0;          // the item's bits as last read
    QCheckBox *m_boxes[9] = {};   // owner r w x, group r w x, others r w x
    QLabel *m_result;
    QPushButton *BoutonAppliquerPermissions;
    Question m_question;
    std::shared_ptr<std::atomic<bool>> m_cancel;   // shared with a worker still running
};

// "rwxr-x--- (750)": the permission bits as ls shows them (special bits included), then in octal.
QString permissionBitsText(unsigned mode);
