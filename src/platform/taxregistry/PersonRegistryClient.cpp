/*
 * Asks the registry about one CUIT and turns the XML answer into a flat record. The ticket, the
 * represented CUIT and an accepted address must be set before a query; only the address is checked
 * here. The reply is then sifted in order: transport failure, SOAP fault, errors listed for the
 * person, and an answer without the expected element. Only a reply that passes all four fills the
 * record.
 */
#include "platform/taxregistry/PersonRegistryClient.h"

#include "platform/system/HttpClient.h"
#include "platform/taxregistry/SoapNames.h"
#include "platform/taxregistry/SoapXml.h"

#include <QUrl>

namespace corvina::taxregistry {

// Nothing is sent here; the address is only checked and stored. A refusal also clears the earlier
// address, so a later query fails instead of going to the old one.
bool PersonRegistryClient::connect(const QString& url, const QString& setting)
{
    m_error = refusedRegistryAddress(url, setting);
    if (!m_error.isEmpty()) {
        m_url.clear();
        return false;
    }
    m_url = url;
    m_error.clear();
    return true;
}

bool PersonRegistryClient::query(const QString& cuit)
{
    // Reset first, so that after a failed query record() is blank rather than holding the previous
    // person.
    m_record = PersonRecord();
    m_timedOut = false;
    if (m_url.isEmpty()) {
        m_error = QStringLiteral("No hay conexión con el padrón.");
        return false;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(m_url);
    request.headers = {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", "\"\""}};
    request.body = soapRequest(soap::RegistryNamespace, soap::RegistryOperation,
                               {{soap::RegistryToken, m_ticket.token},
                                {soap::RegistrySign, m_ticket.sign},
                                {soap::RegistryRepresented, m_represented},
                                {soap::RegistryPerson, cuit}});
    request.trustAnchors = m_anchors;
    request.connectTimeoutMs = m_timeoutMs;
    request.totalTimeoutMs = m_timeoutMs;
    request.maxReplyBytes = kMaxReplyTaxRegistry;
    request.cancelled = m_cancelled;
    const HttpResponse response = httpSend(request);
    if (!response.ok) {
        m_error = response.error;
        m_timedOut = response.timedOut;
        return false;
    }
    const SoapAnswer answer = parseSoap(response.body);
    const QString fault = answer.text({soap::FaultString}).trimmed();
    if (!fault.isEmpty()) {
        m_error = fault;
        return false;
    }
    // One answer may list several errors; "A" and "B" are reported as "A; B".
    const QStringList errors = answer.texts({soap::RecordError, soap::ErrorText});
    if (!errors.isEmpty()) {
        m_error = errors.join(QStringLiteral("; ")).trimmed();
        return false;
    }
    // The parser keeps what it read before an XML error, so a reply cut short could look usable
    // without the wellFormed test.
    if (!answer.wellFormed || response.status != 200 || !answer.hasElement(soap::PersonReturn)) {
        m_error =
            QStringLiteral("El padrón respondió sin datos de la persona (estado %1).").arg(response.status);
        return false;
    }

    PersonRecord& r = m_record;
    r.name = answer.text({soap::CompanyName});
    // trimmed() removes the joining space when either part is missing, and leaves "" when both
    // are.
    if (r.name.isEmpty())
        r.name = (answer.text({soap::Surname}) + QLatin1Char(' ') + answer.text({soap::GivenName})).trimmed();
    // The two-name tail accepts a street only directly under the fiscal address, not one under
    // another parent.
    r.address = answer.text({soap::FiscalAddress, soap::Street});
    r.locality = answer.text({soap::FiscalAddress, soap::Locality});
    r.postalCode = answer.text({soap::FiscalAddress, soap::PostalCode});
    r.province = answer.text({soap::FiscalAddress, soap::ProvinceName});
    if (r.province.isEmpty())
        r.province = answer.text({soap::FiscalAddress, soap::ProvinceId});
    const QStringList taxes = answer.texts({soap::GeneralRegime, soap::Tax, soap::TaxId});
    const bool simplified = answer.hasElement(soap::SimplifiedRegime);
    r.simplified = simplified ? QStringLiteral("S") : QStringLiteral("N");
    // Ids are compared whole, so "301" is not "30". Registered wins over exempt: a list of "32"
    // and "30" gives "AC". The simplified regime plays no part, so "S" may go with "NI".
    if (taxes.contains(soap::TaxVat))
        r.vat = QStringLiteral("AC");
    else if (taxes.contains(soap::TaxVatExempt))
        r.vat = QStringLiteral("EX");
    else
        r.vat = QStringLiteral("NI");
    m_error.clear();
    return true;
}

} // namespace corvina::taxregistry
