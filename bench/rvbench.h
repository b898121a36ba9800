#pragma once
#include <QStringList>

// Each subcommand takes its arguments (after the subcommand's name) and returns the exit code.
int benchSettings(const QStringList &args);
int benchTransfer(const QStringList &args);
int benchShred(const QStringList &args);
int benchWipe(const QStringList &args);
int benchSearch(const QStringList &args);
int benchFolderSize(const QStringList &args);
int benchListing(const QStringList &args);
int benchExport(const QStringList &args);
int benchPurge(const QStringList &args);
int benchDigest(const QStringList &args);
int benchPassword(const QStringList &args);
int benchUpdateCheck(const QStringList &args);
int benchSmbios(const QStringList &args);
int benchThumbnails(const QStringList &args);
int benchThumbView(const QStringList &args);
int benchSearchGui(const QStringList &args);
int benchStartup(const QStringList &args);

// The most memory the process has held (VmHWM), in MB; -1 when it cannot be read.
long peakResidentMb();
