#pragma once
// The JSON file that the document reader writes, read with the program's JSON reader (never
// run as code): member values as texts (a missing or null member reads as ""), the header of
// the issuer, and the document's lines turned into the rows the review grid compares.

#include "importassistant/ModAsistenteFactura.h"
#include "platform/koranet/Money.h"
#include "json/ValorJson.h"

#include <QString>
#include <vector>

namespace corvina::importassistant {

// A member of an object; ValorJson::nada() when the value is no object or lacks the key.
json::ValorJson MiembroJson(const json::ValorJson& objeto, const QString& clave);
// A member's value as text ("." as decimal point for numbers); "" when missing or null.
QString TextoJson(const json::ValorJson& objeto, const QString& clave);

// The whole file as UTF-8 text; "" when it cannot be read.
QString LeerArchivoUtf8(const QString& ruta);

// The file's object. False with a Spanish reason when the file is empty or holds no JSON object.
bool LeerDocumentoJson(const QString& ruta, json::ValorJson& raiz, QString& error);

struct CabeceraDocumento {
    QString nombre, cuit, domicilio, localidad, codigoPostal;
};
// The issuer from "CAB" (empty when there is none); "NUMERO_CUIT" stands in for an empty "CUIT".
CabeceraDocumento LeerCabecera(const json::ValorJson& raiz);

// The digits of a CUIT.
QString DigitosCuit(const QString& texto);

// The supplier account of the issuer: by the CUIT's digits against the stored document number
// (hyphens, dots and blanks ignored), else by a name containing the issuer's; "" when none.
QString BuscarProveedorCabecera(const CabeceraDocumento& cabecera);

struct FilaDocumento {
    QString codigo, barra, descripcion;
    Money precio;
    double udsXBl = 0;
    bool exento = false;
};

// The usable lines of "ROWS" (a code or a description, and a price above 0), with the price
// taken from the list price, the net price or the line total (divided by the quantity), and for
// an invoice the line's discounts and the general discount applied. False with a Spanish reason
// when "ROWS" is missing or not a list.
bool FilasDocumento(const json::ValorJson& raiz, const DatosFactura& factura,
                    std::vector<FilaDocumento>& filas, QString& error);

} // namespace corvina::importassistant
