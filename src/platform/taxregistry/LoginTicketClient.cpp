/*
 * Obtains an access ticket, from a cache shared by the whole process when it can and otherwise by
 * a login over the network. A login checks the address, builds the request XML, has it signed,
 * wraps it in base64 inside a SOAP envelope and posts it. The reply is parsed twice, first as the
 * envelope and then as the ticket document carried in it as text. A failure at any of these steps
 * returns an error with no ticket and leaves nothing cached under that key.
 */
#include "platform/taxregistry/LoginTicketClient.h"

#include "platform/system/Clock.h"
#include "platform/system/HttpClient.h"
#include "platform/taxregistry/CmsSigner.h"
#include "platform/taxregistry/SoapNames.h"
#include "platform/taxregistry/SoapXml.h"

#include <QHash>
#include <QUrl>
#include <QXmlStreamWriter>

namespace corvina::taxregistry {

namespace {

QHash<QString, AccessTicket>& cache()
{
    static QHash<QString, AccessTicket> tickets;
    return tickets;
}

QString cacheKey(const LoginSettings& s)
{
    return s.service + QLatin1Char('|') + s.certificatePath + QLatin1Char('|') + s.url;
}

// Qt::ISODate prints no offset for a plain local time. Converting to an explicit offset keeps the
// instant and adds it: 10:00:00 at -10800 seconds ends in "T10:00:00-03:00".
QString isoWithOffset(const QDateTime& t)
{
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

QString refusedRegistryAddress(const QString& url, const QString& setting)
{
    // An empty setting, a missing host or a scheme other than https all end in the refusal; the
    // scheme's case does not matter.
    const QUrl parsed(url.trimmed());
    if (parsed.isValid() && !parsed.host().isEmpty() &&
        parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return QString();
    return QStringLiteral("La dirección del padrón debe ser https:// (con su certificado verificado): revise "
                          "la configuración %1, que indica «%2».")
        .arg(setting, displayAddress(parsed));
}

QByteArray LoginTicketClient::ticketRequest(const QString& service, const QDateTime& now)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("loginTicketRequest"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("header"));
    // The mask keeps the id within 32 unsigned bits: 1700000000 passes unchanged, while 4294967296
    // would become 0.
    w.writeTextElement(QStringLiteral("uniqueId"), QString::number(now.toSecsSinceEpoch() & 0xFFFFFFFF));
    // A margin on both sides for clocks that differ from the service's.
    w.writeTextElement(QStringLiteral("generationTime"), isoWithOffset(now.addSecs(-600)));
    // With now at 12:00:00 the request is valid from 11:50:00 to 12:10:00.
    w.writeTextElement(QStringLiteral("expirationTime"), isoWithOffset(now.addSecs(600)));
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("service"), service);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

LoginResult LoginTicketClient::obtain(const LoginSettings& settings)
{
    LoginResult result;
    const QDateTime now = currentDateTime();
    const QString key = cacheKey(settings);
    const auto cached = cache().constFind(key);
    // A ticket whose expiry could not be parsed is never reused, and one expiring exactly now
    // already counts as expired.
    if (cached != cache().constEnd() && cached->expiration.isValid() && now < cached->expiration) {
        result.ticket = *cached;
        return result;
    }
    cache().remove(key);

    // Refused before anything is signed: nothing leaves for an address that is not https.
    result.error = refusedRegistryAddress(settings.url, settings.urlSetting);
    if (!result.error.isEmpty())
        return result;

    QString error;
    const QByteArray signedRequest =
        signCms(ticketRequest(settings.service, now), settings.certificatePath, settings.keyPath, &error);
    if (signedRequest.isEmpty()) {
        result.error = error;
        return result;
    }

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(settings.url);
    request.headers = {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", "\"\""}};
    // The DER bytes are binary and cannot stand in XML text; base64 is plain ASCII, so fromLatin1
    // loses nothing.
    request.body = soapRequest(soap::LoginNamespace, soap::LoginOperation,
                               {{soap::LoginArgument, QString::fromLatin1(signedRequest.toBase64())}});
    request.trustAnchors = settings.trustAnchors;
    request.connectTimeoutMs = settings.timeoutMs;
    request.totalTimeoutMs = settings.timeoutMs;
    request.maxReplyBytes = kMaxReplyTaxRegistry;
    request.cancelled = settings.cancelled;
    const HttpResponse response = httpSend(request);
    if (!response.ok) {
        result.error = response.error;
        result.timedOut = response.timedOut;
        return result;
    }
    const SoapAnswer answer = parseSoap(response.body);
    // The fault is read before the status is judged, because SOAP 1.1 sends faults with HTTP 500
    // and their text says more than the number.
    const QString fault = answer.text({soap::FaultString});
    if (!fault.isEmpty()) {
        result.error = fault.trimmed();
        return result;
    }
    // The ticket travels as an XML document inside the return element.
    const SoapAnswer ticket = parseSoap(answer.text({soap::LoginReturn}).toUtf8());
    AccessTicket t;
    t.token = ticket.text({soap::TicketToken}).trimmed();
    t.sign = ticket.text({soap::TicketSign}).trimmed();
    t.expiration = QDateTime::fromString(ticket.text({soap::TicketExpiration}).trimmed(), Qt::ISODate);
    // The expiry is not required here: a ticket with an unreadable date is still returned, but the
    // next call logs in again.
    if (response.status != 200 || t.token.isEmpty() || t.sign.isEmpty()) {
        result.error =
            QStringLiteral("El servicio de acceso respondió sin un ticket (estado %1).").arg(response.status);
        return result;
    }
    cache().insert(key, t);
    result.ticket = t;
    return result;
}

void LoginTicketClient::clearCache()
{
    // Tickets already handed out are copies and stay as they are; the next obtain() for any
    // settings has to log in.
    cache().clear();
}

} // namespace corvina::taxregistry
