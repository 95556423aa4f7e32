#pragma once
// The tax registry's login: a ticket request signed with the installation's certificate and key
// (CMS), posted to the login service, answered with an access ticket (token, sign, expiry).
// Tickets are kept per service, certificate and address until they expire: the service refuses
// a new ticket while one is still valid, and each login costs a signature and a round trip.

#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <optional>

namespace corvina::taxregistry {

struct AccessTicket {
    QString token;
    QString sign;
    QDateTime expiration;
};

struct LoginSettings {
    QString service;         // "ws_sr_constancia_inscripcion"
    QString certificatePath; // PEM
    QString keyPath;         // PEM, readable only by its owner
    QString url;             // the login service's full address
    QList<QSslCertificate> trustAnchors;
    int timeoutMs = 30000;
};

struct LoginResult {
    std::optional<AccessTicket> ticket;
    QString error; // Spanish; the service's own fault text when it sent one
};

class LoginTicketClient {
public:
    // A cached ticket that has not expired, else a new one from the service.
    static LoginResult obtain(const LoginSettings& settings);
    // The request the service receives before signing (kept public for the tests' stand-in).
    static QByteArray ticketRequest(const QString& service, const QDateTime& now);
    // Forgets every cached ticket.
    static void clearCache();
};

} // namespace corvina::taxregistry
