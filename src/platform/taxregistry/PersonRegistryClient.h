#pragma once
// The tax registry's person query: with an access ticket and the represented CUIT, asks the
// registry service for one CUIT and maps the answer onto the few fields the program uses.

#include "platform/taxregistry/LoginTicketClient.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>

namespace corvina::taxregistry {

struct PersonRecord {
    QString name;    // company name, or surname and given name
    QString address; // fiscal address: street and number
    QString locality;
    QString province; // the province's name, else its number
    QString postalCode;
    QString vat;        // "AC" registered, "EX" exempt, "NI" not registered
    QString simplified; // "S" under the simplified regime, else "N"
};

class PersonRegistryClient {
public:
    void setTicket(const AccessTicket& ticket) { m_ticket = ticket; }
    void setRepresentedCuit(const QString& cuit) { m_represented = cuit; }
    void setTrustAnchors(const QList<QSslCertificate>& anchors) { m_anchors = anchors; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; } // the whole exchange
    // Asked while the answer is awaited; true ends the query with an error.
    void setCancelHook(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    // Takes the service's address; false (with errorText() naming `setting`) when it is not an
    // https address.
    bool connect(const QString& url, const QString& setting = QStringLiteral("UrlPadronRegistroFiscal"));
    // True when the person was found; record() then holds it. False with errorText() when the
    // service faulted, did not answer, or knows no such person.
    bool query(const QString& cuit);
    const PersonRecord& record() const { return m_record; }
    QString errorText() const { return m_error; }
    // The last query failed because the service did not answer in time.
    bool timedOut() const { return m_timedOut; }

private:
    AccessTicket m_ticket;
    QString m_represented;
    QList<QSslCertificate> m_anchors;
    int m_timeoutMs = 30000;
    std::function<bool()> m_cancelled;
    QString m_url;
    PersonRecord m_record;
    QString m_error;
    bool m_timedOut = false;
};

} // namespace corvina::taxregistry
