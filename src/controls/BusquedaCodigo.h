#pragma once
// The code lookup's model: the catalogue of master tables it can search (BusquedaDisponible),
// its own database connection, the search of up to 100 matches by description or code, the
// chosen code, the date field's dates and the quick add of a master record. The window part
// (controls/ui) shows it over a host text box.

#include "platform/ado/Connection.h"
#include "platform/koranet/NumberedError.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace corvina {

// What the quick add says of a description the table holds already.
inline const QString kDetalleExiste =
    QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista");

// One row of the result list.
struct FilaBusqueda {
    QString descripcion;
    QString codigo;
};

class BusquedaCodigo {
public:
    BusquedaCodigo();
    ~BusquedaCodigo(); // closes the own connection
    BusquedaCodigo(const BusquedaCodigo&) = delete;
    BusquedaCodigo& operator=(const BusquedaCodigo&) = delete;

    // ---- Public values ------------------------------------------------------------------
    QString Buscar;             // the text to search; emptied after every search
    QString TextoIngresado;     // the search text of the last search
    QString codigo;             // the chosen code
    QString CodigoNoConfirmado; // typed, not yet confirmed
    QString CodigoAnt;          // the host box's text before the lookup opened
    QString idLista;            // price-list article search when not blank
    QString Cuenta;
    QString Usuario;
    // Whether Usuario's salesman narrows the customers and suppliers offered. A host that hands
    // the user over only for the quick add's rights (the account dialog) turns it off.
    bool FiltroVendedor = true;
    bool DeshabilitarBCArticulos = false;
    bool DeshabilitarBCTodos = false;
    QString gConnString; // the own connection's string (read at the first opening)
    QString Tabla;       // the table the search reads
    int SelStartInicial = 0;

    // ---- Catalogue and connection ----------------------------------------------------------
    // Prepares the lookup for the table `TB` names (a rule may rewrite `TB`); true when the
    // lookup serves it. Opens the own connection on first use.
    bool BusquedaDisponible(QString& TB);
    // True after BusquedaDisponible("FECHA"): the lookup picks a date.
    bool modoFecha() const { return m_modoFecha; }
    void salirModoFecha() { m_modoFecha = false; }
    QString campoCodigo() const { return mCampoCodigo; }
    QString campoDescripcion() const { return mCampoDescripcion; }
    QString condicion() const { return mCondicion; }
    bool conectado() const { return mConectado; }
    // Opens the own connection from gConnString and reads the two switches. A failed opening
    // shows the operator dialog: Retry tries again, Ignore goes on without a connection (every
    // search then comes back empty), anything else leaves it closed for the next lookup to try.
    void AbrirConexion();
    // The lookup's operator dialog for an error (default buttons Abort, Retry, Ignore with the
    // critical icon); the answer, 0 for error number 0. Nothing is logged.
    int TratamientoErrores(const ErrorInfo& CodErr, std::optional<int> Botones = std::nullopt,
                           const QString& Rutina = QString());
    // A numeric code laid out right-aligned in `Largo` (the length as passed when 0; a longer code
    // keeps its first `Largo` characters); any other code trimmed.
    static QString FmtLeerCodigo(const QString& codigo, int Largo = 0);
    // "" for Null, else the value as text.
    static QString FieldVal(const ado::Value& recFieldVal);
    // A setting of the shared settings table, read through the program's settings service
    // (Cfg): " " when missing; a message key with an empty value gives its VALORAUX.
    QString sp_Cfg(const QString& Campo, QString& ValorAux);

    // ---- Search ----------------------------------------------------------------------------
    // Searches `Buscar` (every blank matches any run of characters; "%", "_" and "[" are taken
    // literally) in the description and the code; at most 100 rows, by description.
    void Busqueda();
    const std::vector<FilaBusqueda>& filas() const { return m_filas; }
    // Sets `codigo`: the typed text (DesdeTxt) or the whole code of row `fila` of the list.
    void ObtieneCodigo(bool DesdeTxt, const QString& textoBusqueda, int fila = -1);

    // ---- Quick add -------------------------------------------------------------------------
    // True when the current table offers the quick add and Usuario holds its task (no user, no
    // quick add).
    bool AltaDisponible();
    // Adds a record with `descripcion` and the next code, in one transaction with, for a purchase
    // or sale reason, its eight input rows copied from the first reason's; the new code, or ""
    // with `error` set (Spanish; empty for an empty description) when the description or the
    // code exists already or the database refused a row (then nothing is written). The
    // description is checked for duplicates as it will be stored (cut, commas and quotes out),
    // and the next code is counted over both stored layouts of the codes.
    QString AgregarRegistro(const QString& descripcion, QString* error = nullptr);
    // The code the quick add would give now (trimmed), "" when none can be given.
    QString ProximoCodigo();
    // A typed description as the quick add stores it.
    static QString DescripcionAlta(const QString& texto);
    // Whether the table holds that description already, compared as the quick add stores it
    // (DescripcionAlta) without regard to case or surrounding blanks: the quick add would refuse
    // it, so it is said before the add is offered.
    bool DescripcionExiste(const QString& descripcion);

private:
    void aplicarCatalogo(QString& TB, bool& disponible);
    void aplicarCondicion(const QString& TB, bool& disponible);
    void filtroVendedor();
    bool siguienteNumero(long long& numero);

    ado::Connection mCnn;
    bool mConectado = false;
    QString mCampoCodigo;
    QString mCampoDescripcion;
    QString mCondicion;
    bool mColumnasPropias = false; // the current table's catalogue entry named its columns
    int mAnchoCodigo = 4;
    bool m_modoFecha = false;
    std::vector<FilaBusqueda> m_filas;
};

// The catalogue's code column derived from a table name: "ID" + what follows the prefix, less a
// final "S" when `quitarS`.
QString CodigoDerivado(const QString& TB, const QString& prefijo, bool quitarS = true);

// The table a host box's Tag asks the lookup for when the box forwards the key `codigoTecla` (a
// virtual key code): nothing for the boxes that have no lookup and for keys that type nothing.
std::optional<QString> TablaPedida(const QString& tag, int codigoTecla);

// ---- Dates of a "FECHA" box ----------------------------------------------------------------
// A typed day/month/year date (one- or two-digit day and month, four-digit year); nothing when
// the text is no such date or names a day that does not exist.
std::optional<QDate> FechaTecleada(const QString& texto);
// "05/03/2024".
QString TextoFecha(const QDate& fecha);
// The month names of the date picker, 1 to 12 ("" for any other number), and back (0 when none).
QString NombreMes(int numero);
int Nromes(const QString& nombre);

} // namespace corvina
