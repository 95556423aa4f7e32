#pragma once
// Synchronous HTTP(S) for the network peers. TLS certificates are always verified. The wait
// runs a local event loop that leaves user input alone unless the caller offers a cancel.
//
// What the layer refuses, whoever the peer:
// - redirects: none is followed (a hop could carry the request's credentials to another host, or
//   leave https); a 3xx answer is an error that names where it pointed, so that the setting can
//   be corrected to the final address;
// - a reply longer than the request's cap: the exchange ends as soon as the cap is passed;
// - an exchange longer than its time limit: the limit counts from the start to the reply's last
//   byte, so a peer that sends a byte now and then cannot keep the caller waiting.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>

namespace corvina {

// Reply caps that fit the services: a chat completion is some kilobytes of text (a whole script
// at most), a tax-registry answer a few.
inline constexpr qint64 kMaxReplyAi = 4 * 1024 * 1024;
inline constexpr qint64 kMaxReplyTaxRegistry = 512 * 1024;
inline constexpr qint64 kMaxReplyDefault = 8 * 1024 * 1024;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // How long the connection may take to be made.
    int connectTimeoutMs = 5000;
    // The whole exchange, from the start to the reply's last byte. 0: the connection, sending
    // and receiving limits below added together.
    int totalTimeoutMs = 0;
    int sendTimeoutMs = 10000;
    int receiveTimeoutMs = 30000;
    // The longest reply body accepted.
    qint64 maxReplyBytes = kMaxReplyDefault;
    // When not empty, the only certificates trusted to vouch for the peer (a configured CA file)
    // instead of the system's store. The peer's host name is checked either way.
    QList<QSslCertificate> trustAnchors;
    // When set, asked about every 50 ms while waiting (it may let the caller's window run, user
    // input included, so that a "Cancelar" can be pressed); true ends the exchange at once.
    std::function<bool()> cancelled;
};

struct HttpResponse {
    bool ok = false; // a response arrived (any status but a redirect)
    int status = 0;
    QByteArray body;
    QString error;          // Spanish text when !ok; never holds the request's headers or body
    bool cancelled = false; // the caller's cancel ended the exchange
    bool timedOut = false;  // the peer did not connect or answer within the limits
};

HttpResponse httpSend(const HttpRequest& request);

// The address rule of the outside services: https, or plain http only to this computer
// (a loopback address or "localhost").
bool isLoopbackHost(const QString& host);
bool isAllowedServiceAddress(const QUrl& url);

// An address as it may be shown or logged: scheme, host, port and path, without user
// information, query or fragment (where a key could ride).
QString displayAddress(const QUrl& url);

} // namespace corvina
