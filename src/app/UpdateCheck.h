#pragma once
// The check for a newer published version: fetch the version file over HTTP, compare it with
// the running version, and keep the answer as the value "NouvelleVersion" of the "Mainform"
// key. GUI-free; the fetch blocks its caller, so it runs on a background thread.
#include <QString>
#include <QUrl>

#include <chrono>

// The publisher's web site, without a trailing "/" ("https://host").
QString publisherSite();

// The version file's address: $RAVENDOLE_UPDATE_URL when set and not empty, else the
// publisher's constant.
QUrl updateCheckUrl();

struct VersionFetch
{
    QString text;    // the body as received; empty on any failure
    QString error;   // why nothing was read; empty on success
};

// Fetches 'url' with a GET. The whole exchange, redirects included, ends within 'deadline'
// (a server that trickles bytes is cut at that point too). A body over 4 KiB is not a version
// file and is refused; at most three redirects are followed, and only to http or https.
// Blocks the calling thread, which must not be the GUI thread (it runs its own event loop
// for the request). Never throws.
VersionFetch fetchVersionText(const QUrl &url,
                              std::chrono::milliseconds deadline = std::chrono::seconds(10));

enum class UpdateOutcome {
    NoAnswer,    // nothing usable was read: the record stays as it was
    Newer,       // the record now holds the received text
    NotNewer,    // the record is removed
    StoreFailed, // the settings could not be written
};

// How 'remote' (the received text) compares with 'local' (the running version).
UpdateOutcome compareVersionText(const QString &remote, const QString &local);

// Compares and keeps the outcome in the settings: Newer writes 'remote' as "NouvelleVersion",
// NotNewer deletes it, NoAnswer (a blank text) leaves it alone. Any thread.
UpdateOutcome recordUpdateResult(const QString &remote, const QString &local);

// The whole background task: fetch the version file, compare, record. Any error ends it
// quietly with the record unchanged. Any thread but the GUI thread.
UpdateOutcome runUpdateCheck(const QUrl &url, const QString &localVersion);

// The recorded newer version, trimmed; empty when none is recorded. Throws SettingsError when
// the store cannot be read (callers guard it as every other read).
QString recordedNewVersion();

// Short name of an outcome for logs and the benchmark line ("newer", "not-newer", ...).
QString outcomeName(UpdateOutcome outcome);
