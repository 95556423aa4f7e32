#pragma once
// Units per bundle of an incoming row: stated by the document, read from its description
// ("GALLETITAS 24 X 200 GR", "ACEITE 1,5 LT X 12", "... (12)"), or estimated from the ratio of the
// received price to the article's unit price when the description allows it.

#include "platform/koranet/Money.h"

#include <QString>

namespace corvina::importassistant {

// "0.####" with a point: 12 gives "12", 2.5 gives "2.5", one third "0.3333".
QString FmtNumero(double valor);
// Cell 10 read back: its leading number as ValorNumerico reads it (a cell typed "1,5" is 1.5;
// group separators only between groups of three); 0 for an empty or non-numeric text.
double LeerNumero(const QString& texto);

long DigitosIniciales(const QString& texto);
long DigitosFinales(const QString& texto);
long UdsDePatronX(const QString& descripcion);
long UdsEntreParentesis(const QString& descripcion);
long UdsPorRelacionPrecio(double recibido, double actual);
bool DescripcionAdmiteUds(double unidades, const QString& descripcion);

struct EntradaUds {
    QString descripcion;
    QString idArticulo;
    Money recibido, actual;
    double udsDocumento = 0;
    bool documentoIA = false; // the rows come from the document reader
    double recordadas = 0;    // remembered for the supplier and article, 0 = none
    double factorInverso = 0; // units of the article's purchase unit, 0 = none
};

// The first source above 1: the document, the description's patterns (documents only), then for an
// article the remembered value or the price ratio (documents only, when the description admits
// it); `sugerida` tells whether the program proposed the value itself. At least 1.
double CalcularUdsXBl(const EntradaUds& e, bool& sugerida);

// Units of the article's stock unit in one purchase unit, restated through its equivalences
// (1 by default, also on any failure): a box of 12 units bought as "CJ" and stocked as "UN" gives 1/12.
// The id is the code as a row holds it (a row's key): that article answers first when the code is
// stored in both layouts.
double FactorUnidadCompra(const QString& idArticulo);
// The reciprocal of a purchase factor between 0 and 1, to four decimals; 0 otherwise.
double FactorUnidadInverso(const QString& idArticulo);
// The draft's factor: 1 for a row without article or a list whose prices carry no unit.
double FactorUnidadBorrador(const QString& idArticulo, const QString& lista);

// The table of units remembered per supplier and article, created when missing. The article id
// column takes 25 characters, the width of the article codes.
void CrearTablaUdsXBl();
// The remembered units (0 when none or on any failure).
double LeerUdsXBlRecordada(const QString& cuenta, const QString& idArticulo);
// Remembers the units; true only when the row was written.
bool GrabarUdsXBl(const QString& cuenta, const QString& idArticulo, double unidades);

} // namespace corvina::importassistant
