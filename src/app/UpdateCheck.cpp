/*
 * Fetches a version file over HTTP and records whether it names a newer version. fetchVersionText
 * drives getOnce one address at a time under one shared deadline, and recordUpdateResult compares
 * the text with the local version, then writes or removes the value under the Mainform key.
 * runUpdateCheck chains the two, and recordedNewVersion reads back what was kept.
 */
#include "UpdateCheck.h"

#include "Formatting.h"
#include "SettingsKey.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

constexpr char kPublisherSite[] = "https://www.veltrane.fr";
constexpr char kVersionPath[] = "/ravendole/telechargement/setup/version";
// The header earlier releases sent, byte for byte (the unclosed parenthesis included).
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0";
constexpr qsizetype kMaxBody = 4096;
constexpr int kMaxRedirects = 3;

const QString kKey = QStringLiteral("Mainform");
const QString kValue = QStringLiteral("NouvelleVersion");

bool isHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

struct Exchange
{
    QByteArray body;
    QUrl redirect;     // set when the answer is a redirect
    QString error;
};

// One GET, no redirect followed, cut when 'until' expires or the body outgrows the cap.
Exchange getOnce(QNetworkAccessManager &manager, const QUrl &url, const QDeadlineTimer &until)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kUserAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    // With the capped reads below, the reply never holds more than one byte past the limit.
    // Example: with 4000 bytes held, 200 more arrive; read(97) brings the body to 4097, which is
    // over 4096, so the reply is aborted.
    reply->setReadBufferSize(kMaxBody + 1);
    Exchange result;
    bool tooLong = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        result.body += reply->read(kMaxBody + 1 - result.body.size());
        if (result.body.size() > kMaxBody) {
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    // The timer gets whatever is left of the shared deadline, or zero once it has passed. Its
    // abort ends the loop through finished.
    timer.start(std::max<qint64>(0, until.remainingTime()));
    if (!reply->isFinished())
        loop.exec();
    if (!tooLong && reply->error() == QNetworkReply::NoError)
        result.body += reply->read(kMaxBody + 1 - result.body.size());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Order matters: an over-long body and an expired deadline win over whatever error the abort
    // leaves behind, and a 3xx status is taken as a redirect before any reply error is looked at.
    if (tooLong || result.body.size() > kMaxBody)
        result.error = QStringLiteral("answer longer than %1 bytes").arg(kMaxBody);
    else if (until.hasExpired())
        result.error = QStringLiteral("no answer within the deadline");
    else if (status >= 300 && status < 400)
        result.redirect = url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    delete reply;
    return result;
}

} // namespace

QString publisherSite()
{
    return QString::fromLatin1(kPublisherSite);
}

QUrl updateCheckUrl()
{
    const QString custom = qEnvironmentVariable("RAVENDOLE_UPDATE_URL");
    return QUrl(custom.isEmpty() ? publisherSite() + QLatin1String(kVersionPath) : custom);
}

VersionFetch fetchVersionText(const QUrl &start, std::chrono::milliseconds deadline)
{
    const QDeadlineTimer until(deadline);
    QNetworkAccessManager manager;
    QUrl url = start;
    for (int redirects = 0;; ++redirects) {
        // Checked for the start address and for every redirect target, so a redirect cannot lead
        // away from http or https.
        if (!isHttp(url))
            return {QString(), QStringLiteral("not an http address: %1").arg(url.toString())};
        const Exchange answer = getOnce(manager, url, until);
        if (!answer.error.isEmpty())
            return {QString(), answer.error};
        if (answer.redirect.isEmpty())
            return {QString::fromUtf8(answer.body), QString()};
        // 'redirects' counts the redirects already followed. A fourth redirect answer in a row
        // meets redirects == 3 and ends the fetch, so the start address plus three followed ones
        // are tried.
        if (redirects == kMaxRedirects)
            return {QString(), QStringLiteral("more than %1 redirects").arg(kMaxRedirects)};
        url = answer.redirect;
    }
}

UpdateOutcome compareVersionText(const QString &remote, const QString &local)
{
    if (remote.trimmed().isEmpty())
        return UpdateOutcome::NoAnswer;
    // Newer only when the local version orders strictly below the remote one under ParseVersion.
    // Equal versions give NotNewer.
    return ParseVersion(local) < ParseVersion(remote) ? UpdateOutcome::Newer : UpdateOutcome::NotNewer;
}

UpdateOutcome recordUpdateResult(const QString &remote, const QString &local)
{
    const UpdateOutcome outcome = compareVersionText(remote, local);
    // A blank local version also counts as NoAnswer, so nothing is written or removed for it.
    if (outcome == UpdateOutcome::NoAnswer || local.trimmed().isEmpty())
        return UpdateOutcome::NoAnswer;
    try {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kKey, true))
            return UpdateOutcome::StoreFailed;
        // Newer overwrites the value with the raw received text. NotNewer removes the value only
        // when it is present.
        if (outcome == UpdateOutcome::Newer)
            key.writeString(kValue, remote);
        else if (key.valueExists(kValue))
            key.deleteValue(kValue);
    } catch (const SettingsError &) {
        return UpdateOutcome::StoreFailed;
    }
    return outcome;
}

UpdateOutcome runUpdateCheck(const QUrl &url, const QString &localVersion)
{
    // A failed fetch has empty text, which compareVersionText turns into NoAnswer, so the record
    // stays as it was.
    return recordUpdateResult(fetchVersionText(url).text, localVersion);
}

QString recordedNewVersion()
{
    SettingsKey key(SettingsKey::Access::ReadOnly);
    // The key is opened without being created. A missing key or value gives an empty result, and
    // SettingsError from the store reaches the caller.
    if (!key.openKey(kKey, false) || !key.valueExists(kValue))
        return {};
    return key.readString(kValue).trimmed();
}

QString outcomeName(UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::NoAnswer: return QStringLiteral("no-answer");
    case UpdateOutcome::Newer: return QStringLiteral("newer");
    case UpdateOutcome::NotNewer: return QStringLiteral("not-newer");
    case UpdateOutcome::StoreFailed: return QStringLiteral("store-failed");
    }
    return {};
}
