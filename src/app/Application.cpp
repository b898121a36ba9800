#include "Application.h"

#include "ErrorLog.h"
#include "SettingsKey.h"

#include <QMessageBox>
#include <QMetaObject>

RvApplication::RvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Ravendole"));
    setOrganizationName(QStringLiteral("Veltrane"));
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
        QMetaObject::invokeMethod(qApp, [movedTo] {
            QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Ravendole"),
                                 QStringLiteral("Erreur de lecture du registre\n\n"
                                                "Le fichier des réglages était endommagé ; il a été mis de côté (%1) "
                                                "et les réglages par défaut sont utilisés.").arg(movedTo));
        }, Qt::QueuedConnection);
    });
}
