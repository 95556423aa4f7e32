#include "platform/system/HttpClient.h"

#include <QEventLoop>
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

} // namespace

HttpResponse httpSend(const HttpRequest& request)
{
    HttpResponse response;
    if (!request.url.isValid() || request.url.scheme().isEmpty()) {
        response.error = QStringLiteral("Dirección no válida: «%1»").arg(request.url.toString());
        return response;
    }

    QNetworkRequest netRequest(request.url);
    for (const auto& header : request.headers)
        netRequest.setRawHeader(header.first, header.second);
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

    // One timer that each phase re-arms with its own limit: connecting, sending the body, and
    // waiting between pieces of the answer. The end of the connection shows as the TLS handshake
    // or the first bytes of the body; a plain request with no body shows neither (the request
    // goes out at once once connected), so it gets the connection and the answer limits together.
    const int connectMs = positive(request.connectTimeoutMs, 5000);
    const int sendMs = positive(request.sendTimeoutMs, 10000);
    const int receiveMs = positive(request.receiveTimeoutMs, 30000);
    const bool hasBody = !request.body.isEmpty();
    const QString connecting = QStringLiteral("la conexión");
    const QString sending = QStringLiteral("el envío");
    const QString receiving = QStringLiteral("la respuesta");
    QString phase;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    const auto arm = [&](int ms, const QString& what) {
        phase = what;
        timer.start(ms);
    };
    QObject::connect(reply, &QNetworkReply::encrypted, &loop, [&] {
        if (hasBody)
            arm(sendMs, sending);
        else
            arm(receiveMs, receiving);
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64 total) {
        if (sent > 0 && total > 0 && sent >= total)
            arm(receiveMs, receiving);
        else if (sent > 0)
            arm(sendMs, sending);
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] { arm(receiveMs, receiving); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] { arm(receiveMs, receiving); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&] { arm(receiveMs, receiving); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (tls || hasBody)
        arm(connectMs, connecting);
    else
        arm(connectMs + receiveMs, receiving);

    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) {
        response.error =
            QStringLiteral("Se agotó el tiempo de espera de %1 con %2.").arg(phase, request.url.host());
    } else if (status.isValid()) {
        response.ok = true;
        response.status = status.toInt();
        response.body = reply->readAll();
    } else {
        response.error =
            QStringLiteral("No se pudo comunicar con %1: %2").arg(request.url.host(), reply->errorString());
    }
    return response;
}

} // namespace corvina
