#pragma once
#include <QStringList>

// Each subcommand takes its arguments (after the subcommand's name) and returns the exit code.
int benchSettings(const QStringList &args);
int benchFolderSize(const QStringList &args);
int benchListing(const QStringList &args);
