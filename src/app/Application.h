#pragma once
// The application object. An exception that escapes an event handler or a slot reaches
// notify(), which hands it to the error log and lets the program go on.
// Created and used on the GUI thread only.
#include <QApplication>

class RvApplication : public QApplication
{
    Q_OBJECT
public:
    RvApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Installs the message boxes of the settings store (read errors, a damaged database).
    static void installSettingsMessages();
};
