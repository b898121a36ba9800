#include "Application.h"

#include "ErrorLog.h"
#include "SettingsKey.h"

#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QMetaObject>

RvApplication::RvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Ravendole"));
    setOrganizationName(QStringLiteral("Veltrane"));
    // The menu entry's name ties the windows to it (Wayland), and the icon of the menu entry
    // stands on every window. The executable carries the icon; a test program has none.
    setDesktopFileName(QStringLiteral("ravendole"));
    QIcon icon;
    for (const char *size : {"16", "32", "48", "256"}) {
        const QString file = QStringLiteral(":/ravendole/%1.png").arg(QLatin1String(size));
        if (QFile::exists(file))
            icon.addFile(file);
    }
    if (!icon.isNull())
        setWindowIcon(icon);
}

bool RvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        handleUnhandledError(error);
    } catch (...) {
        handleUnhandledError(std::runtime_error("unknown error"));
    }
    return false;
}

void RvApplication::installSettingsMessages()
{
    setSettingsErrorSink([](const QString &message) {
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Ravendole"), message);
    });
    // The store may find the damage on any thread: the box is shown on the main thread.
    SettingsKey::setDamageHandler([](const QString &movedTo) {
        const QString detail = movedTo.isEmpty()
            ? QStringLiteral("Le fichier des réglages (%1) est endommagé et n'a pas pu être mis de côté\u00A0: "
                             "les réglages enregistrés ne sont pas disponibles. Les réglages par défaut sont "
                             "utilisés et rien ne sera enregistré jusqu'au prochain démarrage.")
                  .arg(SettingsKey::databasePath())
            : QStringLiteral("Le fichier des réglages était endommagé\u00A0; il a été mis de côté (%1) "
                             "et les réglages par défaut sont utilisés.").arg(movedTo);
        QMetaObject::invokeMethod(qApp, [detail] {
            QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Ravendole"),
                                 QStringLiteral("Erreur de lecture du registre\n\n") + detail);
        }, Qt::QueuedConnection);
    });
}
