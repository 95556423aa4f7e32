#pragma once
// The element names and namespaces of the tax registry's two web services, in one place: they
// come from the services' published descriptions and are what the peers speak.

#include <QString>

namespace corvina::taxregistry::soap {

inline const QString Envelope = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Login service: loginCms(in0 = the signed request in base64) -> loginCmsReturn (an XML text).
inline const QString LoginNamespace = QStringLiteral("http://wsaa.view.sua.dvadac.desein.afip.gov");
inline const QString LoginOperation = QStringLiteral("loginCms");
inline const QString LoginArgument = QStringLiteral("in0");
inline const QString LoginReturn = QStringLiteral("loginCmsReturn");
inline const QString TicketToken = QStringLiteral("token");
inline const QString TicketSign = QStringLiteral("sign");
inline const QString TicketExpiration = QStringLiteral("expirationTime");

// Registry service: getPersona_v2(token, sign, cuitRepresentada, idPersona) -> personaReturn.
inline const QString RegistryNamespace = QStringLiteral("http://a5.soap.ws.server.puc.sr/");
inline const QString RegistryOperation = QStringLiteral("getPersona_v2");
inline const QString RegistryToken = QStringLiteral("token");
inline const QString RegistrySign = QStringLiteral("sign");
inline const QString RegistryRepresented = QStringLiteral("cuitRepresentada");
inline const QString RegistryPerson = QStringLiteral("idPersona");
inline const QString PersonReturn = QStringLiteral("personaReturn");
inline const QString CompanyName = QStringLiteral("razonSocial");
inline const QString Surname = QStringLiteral("apellido");
inline const QString GivenName = QStringLiteral("nombre");
inline const QString FiscalAddress = QStringLiteral("domicilioFiscal");
inline const QString Street = QStringLiteral("direccion");
inline const QString Locality = QStringLiteral("localidad");
inline const QString PostalCode = QStringLiteral("codPostal");
inline const QString ProvinceName = QStringLiteral("descripcionProvincia");
inline const QString ProvinceId = QStringLiteral("idProvincia");
inline const QString GeneralRegime = QStringLiteral("datosRegimenGeneral");
inline const QString Tax = QStringLiteral("impuesto");
inline const QString TaxId = QStringLiteral("idImpuesto");
inline const QString SimplifiedRegime = QStringLiteral("datosMonotributo");
inline const QString RecordError = QStringLiteral("errorConstancia");
inline const QString ErrorText = QStringLiteral("error");
// Tax numbers of the general regime: VAT registered, VAT exempt.
inline const QString TaxVat = QStringLiteral("30");
inline const QString TaxVatExempt = QStringLiteral("32");

inline const QString FaultString = QStringLiteral("faultstring");

} // namespace corvina::taxregistry::soap
