#pragma once
// The tax registry's login: a ticket request signed with the installation's certificate and key
// (CMS), posted to the login service, answered with an access ticket (token, sign, expiry).
// Tickets are kept per service, certificate and address until they expire: the service refuses
// a new ticket while one is still valid, and each login costs a signature and a round trip.

#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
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
    QString url;             // the login service's full address: https only
    // The setting the address comes from, named when the address is refused.
    QString urlSetting = QStringLiteral("UrlLoginRegistroFiscal");
    QList<QSslCertificate> trustAnchors;
    int timeoutMs = 30000; // the whole exchange
    // Asked while the answer is awaited; true ends the login with an error and no ticket.
    std::function<bool()> cancelled;
};

// The registry's addresses are https with the certificate checked, nothing else: the signed
// login request could be replayed for a ticket by whoever read it, and the ticket itself is a
// credential. "" when `url` may be used, else the Spanish refusal naming `setting`.
QString refusedRegistryAddress(const QString& url, const QString& setting);

struct LoginResult {
    std::optional<AccessTicket> ticket;
    QString error;         // Spanish; the service's own fault text when it sent one
    bool timedOut = false; // the service did not answer in time (nothing was refused)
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
