#include "platform/system/HttpClient.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace corvina {

namespace {

int positive(int ms, int fallback)
{
    return ms > 0 ? ms : fallback;
}

QString megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', bytes < 1024 * 1024 ? 1 : 0);
}

} // namespace

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAllowedServiceAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

QString displayAddress(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toDisplayString();
}

HttpResponse httpSend(const HttpRequest& request)
{
    HttpResponse response;
    if (!request.url.isValid() || request.url.scheme().isEmpty()) {
        response.error = QStringLiteral("Dirección no válida: «%1»").arg(displayAddress(request.url));
        return response;
    }

    QNetworkRequest netRequest(request.url);
    for (const auto& header : request.headers)
        netRequest.setRawHeader(header.first, header.second);
    // A redirect is never followed: its hop would get the request's headers (a key) and could
    // lead anywhere, plain http included. The 3xx comes back to be reported below.
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const bool tls = request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // Certificates are always checked; nothing here ever ignores a TLS error.
    if (tls) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!request.trustAnchors.isEmpty())
            config.setCaCertificates(request.trustAnchors);
        netRequest.setSslConfiguration(config);
    }

    // A fresh manager per request: no connection, cookie or cache is shared between calls.
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> owned(
        manager.sendCustomRequest(netRequest, request.method, request.body));
    QNetworkReply* reply = owned.get();

    // Two limits: the connection must be made within its own, and the whole exchange, the reply's
    // last byte included, must end within the total, however the peer paces its bytes. The end
    // of the connection shows as the TLS handshake or the first bytes of the body sent; a plain
    // request with no body shows neither, so only the total bounds it.
    const int connectMs = positive(request.connectTimeoutMs, 5000);
    const bool hasBody = !request.body.isEmpty();
    const int totalMs = request.totalTimeoutMs > 0
                            ? request.totalTimeoutMs
                            : connectMs + (hasBody ? positive(request.sendTimeoutMs, 10000) : 0) +
                                  positive(request.receiveTimeoutMs, 30000);
    const qint64 maxBytes = request.maxReplyBytes > 0 ? request.maxReplyBytes : kMaxReplyDefault;
    bool connected = false;
    bool timedOut = false;
    bool tooLarge = false;
    QEventLoop loop;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer totalTimer;
    totalTimer.setSingleShot(true);
    QTimer cancelPoll;
    cancelPoll.setInterval(50);
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(&totalTimer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    const auto madeConnection = [&] {
        connected = true;
        connectTimer.stop();
    };
    QObject::connect(reply, &QNetworkReply::encrypted, &loop, madeConnection);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64) {
        if (sent > 0)
            madeConnection();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, madeConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        madeConnection();
        // A declared length over the cap is refused before its first byte.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        madeConnection();
        if (received > maxBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (!response.cancelled && !reply->isFinished() && request.cancelled()) {
            response.cancelled = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (tls || hasBody)
        connectTimer.start(connectMs);
    totalTimer.start(totalMs);
    if (request.cancelled)
        cancelPoll.start();

    // Without a cancel nobody may touch the caller's window meanwhile; with one, its button must
    // be able to take the click.
    if (!reply->isFinished())
        loop.exec(request.cancelled ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    connectTimer.stop();
    totalTimer.stop();
    cancelPoll.stop();

    const QString host = request.url.host();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (response.cancelled) {
        response.error =
            QStringLiteral("Operación cancelada por el usuario: no se esperó la respuesta de %1.").arg(host);
    } else if (tooLarge) {
        response.error = QStringLiteral("La respuesta de %1 supera el tamaño máximo admitido (%2 MB) y no se "
                                        "leyó.")
                             .arg(host, megabytes(maxBytes));
    } else if (timedOut) {
        response.timedOut = true;
        response.error =
            QStringLiteral("Se agotó el tiempo de espera de %1 con %2 (%3 s).")
                .arg(connected ? QStringLiteral("la respuesta") : QStringLiteral("la conexión"), host)
                .arg(QString::number((connected ? totalMs : std::min(connectMs, totalMs)) / 1000.0));
    } else if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400 &&
               reply->hasRawHeader("Location")) {
        const QUrl target =
            request.url.resolved(QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::TolerantMode));
        response.status = status.toInt();
        response.error = QStringLiteral("%1 respondió con una redirección a %2 (HTTP %3), que no se sigue: "
                                        "configure la dirección final del servicio.")
                             .arg(host, displayAddress(target))
                             .arg(response.status);
    } else if (status.isValid()) {
        response.ok = true;
        response.status = status.toInt();
        response.body = reply->readAll();
    } else {
        // Qt's text may quote the whole address; only the host is shown.
        QString detail = reply->errorString();
        detail.replace(request.url.toString(), host);
        detail.replace(QString::fromLatin1(request.url.toEncoded()), host);
        response.error = QStringLiteral("No se pudo comunicar con %1: %2").arg(host, detail);
    }
    return response;
}

} // namespace corvina
