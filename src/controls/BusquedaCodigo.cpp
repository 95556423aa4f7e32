/*
 * Searches a catalogue table by typed text and returns the chosen code, and can add a row under
 * the next free number. BusquedaDisponible must run first: it turns the requested name into the
 * table, columns, condition and code width, and opens the connection that searching and adding
 * share. Busqueda then fills the result rows and ObtieneCodigo picks one of them. AgregarRegistro
 * works on the same table settings, inside a transaction. The functions at the end decide which
 * keys start a lookup and convert dates and month names.
 */
#include "controls/BusquedaCodigo.h"

#include "common/Configuracion.h"
#include "data/CodigoDisposiciones.h"
#include "data/CodigoNuevo.h"
#include "masterdata/ConsultaStock.h"
#include "platform/ado/Command.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/Clock.h"
#include "platform/system/Dialogs.h"

#include <QRegularExpression>
#include <cstdint>
#include <limits>
#include <optional>

namespace corvina {

namespace {

bool es(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool esUno(const QString& a, std::initializer_list<const char*> nombres)
{
    for (const char* n : nombres)
        if (es(a, n))
            return true;
    return false;
}

// A text too short to reach `desde` yields an empty piece and so no match.
// empieza("FIS_TA_PAISES", "TA_", 4) is true.
bool empieza(const QString& a, const char* prefijo, int desde = 0)
{
    return a.mid(desde, static_cast<int>(qstrlen(prefijo)))
               .compare(QLatin1String(prefijo), Qt::CaseInsensitive) == 0;
}

// Tables that offer the quick add: code width and, for a maintenance row, the account column.
struct TablaAlta {
    const char* tabla;
    // New codes are right-aligned to this width, so 13 is stored as "  13" in a table of width 4.
    int ancho;
};
// A table that is not listed here can be searched but gets no new rows from the lookup.
constexpr TablaAlta kTablasAlta[] = {
    {"TA_ESTADOS", 4},      {"TA_CCOSTO", 4},          {"TA_CLASIFICACIONES", 4},
    {"TA_TIPOVEHICULO", 4}, {"TA_MARCAVEHICULO", 4},   {"TA_PAISES", 4},
    {"TA_TIPICOS", 4},      {"TA_TIPODOCUMENTO", 4},   {"V_TA_Bancos", 4},
    {"V_Ta_Cajas", 4},      {"V_TA_Categoria", 4},     {"V_TA_DEPOSITO", 4},
    {"V_TA_DESTINO", 4},    {"V_TA_MotivoStock", 4},   {"V_TA_Origen", 4},
    {"V_TA_Rubros", 4},     {"V_TA_Tecnicos", 4},      {"V_TA_TipoArticulo", 4},
    {"V_TA_Unidad", 4},     {"V_TA_UnidadNegocio", 4}, {"V_MA_MANTENIMIENTOS", 25},
    {"V_TA_VENDEDORES", 4}, {"V_TA_Cpra_Vta", 4},      {"V_TA_MotivoCpra", 4},
    {"V_TA_MotivoVta", 4},  {"V_TA_STATUS", 4},        {"V_TA_TIPOACEITES", 4},
};

// The month number is the index plus one; NombreMes and Nromes both rely on this order.
const char* const kMeses[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                              "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

} // namespace

// Builds the code column from the table name: what follows the prefix, without a final s when
// quitarS is set, after "ID". "V_TA_Rubros" becomes "IDRubros" or, with quitarS, "IDRubro". The
// prefix is looked for anywhere in the name and whatever stands before it is dropped; without the
// prefix the whole name is used.
QString CodigoDerivado(const QString& TB, const QString& prefijo, bool quitarS)
{
    const int donde = static_cast<int>(TB.indexOf(prefijo, 0, Qt::CaseInsensitive));
    QString resto = donde < 0 ? TB : TB.mid(donde + prefijo.size());
    if (quitarS && (resto.endsWith(QLatin1Char('S')) || resto.endsWith(QLatin1Char('s'))))
        resto.chop(1);
    return QStringLiteral("ID") + resto;
}

BusquedaCodigo::BusquedaCodigo() = default;

BusquedaCodigo::~BusquedaCodigo()
{
    mCnn.close();
}

// Chooses the columns by table name. The first matching branch wins, so exact names must stay
// above the general "TA_" and "MA_" prefixes, which would give them other columns. Some names are
// aliases: the branch then rewrites Tabla, and in several cases also TB, which the caller sees
// changed. A branch that does not call `columnas` leaves the column names of the previous lookup
// in place.
void BusquedaCodigo::aplicarCatalogo(QString& TB, bool& disponible)
{
    const auto columnas = [this](const QString& c, const QString& d) {
        mCampoCodigo = c;
        mCampoDescripcion = d;
        // Tells the columns of this lookup from leftovers of an earlier one; the methods that add
        // records test it.
        mColumnasPropias = true;
    };
    if (es(TB, "vt_clientes") || es(TB, "vt_proveedores")) {
        columnas(QStringLiteral("Codigo"), QStringLiteral("Razon_Social"));
    } else if (es(TB, "VT_CLIENTES_TEL")) {
        // The phone search of the family's sales windows: not offered here.
        disponible = false;
    } else if (esUno(TB, {"V_TA_Cpte", "TA_COMPROBANTES"})) {
        columnas(QStringLiteral("Codigo"), QStringLiteral("Descripcion"));
    } else if (es(TB, "V_TA_PERCEPCION")) {
        columnas(QStringLiteral("IDPERCEPCION"), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "V_TA_RETENCIONES")) {
        columnas(QStringLiteral("IDRETENCION"), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "V_TA_UNIDADNEGOCIO")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "V_ta_PoliticaPrecios")) {
        columnas(QStringLiteral("codigo"), QStringLiteral("Descripcion"));
    } else if (es(TB, "V_TA_CATEGORIAARTICULO")) {
        columnas(QStringLiteral("idcategoria"), QStringLiteral("DESCRIPCION"));
    } else if (esUno(TB,
                     {"V_TA_ORIGEN", "V_TA_DESTINO", "V_TA_CATEGORIA", "V_TA_CPRA_VTA", "V_TA_MotivoStock",
                      "V_TA_Rubros", "V_TA_TipoArticulo", "V_TA_Unidad", "V_TA_Tareas", "V_TA_Tecnicos",
                      "V_TA_Deposito", "V_TA_MotivoCpra", "V_TA_MotivoVta", "V_TA_Bancos", "V_TA_Cajas"})) {
        // The derived name fits most of this group: "V_TA_Tecnicos" gives "IDTecnico". The
        // exceptions below have code columns that do not follow the rule; "V_TA_CPRA_VTA" would
        // otherwise give "IDCPRA_VTA".
        QString c = CodigoDerivado(TB, QStringLiteral("V_TA_"));
        if (es(TB, "V_TA_CPRA_VTA"))
            c = QStringLiteral("IDCOND_CPRA_VTA");
        else if (es(TB, "V_TA_TipoArticulo"))
            c = QStringLiteral("IDTIPO");
        else if (es(TB, "V_TA_Cajas"))
            c = QStringLiteral("IDCajas");
        columnas(c, es(TB, "V_TA_Tecnicos") ? QStringLiteral("NOMBRE") : QStringLiteral("DESCRIPCION"));
    } else if (esUno(TB, {"P_TA_EstadoCivil", "P_TA_Parentesco", "P_TA_ESTADOPOSTULANTE", "P_TA_TITULOs",
                          "P_TA_IDIOMAS", "P_TA_Areas", "P_TA_EstadoBusqueda", "P_TA_Grupos",
                          "P_TA_MotivoEgreso", "P_TA_ObraSocial", "P_TA_ZONARESIDENCIA", "P_MA_Empresas",
                          "P_TA_FormasDePago", "P_TA_CentroMedico", "P_TA_Categorizacion",
                          "P_TA_CONOCIMIENTOS", "P_TA_NIVELESTUDIO"})) {
        // "P_TA_" and "P_MA_" are both five characters long. "P_TA_TITULOs" gives "IDTITULO",
        // while "P_TA_Areas" keeps its s and gives "IDAreas".
        QString resto = TB.mid(5);
        if (!es(TB, "P_TA_Areas") && (resto.endsWith(QLatin1Char('S')) || resto.endsWith(QLatin1Char('s'))))
            resto.chop(1);
        columnas(QStringLiteral("ID") + resto,
                 es(TB, "P_MA_Empresas") ? QStringLiteral("NombreEmpresa") : QStringLiteral("Descripcion"));
    } else if (es(TB, "P_SINDICATOS")) {
        columnas(QStringLiteral("IdSindicato"), QStringLiteral("Descripcion"));
    } else if (es(TB, "P_TA_Funciones")) {
        // The final s stays here: the column is "IDFunciones".
        columnas(QStringLiteral("ID") + TB.mid(5), QStringLiteral("DESCRIPCION"));
    } else if (esUno(TB, {"TA_Rubros", "TA_TipoArticulo", "TA_MotivoStock", "TA_Deposito", "TA_Categoria"})) {
        // These would also match the "TA_" prefix further down, which would give them CODIGO as
        // code column.
        columnas(es(TB, "TA_TipoArticulo") ? QStringLiteral("IDTIPO")
                                           : CodigoDerivado(TB, QStringLiteral("TA_")),
                 QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "P_MA_Clientes")) {
        columnas(QStringLiteral("IDCLIENTE"), QStringLiteral("RAZON_SOCIAL"));
    } else if (es(TB, "TA_Cpte") || es(TB, "V_MA_MANTENIMIENTOS")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "V_TA_VENDEDORES")) {
        columnas(QStringLiteral("idvendedor"), QStringLiteral("NOMBRE"));
    } else if (es(TB, "V_MA_ARTICULOS")) {
        if (DeshabilitarBCArticulos) {
            // Returns without touching the columns; BusquedaDisponible tests the same switch again
            // before the condition is chosen.
            disponible = false;
            return;
        }
        columnas(CodigoDerivado(TB, QStringLiteral("V_MA_")), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "V_MV_COTIZAR")) {
        columnas(QStringLiteral("IDARTICULO"), QStringLiteral("COT_OBSERVACIONES"));
    } else if (es(TB, "MA_ARTICULOS")) {
        columnas(CodigoDerivado(TB, QStringLiteral("MA_")), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "MA_MODELOS")) {
        columnas(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"));
    } else if (es(TB, "MA_CHOFERES")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("APELLIDO"));
    } else if (es(TB, "MA_DESTINATARIOS")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    } else if (es(TB, "MA_VEHICULOS")) {
        columnas(QStringLiteral("PATENTE"), QStringLiteral("PATENTE"));
    } else if (es(TB, "MV_EJERCICIOS")) {
        columnas(QStringLiteral("PERIODO"), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "TA_USUARIOS")) {
        columnas(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"));
    } else if (empieza(TB, "TA_") || empieza(TB, "TA_", 4)) {
        // The offset 4 in the test lets names such as "FIS_TA_PAISES" in. A "V_TA_" name has its
        // "TA_" at offset 2 and does not match here.
        columnas(QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        // The query runs on the table without the prefix, so "FIS_TA_PAISES" becomes "TA_PAISES"
        // in both names. This comes before the next test, so that "FIS_TA_COMPROBANTES_1" ends as
        // "TA_COMPROBANTES".
        if (empieza(TB, "FIS_")) {
            TB = TB.mid(4);
            Tabla = TB;
        }
        if (es(TB, "TA_COMPROBANTES_1")) {
            TB = QStringLiteral("TA_COMPROBANTES");
            Tabla = TB;
        }
    } else if (empieza(TB, "MA_")) {
        // Tables with these beginnings describe their rows by a company name; other "MA_" tables
        // use Descripcion. The tables with exact names above never get this far.
        const bool razon = empieza(TB, "MA_PRO") || empieza(TB, "MA_VEN") || empieza(TB, "MA_TRA") ||
                           empieza(TB, "MA_CON") || empieza(TB, "MA_AGE") || empieza(TB, "MA_CLI");
        columnas(QStringLiteral("Codigo"),
                 razon ? QStringLiteral("Razon_Social") : QStringLiteral("Descripcion"));
    } else if (empieza(TB, "[MA")) {
        if (empieza(TB, "[MA_CA"))
            columnas(QStringLiteral("Codigo"), QStringLiteral("nombre"));
    } else if (empieza(TB, "MV_")) {
        if (empieza(TB, "MV_PRO"))
            columnas(QStringLiteral("ID"), QStringLiteral("ASUNTO"));
    } else if (es(TB, "SERIE") || es(TB, "MPAGO")) {
        columnas(QStringLiteral("CodigoOpcional"), QStringLiteral("Descripcion"));
        // Just Tabla changes: the caller's TB keeps the name it asked with.
        Tabla = QStringLiteral("VT_MP_PAGOS");
    } else if (es(TB, "TC")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        TB = QStringLiteral("TA_COMPROBANTES");
        Tabla = TB;
    } else if (es(TB, "V_TA_MOTIVOS")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        Tabla = TB;
    } else if (es(TB, "FECHA")) {
        // No table stands behind a date box. The flag makes Busqueda skip its query and
        // ObtieneCodigo take the text of the box.
        m_modoFecha = true;
    } else {
        // Not final: aplicarCondicion runs afterwards and turns the lookup on again for some
        // tables, V_TA_FAMILIAS among them.
        disponible = false;
    }
}

// Sets the extra filter and finishes the table settings. The filter is pasted straight after a
// closed parenthesis in the WHERE clause, so a non-empty one must begin with "and". It tests Tabla
// rather than TB, because the catalogue may have replaced the name, and must therefore run after
// it.
void BusquedaCodigo::aplicarCondicion(const QString& TB, bool& disponible)
{
    mCondicion.clear();
    if (es(Tabla, "MA_CUENTAS_CAJAYBANCO")) {
        // The requested name stands for a filtered view of the accounts and is no table; the query
        // needs the real name.
        Tabla = QStringLiteral("MA_CUENTAS");
        mCondicion =
            QStringLiteral("and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1");
        disponible = true;
    } else if (es(Tabla, "MA_CUENTAS")) {
        mCondicion = QStringLiteral(" and Dada_De_Baja = 0 ");
        disponible = true;
    } else if (es(Tabla, "MA_CUENTAS/SOLOIMPUTABLES")) {
        // The part after the slash just selects the filter below. The catalogue has already given
        // this name its columns through the "MA_" prefix.
        Tabla = QStringLiteral("MA_CUENTAS");
        mCondicion =
            QStringLiteral(" and (TIPOVISTA IS NULL OR TIPOVISTA = '') AND (MEDIODEPAGO IS NULL OR "
                           "MEDIODEPAGO = '' OR MEDIODEPAGO = 'RI' OR MEDIODEPAGO = 'RG' OR MEDIODEPAGO = "
                           "'RB')  AND TITULO = 0 AND Dada_De_Baja = 0 ");
        disponible = true;
    } else if (es(Tabla, "VT_PROVEEDORES") || es(Tabla, "VT_CLIENTES")) {
        mCondicion = QStringLiteral("and Dada_De_Baja = 0");
        // Appends to mCondicion, so the assignment above has to come first.
        filtroVendedor();
    } else if (es(Tabla, "V_MA_ARTICULOS") || es(Tabla, "VT_MA_ARTICULOS")) {
        mCondicion = QStringLiteral("and SUSPENDIDO = 0");
        disponible = true;
    } else if (es(Tabla, "MA_CONTACTOS")) {
        // Replaces the Codigo and Razon_Social that the catalogue chose for names beginning with
        // "MA_CON".
        mCampoCodigo = QStringLiteral("IdContacto");
        mCampoDescripcion = QStringLiteral("Nombre_y_Apellido");
        mColumnasPropias = true;
        disponible = true;
    } else if (es(Tabla, "V_TA_FAMILIAS")) {
        // The catalogue does not know this table and has marked the lookup unavailable, so the
        // columns and the availability are both set here.
        mCampoCodigo = QStringLiteral("IDFAMILIA");
        mCampoDescripcion = QStringLiteral("DESCRIPCION");
        mColumnasPropias = true;
        Tabla = TB;
        disponible = true;
    }
}

void BusquedaCodigo::filtroVendedor()
{
    // A user tied to a salesman is offered only that salesman's customers and suppliers.
    if (!FiltroVendedor || TextoCampo(ado::Value(Usuario)).trimmed().isEmpty() || !mConectado)
        return;
    ado::Recordset rs;
    if (!rs.open(QStringLiteral("SELECT * FROM ta_USUARIOS where LTRIM(RTRIM(NOMBRE)) = ?"), mCnn,
                 {ado::Value(Usuario)})) {
        // The connection is shared, and AgregarRegistro takes a non-empty error list after its
        // INSERT for a failure, so errors dealt with here must not stay behind.
        mCnn.errors().clear();
        return;
    }
    if (rs.eof())
        return;
    // A null salesman becomes an empty text, and then no condition is added.
    const QString vendedor = FieldVal(rs.value(QStringLiteral("IdVendedor")));
    if (!vendedor.trimmed().isEmpty())
        mCondicion +=
            QStringLiteral(" and ") + CondicionCodigoTexto(QStringLiteral("IDVENDEDOR"), vendedor, 4);
}

// Prepares the object for one table and tells whether the lookup can be offered. `TB` goes in as
// the requested name and may come back as the table that replaces it. The steps depend on each
// other: the catalogue fixes the table and columns, the connection must be there for the
// salesman's filter, and the condition and code width follow from the final table name.
bool BusquedaCodigo::BusquedaDisponible(QString& TB)
{
    if (DeshabilitarBCTodos)
        return false;
    // Reset before the catalogue runs, or a table looked up after a date box would still be
    // treated as a date.
    m_modoFecha = false;
    Tabla = TB.trimmed();
    bool disponible = true;
    mColumnasPropias = false;
    aplicarCatalogo(TB, disponible);
    // Leaves before aplicarCondicion, which sets `disponible` back to true for the articles table.
    if (es(TB, "V_MA_ARTICULOS") && DeshabilitarBCArticulos)
        return false;
    // Opened once here: the salesman's filter reads through it too, and a failed opening is asked
    // about once.
    if (!mConectado)
        AbrirConexion();
    aplicarCondicion(TB, disponible);
    // Called for its side effect: it sets mAnchoCodigo for this table. The answer about the right
    // to add is asked for again when it is needed.
    AltaDisponible();
    return disponible;
}

// Opens the lookup's own connection and asks the user after each failed attempt. Retry goes round
// the loop again. Abort leaves mConectado false, so the next BusquedaDisponible tries once more.
// Ignore sets it to true although the connection is closed, which stops further questions.
void BusquedaCodigo::AbrirConexion()
{
    if (gConnString.trimmed().isEmpty()) {
        mConectado = false;
        return;
    }
    for (;;) {
        // Each attempt starts from a closed connection and an empty error list, so the error shown
        // below belongs to this attempt.
        mCnn.close();
        mCnn.errors().clear();
        if (mCnn.open(gConnString))
            break;
        ErrorInfo error;
        if (const ado::ErrorList& errores = mCnn.errors(); errores.count()) {
            // The database's own error number says more than the general one, which is used when
            // the native number is 0.
            error.number = errores.first().nativeError ? errores.first().nativeError : errores.first().number;
            error.description = explainedError(errores.first());
            error.source = errores.first().source;
        }
        if (error.number == 0)
            error.number = -2147467259; // the provider's unspecified error
        if (error.description.trimmed().isEmpty())
            error.description = QStringLiteral("No se pudo abrir la conexión de la búsqueda.");
        const int respuesta = TratamientoErrores(error);
        if (respuesta == AnswerRetry)
            continue;
        if (respuesta != AnswerIgnore)
            return;
        // Ignored: the lookup stays "connected" and every search comes back empty.
        break;
    }
    mConectado = true;
    // mConectado may be true at this point with nothing open, which is why the searches also ask
    // isOpen().
    if (!mCnn.isOpen())
        return;
    mCnn.setCommandTimeout(60);
    QString aux;
    // A key without a row gives a blank, which trimming empties, so the lookup stays on; "SI" in
    // upper or lower case turns it off. Both switches are read when the connection opens, so a
    // later change in the settings waits for the next opening.
    DeshabilitarBCArticulos = es(sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigoArt"), aux).trimmed(), "SI");
    DeshabilitarBCTodos = es(sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigo"), aux).trimmed(), "SI");
}

int BusquedaCodigo::TratamientoErrores(const ErrorInfo& CodErr, std::optional<int> Botones,
                                       const QString& Rutina)
{
    // The lookup's own dialog keeps no log.
    return showOperatorError(CodErr, Botones.value_or(MsgStyle::AbortRetryIgnore | MsgStyle::Critical),
                             Rutina, QString(), QString());
}

// Brings a code to the layout of the tables: numbers are right-aligned to `Largo`, other codes are
// just trimmed. With a width of 4, "12" gives "  12", "AB" stays "AB" and "12345" is cut to
// "1234". A width of 0 or less means the length of `codigo` before trimming, so " 12 " gives "
// 12".
QString BusquedaCodigo::FmtLeerCodigo(const QString& codigo, int Largo)
{
    const int n = Largo > 0 ? Largo : static_cast<int>(codigo.size());
    const QString t = codigo.trimmed();
    // A sign and one decimal point or comma still make a number, as in "-3" or "1,5"; "12A" and
    // "1.2.3" do not.
    static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    if (!numero.match(t).hasMatch())
        return t;
    return t.size() >= n ? t.left(n) : QString(n - t.size(), QLatin1Char(' ')) + t;
}

QString BusquedaCodigo::FieldVal(const ado::Value& recFieldVal)
{
    return recFieldVal.isNull() ? QString() : TextoCampo(recFieldVal);
}

QString BusquedaCodigo::sp_Cfg(const QString& Campo, QString& ValorAux)
{
    // Through the program's one settings reader, which answers alike on the server and on the
    // embedded database (that one holds no stored procedures): " " for a key without a row.
    ValorAux.clear();
    QString valor = Cfg(Campo, &ValorAux);
    // For these message keys the text may come in the second value, so it stands in for an empty
    // first one. For other keys the caller finds it in ValorAux.
    if (valor.isEmpty() && !ValorAux.isEmpty() &&
        esUno(Campo, {"Mensaje_Respuesta", "Mensaje_Recibido", "Mensaje_Bienvenida", "Mensaje_FueraHorario",
                      "Mensaje_ContactosIgnorados"}))
        valor = ValorAux;
    return valor;
}

// Runs the search for Buscar and fills m_filas, up to 100 rows with description and code. Blanks
// in the text match anything: "juan perez" is searched as "%juan%perez%". Buscar is emptied on the
// way out, and TextoIngresado keeps what was typed. A failed query looks like one without matches.
void BusquedaCodigo::Busqueda()
{
    m_filas.clear();
    TextoIngresado = Buscar;
    // For a date box Buscar stays as typed; there is nothing to query.
    if (m_modoFecha || es(Tabla, "FECHA"))
        return;
    if (Buscar.isEmpty() || Tabla.isEmpty() || !mConectado || !mCnn.isOpen()) {
        Buscar.clear();
        return;
    }
    // The typed text is only ever a bound pattern: its own wildcards are literal, blanks match any run.
    const QString patron = QLatin1Char('%') +
                           TextoLiteralLike(Buscar).replace(QLatin1Char(' '), QLatin1Char('%')) +
                           QLatin1Char('%');
    QString sql;
    std::vector<ado::Value> parametros;
    // With a price list set, the search runs on the articles of that list, whatever Tabla says.
    // The description is selected first and the code second, as the reading loop expects.
    if (!idLista.trimmed().isEmpty()) {
        sql = QStringLiteral(
                  "select top 100 DESCRIPCION, v_ma_articulos.IDarticulo from v_ma_articulos inner join "
                  "v_ma_precios on ") +
              CondicionUnionCodigo(QStringLiteral("v_ma_articulos.idarticulo"),
                                   QStringLiteral("V_MA_ARTICULOS"),
                                   QStringLiteral("v_ma_precios.idarticulo"), kAnchoArticulo) +
              QStringLiteral(" and ") + CondicionCodigo(QStringLiteral("idlista")) +
              QStringLiteral("   where (v_ma_articulos.idarticulo like ? or Descripcion like ?)  ") +
              mCondicion + QStringLiteral(" order by DESCRIPCION ");
        // The values must follow the order of the placeholders: those of the list code stand in
        // the join, ahead of the two patterns in the WHERE clause.
        parametros = ValoresCodigo(FmtLeerCodigo(idLista, kAnchoLista), kAnchoLista);
        parametros.emplace_back(patron);
        parametros.emplace_back(patron);
    } else if (es(Tabla, "MA_MODELOS")) {
        // This table has one column for both roles; grouping shows each model name once.
        sql = QStringLiteral("select top 100 NOMBRE from MA_MODELOS where NOMBRE like ?  GROUP BY NOMBRE ");
        parametros = {ado::Value(patron)};
    } else {
        // Names of tables and columns cannot be bound as parameters, so they are joined into the
        // text, while the pattern is bound twice, for the description and for the code.
        sql = QStringLiteral("select top 100 ") + mCampoDescripcion + QLatin1Char(',') + mCampoCodigo +
              QStringLiteral(" from ") + Tabla + QStringLiteral(" where (") + mCampoDescripcion +
              QStringLiteral(" like ? or ") + mCampoCodigo + QStringLiteral(" like ? )  ") + mCondicion +
              QStringLiteral(" order by ") + mCampoDescripcion;
        parametros = {ado::Value(patron), ado::Value(patron)};
    }
    ado::Recordset rs;
    if (rs.open(sql, mCnn, parametros)) {
        // The models query returns a single column, which then serves as description and as code.
        const bool unaColumna = rs.fieldCount() < 2;
        for (; !rs.eof(); rs.moveNext())
            m_filas.push_back(
                {FieldVal(rs.value(0)), unaColumna ? FieldVal(rs.value(0)) : FieldVal(rs.value(1))});
    } else {
        mCnn.errors().clear();
    }
    Buscar.clear();
}

// Sets `codigo` from the text of the box or from the chosen result row. A row number outside the
// results gives an empty code.
void BusquedaCodigo::ObtieneCodigo(bool DesdeTxt, const QString& textoBusqueda, int fila)
{
    if (DesdeTxt || m_modoFecha) {
        codigo = textoBusqueda.trimmed();
        // Date mode ends with the choice; another date lookup has to go through BusquedaDisponible
        // again.
        m_modoFecha = false;
        return;
    }
    const QString elegido = fila >= 0 && fila < static_cast<int>(m_filas.size())
                                ? m_filas[static_cast<std::size_t>(fila)].codigo.trimmed()
                                : QString();
    // The whole code: an article's code is wider than the list's old 15-character tail.
    codigo = elegido;
}

// Does two jobs: it sets mAnchoCodigo for the current table and tells whether the user may add
// rows to it. The width is set before the user is tested, so it is right even when the answer is
// false.
bool BusquedaCodigo::AltaDisponible()
{
    // Tables that are not in the list keep this width.
    mAnchoCodigo = 4;
    bool hallada = false;
    for (const TablaAlta& t : kTablasAlta)
        if (es(Tabla, t.tabla)) {
            hallada = true;
            mAnchoCodigo = t.ancho;
        }
    if (!hallada)
        return false;
    // Only a known user with the table's task adds records: with no user there is no right to test.
    const QString usuario = TextoCampo(ado::Value(Usuario)).trimmed();
    if (usuario.isEmpty() || !mConectado || !mCnn.isOpen())
        return false;
    ado::Recordset rs;
    // The right is the existence of a row for the user and the task. Maintenance records and
    // salesmen have tasks of their own, and the other tables share one. A query that fails counts
    // as no right.
    return rs.open(QStringLiteral("SELECT tarea FROM ta_tareas where tarea = ? and usuario = ?"), mCnn,
                   {ado::Value(es(Tabla, "V_MA_MANTENIMIENTOS")
                                   ? QStringLiteral("D010180")
                                   : (es(Tabla, "V_TA_VENDEDORES") ? QStringLiteral("D010160")
                                                                   : QStringLiteral("D010301"))),
                    ado::Value(Usuario)}) &&
           !rs.eof();
}

namespace {

// The columns of a new reason's input rows after the reason code and the VAT condition, as the
// two tables name them.
const char* const kColumnasInputCompras[] = {
    "Repuestos",     "Servicios",     "Otros",           "V_DFI_CTAVTA",  "V_DFI_IMPINT", "V_DFI_PERCIB",
    "V_DFI_PERCIVA", "V_DFI_PERCGAN", "V_DFI_DESCUENTO", "C_CFI_CTACPRA", "C_CFI_IMPINT", "C_CFI_PERCIB",
    "C_CFI_PERCIVA", "C_CFI_PERCGAN", "C_CFI_DESCUENTO", "PG_DESCUENTO",  "PG_RETGAN",    "PG_RETIB",
    "PG_RETIVA",     "PG_ANTICIPOS",  "CB_DESCUENTO",    "CB_RETGAN",     "CB_RETIB",     "CB_RETIVA",
    "CB_ANTICIPOS",  "CFI_IVARI",     "CFI_IVARNI",      "C_CFI_IMPITC",  "CFI_IVARI1",   "CFI_IVARI2"};
// The first 25 names are the same as for purchases; the endings differ, so the lists cannot be
// swapped. Each name must exist in the model row and in the table written to.
const char* const kColumnasInputVentas[] = {
    "Repuestos",     "Servicios",     "Otros",           "V_DFI_CTAVTA",     "V_DFI_IMPINT", "V_DFI_PERCIB",
    "V_DFI_PERCIVA", "V_DFI_PERCGAN", "V_DFI_DESCUENTO", "C_CFI_CTACPRA",    "C_CFI_IMPINT", "C_CFI_PERCIB",
    "C_CFI_PERCIVA", "C_CFI_PERCGAN", "C_CFI_DESCUENTO", "PG_DESCUENTO",     "PG_RETGAN",    "PG_RETIB",
    "PG_RETIVA",     "PG_ANTICIPOS",  "CB_DESCUENTO",    "CB_RETGAN",        "CB_RETIB",     "CB_RETIVA",
    "CB_ANTICIPOS",  "DFI_IVARI",     "DFI_IVARNI",      "COSTO_MERCADERIA", "V_DFI_IMPITC"};

const QString kErrorAlta =
    QStringLiteral("ERROR EN EL ALTA DIRECTA, UTILICE LA OPCION DEL MENU CORRESPONDIENTE.");

} // namespace

// Finds the number after the highest one in use and returns false when it cannot be read. With
// width 4 and the codes "  12", "1500" and "9001", the 1500 is passed over and the result is 9002;
// without the 9001 it would be 13.
bool BusquedaCodigo::siguienteNumero(long long& numero)
{
    // The next code over both layouts: a code right-aligned in the width ("  12") and the same
    // code stored trimmed ("12") count alike, by the number read from the start of the trimmed
    // code (" 12A" counts as 12). As in the family's rule, a code that fills the width takes part
    // only when it begins with 9.
    try {
        const std::optional<qint64> mayor = MayorNumeroInicialCodigo(
            mCnn, Tabla, mCampoCodigo,
            QStringLiteral("left(") + mCampoCodigo + QStringLiteral(",1) = ' ' or left(") + mCampoCodigo +
                QStringLiteral(",1) = '9' or len(ltrim(rtrim(") + mCampoCodigo + QStringLiteral("))) < ") +
                QString::number(mAnchoCodigo));
        // No counted code at all, as in an empty table, makes the first number 1.
        numero = mayor ? *mayor + 1 : 1;
        return true;
    } catch (const NumberedError&) {
        return false;
    }
}

// Cuts before it removes characters, so the result may be shorter than 50. The second trim drops
// blanks that a removed comma or quote leaves at an end. Applying it to its own result changes
// nothing, which lets DescripcionExiste clean a text that is already clean.
QString BusquedaCodigo::DescripcionAlta(const QString& texto)
{
    return QuitarCaracteres(CortarTexto(texto.trimmed(), 50), QStringLiteral(","), QStringLiteral("'"))
        .trimmed();
}

bool BusquedaCodigo::DescripcionExiste(const QString& descripcion)
{
    const QString limpia = DescripcionAlta(descripcion);
    if (limpia.isEmpty() || !mConectado || mCampoDescripcion.isEmpty() || Tabla.trimmed().isEmpty())
        return false;
    // Cleared before and after, so the check neither inherits an old error nor leaves one for the
    // next operation.
    mCnn.errors().clear();
    // upper() on both sides: the trimmed column has lost its case-blind comparison on SQLite.
    ado::Recordset existe;
    // A failed query reads as "not there".
    const bool hay = existe.open(QStringLiteral("SELECT ") + mCampoDescripcion + QStringLiteral(" FROM ") +
                                     Tabla + QStringLiteral(" where upper(ltrim(rtrim(") + mCampoDescripcion +
                                     QStringLiteral("))) = upper(?) "),
                                 mCnn, {ado::Value(limpia)}) &&
                     !existe.eof();
    mCnn.errors().clear();
    return hay;
}

// Gives the number a new row would probably get, without padding, for display. Nothing is
// reserved: AgregarRegistro works the number out again inside its transaction and may arrive at a
// later one. Empty when adding is not possible or the number does not fit 32 bits.
QString BusquedaCodigo::ProximoCodigo()
{
    if (!AltaDisponible() || !mColumnasPropias)
        return QString();
    long long numero = 1;
    const bool ok = siguienteNumero(numero);
    mCnn.errors().clear();
    if (!ok || numero > std::numeric_limits<std::int32_t>::max())
        return QString();
    return QString::number(numero);
}

// Adds one row and returns its code without padding, or an empty text with the reason in `error`.
// The checks that need no transaction come first; from beginTrans on, each failure leaves through
// `abortar`, which undoes the whole addition. An empty description fails with an empty reason.
QString BusquedaCodigo::AgregarRegistro(const QString& descripcion, QString* error)
{
    const QString texto = descripcion.trimmed();
    // `error` may be null when the caller does not want the reason.
    const auto fallar = [error](const QString& t) {
        if (error)
            *error = t;
        return QString();
    };
    if (texto.isEmpty() || Tabla.trimmed().isEmpty())
        return fallar(QString());
    // A table the catalogue gives no columns (V_TA_STATUS, V_TA_TIPOACEITES) would otherwise be
    // written with the columns of the table looked up before it.
    if (!AltaDisponible() || !mConectado || !mColumnasPropias)
        return fallar(QStringLiteral("No se puede dar de alta un registro en ") + Tabla.trimmed() +
                      QStringLiteral(" desde la búsqueda."));
    // The description as it will be stored: cut to 50, without commas and quotes. The duplicate
    // check looks for that text, so "Salta," never adds a second "Salta".
    const QString limpia = DescripcionAlta(texto);
    if (limpia.isEmpty())
        return fallar(QString());
    if (DescripcionExiste(limpia))
        return fallar(kDetalleExiste);

    // Declared before `abortar`, which captures it by reference: the message shows the statement
    // as built so far, empty if the failure comes before the INSERT.
    QString sentencia;
    const auto abortar = [&](const QString& detalle = QString()) {
        // The rollback comes before the errors are cleared, so that errors from the rollback
        // itself go too.
        mCnn.rollbackTrans();
        mCnn.errors().clear();
        return fallar(detalle.isEmpty()
                          ? kErrorAlta + QLatin1Char('\n') + Tabla + QLatin1Char('\n') + sentencia
                          : detalle);
    };
    // One transaction: the next code, the row and a reason's input rows are there whole, or not at all.
    if (!mCnn.beginTrans())
        return abortar();
    long long numero = 1;
    if (!siguienteNumero(numero))
        return abortar();
    if (numero > std::numeric_limits<std::int32_t>::max() ||
        numero < std::numeric_limits<std::int32_t>::min())
        return abortar();
    // Another station may have taken the code meanwhile, in either layout: the next free one.
    std::optional<QString> libre;
    try {
        // The function turns a number into a stored code: 13 becomes "  13" in width 4. Padding
        // does not cut, so 12345 would stay five characters long. Past the 32-bit limit it gives
        // an empty text.
        libre = PrimerCodigoLibre(mCnn, Tabla, mCampoCodigo, mAnchoCodigo, numero, [this](qint64 n) {
            return n > std::numeric_limits<std::int32_t>::max()
                       ? QString()
                       : QString::number(n).rightJustified(mAnchoCodigo, QLatin1Char(' '));
        });
    } catch (const NumberedError&) {
        return abortar();
    }
    if (!libre)
        return abortar();
    const QString nuevo = *libre;

    std::vector<ado::Value> valores{ado::Value(nuevo), ado::Value(limpia)};
    // The statement is built in two parts. The table decides the ending, and values added to
    // `valores` must keep the order of the question marks: code, description, then the extra one.
    sentencia = QStringLiteral("INSERT INTO ") + Tabla + QLatin1Char('(') + mCampoCodigo + QLatin1Char(',') +
                mCampoDescripcion;
    if (es(Tabla.trimmed(), "V_TA_Cpra_Vta")) {
        // A new sales condition starts with fixed values for days, use and maximum discount; just
        // the date is bound, set to midnight.
        sentencia += QStringLiteral(
            ",CantidadDias,HabilitadoPara,DtoMaximo,FechaHora_Grabacion) VALUES (?,?,1,'VC',100,?)");
        valores.emplace_back(QDateTime(currentDateTime().date(), QTime(0, 0)));
    } else if (es(Tabla.trimmed(), "V_MA_MANTENIMIENTOS")) {
        sentencia += QStringLiteral(", CUENTA) VALUES (?,?,?)");
        // A maintenance record also needs its account, taken from the Cuenta member as it stands
        // at this moment.
        valores.emplace_back(Cuenta.trimmed());
    } else {
        sentencia += QStringLiteral(") VALUES (?,?)");
    }
    long filas = 0;
    mCnn.execute(sentencia, &filas, valores);
    // Both tests are needed: a statement can finish without an error and still write no row.
    if (!mCnn.errors().empty() || filas <= 0)
        return abortar();

    const bool venta = es(Tabla.trimmed(), "V_TA_MotivoVta");
    if (venta || es(Tabla.trimmed(), "V_TA_MotivoCpra")) {
        // A new reason copies its settings from the existing reason with the lowest code. If the
        // table has no row to copy, the reason is saved without input rows.
        ado::Recordset modelo;
        if (!modelo.open(
                venta ? QStringLiteral("SELECT top 1 * FROM V_TA_Input_Ventas order by idMotivoVta asc")
                      : QStringLiteral("SELECT top 1 * FROM V_TA_Input_compras order by idMotivoCpra asc"),
                mCnn))
            return abortar();
        if (!modelo.eof()) {
            // These two columns get new values; the rest are copied from the model row. The
            // parameters below are added in this same order.
            QStringList columnas{venta ? QStringLiteral("[IdMotivoVta]") : QStringLiteral("[IdMotivoCpra]"),
                                 QStringLiteral("[CondIva]")};
            QStringList copiadas;
            if (venta)
                for (const char* c : kColumnasInputVentas)
                    copiadas << QLatin1String(c);
            else
                for (const char* c : kColumnasInputCompras)
                    copiadas << QLatin1String(c);
            for (const QString& c : copiadas)
                columnas << QLatin1Char('[') + c + QLatin1Char(']');
            // One mark per column: 31 for a sales reason, 32 for a purchase reason.
            QStringList marcas;
            for (qsizetype i = 0; i < columnas.size(); ++i)
                marcas << QStringLiteral("?");
            const QString insert = (venta ? QStringLiteral("INSERT INTO V_TA_Input_Ventas (")
                                          : QStringLiteral("INSERT INTO V_TA_Input_Compras (")) +
                                   columnas.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                                   marcas.join(QLatin1Char(',')) + QLatin1Char(')');
            QString lote;
            std::vector<ado::Value> parametros;
            // Writes one input row for each VAT condition from 1 to 8, with the number padded to
            // four characters ("   1"). The copied columns are the same in the eight rows. All go
            // in one batch, so a sales reason binds 8 x 31 = 248 values.
            for (int cond = 1; cond <= 8; ++cond) {
                lote += QStringLiteral("\r\n") + insert;
                parametros.emplace_back(nuevo);
                parametros.emplace_back(QString::number(cond).rightJustified(4, QLatin1Char(' ')));
                for (const QString& c : copiadas)
                    parametros.emplace_back(TextoCampo(modelo, c));
            }
            const ado::BatchResult r = mCnn.executeBatch(lote, parametros);
            // One failed input row also undoes the reason itself, so no reason is left with part
            // of its rows.
            if (r.failedStatements > 0 || !mCnn.errors().empty())
                return abortar();
        }
    }
    if (!mCnn.commitTrans())
        return abortar();
    return nuevo.trimmed();
}

// Returns the table to look up for a key pressed in a box, or nothing when the key should not open
// the lookup. The tags in the two lists are refused whatever the key.
std::optional<QString> TablaPedida(const QString& tag, int codigoTecla)
{
    if (esUno(tag.trimmed(), {"TA_CODIGOSPOSTALES", "ZONA"}) ||
        esUno(tag,
              {"V_MA_PRECIOSCAB", "CLASEPR", "VT_MAPINFO_CALLES", "MAPINFO_LOCALIDADES",
               "MAPINFO_LOCALIDADESCP", "AP_COMPROBANTES", "NROPRCOSTO", "REC", "OT_E", "MA_CUENTASSUC"}))
        return std::nullopt;
    // Backspace, space, digits and letters pass, along with code 46 and the range 96 to 122; Enter
    // (13) and Escape (27) do not.
    const int c = codigoTecla;
    if (!(c == 8 || c == 32 || c == 46 || (c >= 48 && c <= 57) || (c >= 65 && c <= 90) ||
          (c >= 96 && c <= 122)))
        return std::nullopt;
    // The catalogue knows this table under its "V_TA_" name.
    return es(tag, "Vt_TA_Cpte") ? QStringLiteral("V_TA_Cpte") : tag;
}

// Reads day/month/year with one or two digits for day and month and four for the year. Text that a
// date mask has filled partly, such as "15/03/20", gives nothing.
std::optional<QDate> FechaTecleada(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = forma.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate fecha(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // The pattern looks at the shape alone; "31/02/2024" passes it and is refused here.
    if (!fecha.isValid())
        return std::nullopt;
    return fecha;
}

QString TextoFecha(const QDate& fecha)
{
    return fecha.toString(QStringLiteral("dd/MM/yyyy"));
}

QString NombreMes(int numero)
{
    return numero >= 1 && numero <= 12 ? QLatin1String(kMeses[numero - 1]) : QString();
}

// Case does not matter, but blanks do, so callers trim the name first. The 0 for an unknown name
// is no valid month, and the calendar refuses to lay it.
int Nromes(const QString& nombre)
{
    for (int i = 0; i < 12; ++i)
        if (es(nombre, kMeses[i]))
            return i + 1;
    return 0;
}

} // namespace corvina
