#pragma once
// The tax registry's person query for the account dialog: checks the installation's certificate,
// key and CA files, logs in (the ticket is kept until it expires) and asks the registry for one
// CUIT. Every failure is told to the operator here; the caller fills its fields only after a
// successful query.

#include <QString>

namespace corvina {

// Files in the data folder, found without regard to case.
inline const QString kArchivoCertificadoPadron = QStringLiteral("Certificado.crt");
inline const QString kArchivoClavePadron = QStringLiteral("CPrivada.key");
inline const QString kArchivoCaPadron = QStringLiteral("afip_ca_info.crt");
// Settings (group "DATOS") with the services' base addresses; blank uses the defaults below.
inline const QString kCfgUrlLoginPadron = QStringLiteral("UrlLoginRegistroFiscal");
inline const QString kCfgUrlPadron = QStringLiteral("UrlPadronRegistroFiscal");
inline const QString kUrlLoginPadronDefecto = QStringLiteral("https://wsaa.afip.gov.ar");
inline const QString kUrlPadronDefecto = QStringLiteral("https://aws.afip.gov.ar");
inline const QString kServicioPadron = QStringLiteral("ws_sr_constancia_inscripcion");
// How long each call to the services may take (tests shorten it).
inline int gTiempoEsperaPadronMs = 30000;

// The CUIT without "-", blanks and "/".
QString LimpiarCuit(const QString& cuit);
// The VAT-condition code for the registry's VAT and simplified-regime marks.
QString CondicionIvaPadron(const QString& impIva, const QString& monotributo);

// Looks `Cuit` up. True when the person was found and the results were filled. On entry the five
// address results are emptied; CondicionIva, ErrorAutenticacion and mensaje change only as said:
// ErrorAutenticacion becomes true and mensaje the login's failure when no ticket was obtained.
bool consultaPadronContribuyentesAFIP(const QString& Cuit, QString& Nombre, QString& Direccion,
                                      QString& Localidad, QString& CP, QString& prov, QString& CondicionIva,
                                      bool& ErrorAutenticacion, QString& mensaje);

} // namespace corvina
