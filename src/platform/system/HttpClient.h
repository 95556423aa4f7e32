#pragma once
// Synchronous HTTP(S) for the network peers. TLS certificates are always verified. The wait
// runs a local event loop that leaves user input alone.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace corvina {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int connectTimeoutMs = 5000;
    int sendTimeoutMs = 10000;
    int receiveTimeoutMs = 30000;
    // When not empty, the only certificates trusted to vouch for the peer (a configured CA file)
    // instead of the system's store. The peer's host name is checked either way.
    QList<QSslCertificate> trustAnchors;
};

struct HttpResponse {
    bool ok = false; // a response arrived (any status)
    int status = 0;
    QByteArray body;
    QString error; // Spanish text when !ok
};

HttpResponse httpSend(const HttpRequest& request);

} // namespace corvina
