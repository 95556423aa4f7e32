#pragma once
// The article lookup: whether an article answers to a code, and its row. The code may be the
// article's own code, its main barcode, its DUN barcode, one of four further barcodes with a
// unit of their own, a supplier's code (in the supplier's cost list or in the article master)
// or a scale label; it may carry a quantity ("3*123") or a lot number ("12A345") in front.

#include "platform/ado/Recordset.h"
#include "platform/koranet/Money.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace corvina {

// The executable names of the family's article-master programs (no quantity or lot prefix
// there) and of its sales programs (business-unit rule). This program is none of them.
inline QStringList gProgramasMaestroArticulos;
inline QStringList gProgramasVentas;

// What the lookup takes besides the code and gives back besides the row.
struct DatosArticulo {
    bool SoloLectura = true;          // in: forward-only read-only cursor, else dynamic optimistic
    bool ProbarCodigoDirecto = false; // in/out: try the unchanged code first; cleared for codes of 3 or fewer
    QString DescArticulo;             // out: the article's Descripcion
    QString CuentaProv;               // in: a supplier account; blank: no supplier steps
    QString UnidadBase;               // out: "UdBase" of the last statement that gave a row
    QString ListaProv;                // in: the supplier's cost list
    double Cantidad = 0;              // in/out: quantity of a prefix, weight or quantity of a label
    Money Precio;                     // in/out: the price of a priced label
    QString NroLote;                  // out: the lot of a lot prefix
    QString TipoComprobante;          // in: the document type (business-unit rule)
    int ModoAvisoUNegocio = 0;        // in/out: 0 message and reject, 1 becomes 2 on a mismatch
};

// True when an article answers to CodArticulo; CodArticulo then holds its IdArticulo as stored
// and RsArticulo the recordset on its row (when RsArticulo holds a recordset on entry, that
// one is used). Not found: CodArticulo holds the code as prepared (prefixes and label taken
// off) and RsArticulo the empty recordset of the last statement. A blank code reads nothing.
// Errors go to the caller.
bool ExisteArticulo(QString& CodArticulo, std::shared_ptr<ado::Recordset>& RsArticulo, DatosArticulo& datos);
// Only whether an article answers to the code (read-only, nothing else asked).
bool ExisteArticulo(QString& CodArticulo);

} // namespace corvina
