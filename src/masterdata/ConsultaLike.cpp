/*
 * Turns a table name and a search text into a SELECT and runs it through the shared lookup engine
 * returned by gConsulta(). SubConsultaLike settles filter and text first, using the query masks
 * when their file exists, then builds a statement by table kind; articles have their own builder
 * because of price lists, stock and search by code. QConsultaDefecto is the second route: it takes
 * its columns from the fixed table in CamposConsultaDefecto instead of from a search text. Both
 * routes talk to the engine through its state, so CampoDevuelto and CmpsDevueltos have to be set
 * before ConsultaSearch, and ValorDevuelto and Valores are read after it.
 */
#include "masterdata/ConsultaLike.h"

#include "common/Archivos.h"
#include "common/AvisoError.h"
#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "masterdata/ConsultaStock.h"
#include "masterdata/Lib_ClsCons3.h"
#include "masterdata/MascaraConsulta.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"

#include <QFileInfo>
#include <cmath>

namespace corvina {

namespace {

// Only the first argument is trimmed, so the literal must be written without blanks around it.
bool igual(const QString& a, const char* b)
{
    return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

long limiteFilas()
{
    // A setting that reads as 0 means 1000 rows, so the TOP clause never becomes "top 0" for lack
    // of a setting. Fractions are rounded to a whole number, because the value is written into the
    // statement as an integer.
    const double n = Val(Cfg(QStringLiteral("TopConsArt"), nullptr, QStringLiteral("DATOS")));
    return n == 0 ? 1000 : static_cast<long>(std::nearbyint(n));
}

bool ajusteSi(const char* clave)
{
    // Only SI, in any case and with blanks around it, switches a setting on; an empty or different
    // value counts as off.
    return Cfg(QLatin1String(clave), nullptr, QStringLiteral("DATOS"))
               .trimmed()
               .compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
}

// '%text%' with the text's own wildcards taken literally.
QString patronEnCualquierParte(const QString& texto)
{
    // The text is made literal before the outer percent signs are added. In the other order those
    // signs would be taken literally too and the pattern would match nothing but themselves.
    return PatronLike(QLatin1Char('%') + TextoLiteralLike(texto.trimmed()) + QLatin1Char('%'));
}

void avisoSinCampos(const QString& que)
{
    // Only shows the message. Stopping or going on with the lookup is left to the caller.
    dialogs().message(QStringLiteral("No hay seleccionados campos personalizados para la consulta de ") + que,
                      MsgStyle::OKOnly | MsgStyle::Critical, QStringLiteral("Aviso al Operador"));
}

// The two statements of the kinds: with a search text, a LIKE on the search field anywhere in
// the value; without one, the filter alone.
QString sentenciaComun(long n, const QString& campos, const QString& tabla, const QString& campoBusqueda,
                       const QString& texto, bool conTexto, const QString& filtro)
{
    // The pieces carry their own blanks at the joints, so the parts can be joined in any of the
    // combinations below. The row limit, fields and filter go in as plain SQL text; only the
    // search text passes through the LIKE helpers.
    QString s = QStringLiteral("SELECT top ") + QString::number(n) + QLatin1Char(' ') + campos +
                QStringLiteral(" FROM ") + tabla + QStringLiteral(" with(nolock) ");
    // With a text the WHERE is already taken by the LIKE and the filter follows with AND; without
    // one the filter opens the WHERE itself. A blank filter adds nothing, which avoids a dangling
    // keyword.
    if (conTexto) {
        s += QStringLiteral(" WHERE ") + campoBusqueda + QStringLiteral(" LIKE ") +
             patronEnCualquierParte(texto);
        if (!filtro.trimmed().isEmpty())
            s += QStringLiteral(" AND ") + filtro;
    } else if (!filtro.trimmed().isEmpty()) {
        s += QStringLiteral(" WHERE ") + filtro;
    }
    return s;
}

void buscar(const QString& sentencia, bool conListaDelMotor)
{
    // Nothing is returned: the outcome stays in the engine, and callers read ValorDevuelto and
    // Valores from it afterwards. The locals only fill the arguments this route has no use for.
    Lib_ClsCons3& motor = gConsulta();
    QStringList sinLista;
    QString clave, busqueda, where, opcional, defecto;
    bool arbol = false;
    // Both sides of the conditional are lvalues of one type, so with true the expression is the
    // engine's own CmpsDevueltos and not a temporary copy. With false an empty list goes in,
    // whatever names the engine holds.
    motor.ConsultaSearch(sentencia, conListaDelMotor ? motor.CmpsDevueltos : sinLista, clave, busqueda, where,
                         opcional, arbol, defecto);
}

// The article kind. Returns false when it ended before a lookup.
bool consultaArticulos(const QString& tablaArticulo, const QString& texto, bool PorCodigo, QString filtro,
                       long n, bool imagen)
{
    // Text made of blanks counts as missing here. The check comes before any engine state is
    // changed, so a refused lookup leaves CampoDevuelto as it was.
    if (texto.trimmed().isEmpty() && gExigeClaveConsultaLikeArticulos) {
        dialogs().message(
            QStringLiteral("Atencion, por la gran cantidad de Articulos existentes al consultar se debe "
                           "ingresar al menos parte de la clave..."),
            MsgStyle::OKOnly | MsgStyle::Question, QStringLiteral("Aviso al Operador"));
        return false;
    }
    Lib_ClsCons3& motor = gConsulta();
    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    // Decides how loosely the text matches: on, it may appear anywhere in the value; off, the
    // value must begin with it.
    const bool usaLike = ajusteSi("UsaConsultaLIKE");
    // A filter on idlista names a column of the price-list view, so the view has to be joined for
    // the statement to be valid. This is worked out from the filter as the caller gave it, before
    // the search by code replaces it.
    const QString union_ = filtro.contains(QStringLiteral("idlista"), Qt::CaseInsensitive)
                               ? QStringLiteral(" LEFT OUTER JOIN V_MA_Precios ON ") + tablaArticulo +
                                     QStringLiteral(".IdArticulo = V_MA_Precios.IdArticulo ")
                               : QString();
    // Captures filtro by reference, so it sees the value at the time of the call. The search by
    // code replaces filtro first and so keeps the article's own price fields, which fits its
    // statement without the join. Calling this before that replacement could leave V_MA_PRECIOS in
    // the field list with no such view in the FROM.
    auto leerCampos = [&](QString& campos, QString& busqueda) {
        campos.clear();
        LeerMascaraConsulta(tablaArticulo, campos, busqueda);
        // The image path goes last in the list. It is qualified with the table when the mask's
        // fields already name STK_MA_ARTICULOS, and left bare otherwise.
        if (imagen)
            campos += campos.contains(QStringLiteral("STK_MA_ARTICULOS"), Qt::CaseInsensitive)
                          ? QStringLiteral(",STK_MA_ARTICULOS.RutaImagen ")
                          : QStringLiteral(",RutaImagen ");
        // With a price list in play the price must come from the joined view, whichever of the two
        // qualified names the mask uses. A PRECIO written without a table name is not touched.
        if (filtro.contains(QStringLiteral("idlista"), Qt::CaseInsensitive)) {
            campos = ReemplazarSinCaso(campos, QStringLiteral("STK_MA_ARTICULOS.PRECIO"),
                                       QStringLiteral("V_MA_PRECIOS.PRECIO"))
                         .trimmed();
            campos = ReemplazarSinCaso(campos, QStringLiteral("V_MA_ARTICULOS.PRECIO"),
                                       QStringLiteral("V_MA_PRECIOS.PRECIO"))
                         .trimmed();
        }
    };
    const QString n_ = QString::number(n);
    QString campos, busqueda, sentencia;
    // Search by code needs a text. With PorCodigo set but no text, control reaches the last
    // branch, which lists articles under the caller's own filter.
    if (!texto.isEmpty() && PorCodigo) {
        // The caller's filter is dropped, and with it the price-list join it asked for.
        filtro = QStringLiteral("SUSPENDIDO = 0");
        leerCampos(campos, busqueda);
        // For the text AB1 the pattern is %AB1% with UsaConsultaLIKE on and AB1% with it off.
        const QString t = TextoLiteralLike(texto.trimmed());
        sentencia = QStringLiteral("SELECT top ") + n_ + QLatin1Char(' ') + campos +
                    QStringLiteral(" FROM ") + tablaArticulo +
                    (usaLike ? QStringLiteral(" with(nolock)  ") : QStringLiteral("  with(nolock) ")) +
                    // A code stored right-aligned begins after its blanks.
                    QStringLiteral(" WHERE LTRIM(IdArticulo) LIKE ") +
                    PatronLike(usaLike ? QLatin1Char('%') + t + QLatin1Char('%') : t + QLatin1Char('%')) +
                    QStringLiteral("  AND SUSPENDIDO = 0");
    } else if (!texto.isEmpty()) {
        leerCampos(campos, busqueda);
        // The field list has to be read before this test, since the choice of the stock statement
        // depends on the fields the mask asks for.
        if (AplicaConsultaStock(tablaArticulo, campos)) {
            // The stock view's index needs these options; only SQL Server has them.
            if (DialectoPrincipal() == ado::Dialect::SqlServer)
                gDB().EjecutaConsultaSQL(OpcionesVistaIndexada());
            sentencia = ArmarConsultaStock(n, campos, union_, busqueda, texto, filtro, usaLike);
        } else {
            // With UsaConsultaLIKE on, each blank becomes a wildcard, so "llave 10" gives
            // %llave%10% and finds the words in that order with anything between them. With it off
            // the pattern is "llave 10%" and the blank must match. The text is made literal first,
            // so the percent signs put in for blanks still work as wildcards.
            QString patron =
                usaLike ? QLatin1Char('%') +
                              QString(TextoLiteralLike(texto)).replace(QLatin1Char(' '), QLatin1Char('%')) +
                              QLatin1Char('%')
                        : TextoLiteralLike(texto.trimmed()) + QLatin1Char('%');
            sentencia = QStringLiteral("SELECT top ") + n_ + QLatin1Char(' ') + campos +
                        QStringLiteral(" FROM ") + tablaArticulo +
                        (usaLike ? QStringLiteral(" with(nolock)  ") : QStringLiteral("  with(nolock) ")) +
                        union_ + QStringLiteral(" WHERE ") + busqueda + QStringLiteral(" LIKE ") +
                        PatronLike(patron) + QLatin1Char(' ');
            // The LIKE has already opened the WHERE, hence AND. The price-list join stands before
            // the WHERE, so a filter on idlista can be resolved here.
            if (!filtro.trimmed().isEmpty())
                sentencia += QStringLiteral(" AND ") + filtro;
        }
    } else {
        // No text: the first rows up to the limit are offered, narrowed only by the filter and
        // with the price-list join when the filter needs it.
        leerCampos(campos, busqueda);
        sentencia = QStringLiteral("SELECT top ") + n_ + QLatin1Char(' ') + campos +
                    QStringLiteral(" FROM ") + tablaArticulo + QStringLiteral("  with(nolock) ") + union_;
        if (!filtro.trimmed().isEmpty())
            sentencia += QStringLiteral(" where ") + filtro;
    }
    // Passes the engine's own list, so extra fields named in CmpsDevueltos beforehand take part in
    // the article lookup.
    buscar(sentencia, true);
    return true;
}

} // namespace

// Runs in two stages: the loop settles filter, dispatch name and text, then one branch per table
// kind builds the statement and runs it. ValorDevuelto keeps its old content when no fields are
// chosen in the mask or the article text is refused. The additional values are optional pointers,
// written only by the branches for MA_DESTINATARIOS and V_MV_TROPA.
void SubConsultaLike(const QString& Tabla, const QString& Texto, QString& ValorDevuelto,
                     std::int16_t /*Reservado*/, bool PorCodigo, const QString& FiltroAdicional,
                     QString* ValorAdicional1, QString* ValorAdicional2, QString* ValorAdicional3)
{
    try {
        Lib_ClsCons3& motor = gConsulta();
        const bool imagen = ajusteSi("ConsultaArticuloConImagen");
        long n = 1000;
        QString filtro, despacho, texto;
        bool reintentado = false;
        // Runs at most twice: the second pass comes only when the mask file exists but holds no
        // mask for the table. Every pass starts again from the arguments, so nothing carries over
        // from the first.
        for (;;) {
            n = limiteFilas();
            filtro = FiltroAdicional;
            // Only the dispatch name changes. Tabla keeps what the caller passed, and the article
            // statement selects from Tabla, so a request for STK_MA_ARTICULOS follows the article
            // rules but still reads that table.
            despacho = igual(Tabla, "STK_MA_ARTICULOS") ? QStringLiteral("V_MA_ARTICULOS") : Tabla;
            texto = Texto;
            // A text equal to one of the two configured titles, in any case, is not a search text;
            // it is emptied so that the statement carries no LIKE for it.
            if ((!gTituloClientes.isEmpty() && Texto.compare(gTituloClientes, Qt::CaseInsensitive) == 0) ||
                (!gTituloProveedores.isEmpty() &&
                 Texto.compare(gTituloProveedores, Qt::CaseInsensitive) == 0))
                texto.clear();
            const QString ruta = motor.gRutaMascaraConsultas;
            // Without a mask file the lookup goes on with the caller's filter alone.
            if (!ExisteArchivo(ruta))
                break;
            // The mask's condition is put in front of the caller's. A mask with "Activo = 1" and a
            // caller's "Zona = 3" give "Activo = 1 and Zona = 3"; if either is empty the other
            // stands alone, without a stray "and".
            if (const auto m = BuscarMascara(ruta, despacho)) {
                const QString condicion = LimpiarCampoMascara(m->Where);
                if (filtro.isEmpty())
                    filtro = condicion;
                else if (!condicion.isEmpty())
                    filtro = condicion + QStringLiteral(" and ") + filtro;
                break;
            }
            if (reintentado)
                break;
            // The flag is set before the masks are created, so a table that still has no mask
            // afterwards ends the loop on the next pass instead of repeating it forever.
            reintentado = true;
            CrearMascarasTropa(despacho);
        }
        // Tested without trimming, so a text of blanks still takes the LIKE form of the statement.
        const bool conTexto = !texto.isEmpty();
        QString campos, busqueda;
        // Fills campos and busqueda together, so it must run before either is used in a statement.
        // The branches below read a field list of just "*" as no fields having been chosen.
        auto mascara = [&](const QString& tabla) {
            campos.clear();
            LeerMascaraConsulta(tabla, campos, busqueda);
        };
        const QString nTexto = QString::number(n);

        if (igual(despacho, "VT_CLIENTES") || igual(despacho, "VT_CLIENTESvs")) {
            motor.CampoDevuelto = QStringLiteral("CODIGO");
            // Both client names share the mask of VT_CLIENTES, while the statement further down
            // selects from the table the caller named.
            mascara(QStringLiteral("VT_CLIENTES"));
            // Clients marked as Dada_De_Baja are left out whatever the caller or the mask filters
            // by; the condition is added to an existing filter and does not replace it.
            filtro = filtro.isEmpty() ? QStringLiteral("Dada_De_Baja = 0")
                                      : filtro + QStringLiteral(" and Dada_De_Baja = 0");
            if (campos.trimmed() == QStringLiteral("*")) {
                avisoSinCampos(QStringLiteral("Clientes"));
                buscar(QStringLiteral("SELECT top ") + nTexto +
                           QStringLiteral(" * FROM VT_CLIENTES  with(nolock) "),
                       false);
                return;
            }
            QString s = QStringLiteral("SELECT top ") + nTexto + QLatin1Char(' ') + campos +
                        QStringLiteral(" FROM ") + Tabla + QStringLiteral(" with(nolock) ");
            if (conTexto) {
                const QString p = patronEnCualquierParte(texto);
                // The text may match the mask's search field or the document number. The
                // parentheses keep the OR together; without them the AND of the filter would bind
                // only to the document number, and matches on the first field would escape the
                // filter.
                s += QStringLiteral(" WHERE (") + busqueda + QStringLiteral(" LIKE ") + p +
                     QStringLiteral(" OR NUMERO_DOCUMENTO LIKE ") + p + QStringLiteral(") ");
                if (!filtro.trimmed().isEmpty())
                    s += QStringLiteral(" AND ") + filtro;
            } else if (!filtro.trimmed().isEmpty()) {
                s += QStringLiteral(" WHERE ") + filtro;
            }
            buscar(s, false);
        } else if (igual(despacho, "VT_PROVEEDORES")) {
            motor.CampoDevuelto = QStringLiteral("CODIGO");
            mascara(QStringLiteral("VT_PROVEEDORES"));
            // Unlike clients, suppliers get this condition only when neither the mask nor the
            // caller gives a filter; any filter present takes its place.
            if (filtro.isEmpty())
                filtro = QStringLiteral("Dada_De_Baja = 0");
            if (campos.trimmed() == QStringLiteral("*")) {
                avisoSinCampos(QStringLiteral("Proveedores"));
                return;
            }
            buscar(sentenciaComun(n, campos, QStringLiteral("VT_PROVEEDORES"), busqueda, texto, conTexto,
                                  filtro),
                   false);
        } else if (igual(despacho, "V_MA_ARTICULOS")) {
            // False means the lookup never ran, so the engine's ValorDevuelto could belong to an
            // earlier lookup and must not be copied to the caller.
            if (!consultaArticulos(Tabla.trimmed(), texto, PorCodigo, filtro, n, imagen))
                return;
        } else if (igual(despacho, "MA_DESTINATARIOS")) {
            motor.CampoDevuelto = QStringLiteral("ID");
            // Three columns are joined into one Id because the engine hands back a single field;
            // it is taken apart again after the lookup. The field list is fixed here, so no mask
            // fields are read, and there is no row limit.
            QString s = QStringLiteral(
                "SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios ");
            if (conTexto) {
                s += QStringLiteral("WHERE Nombre LIKE ") + patronEnCualquierParte(texto) +
                     QStringLiteral("  ");
                if (!filtro.trimmed().isEmpty())
                    s += QStringLiteral(" AND ") + filtro;
            } else if (!filtro.trimmed().isEmpty()) {
                s += QStringLiteral(" WHERE ") + filtro;
            }
            buscar(s, true);
            const QString id = motor.ValorDevuelto.toString();
            // The Id is cut by position: characters 0 to 3 go to ValorAdicional3, 4 to 19 to
            // ValorDevuelto and 20 to 25 to ValorAdicional1. "0012", then "A7" filled with blanks
            // to 16, then "03" give "0012", "A7" and "03". This relies on the joined columns
            // keeping their padding, since no separator marks where one ends.
            if (!id.trimmed().isEmpty()) {
                ValorDevuelto = id.mid(4, 16).trimmed();
                if (ValorAdicional1)
                    *ValorAdicional1 = id.mid(20, 6).trimmed();
                if (ValorAdicional2)
                    ValorAdicional2->clear();
                if (ValorAdicional3)
                    *ValorAdicional3 = id.left(4).trimmed();
                // Leaves here because the common exit would overwrite ValorDevuelto with the whole
                // joined Id. A blank Id does go on to that exit and ends as an empty value.
                return;
            }
        } else if (igual(despacho, "V_MV_TROPA")) {
            motor.CampoDevuelto = QStringLiteral("DTE");
            motor.CmpsDevueltos << QStringLiteral("DTE") << QStringLiteral("id");
            mascara(despacho);
            // Replaces whatever search field the mask gave: this kind is searched by DTe only.
            busqueda = QStringLiteral("DTe");
            if (campos.trimmed() == QStringLiteral("*")) {
                // Nothing was looked up: the names added for this lookup go again.
                motor.CmpsDevueltos.removeLast();
                motor.CmpsDevueltos.removeLast();
                avisoSinCampos(QStringLiteral("Tropas"));
                return;
            }
            // The id column is added to the mask's fields because CmpsDevueltos asks for it, and a
            // field can only be handed back if the statement selects it.
            buscar(sentenciaComun(n, campos + (conTexto ? QStringLiteral(", id") : QStringLiteral(",id")),
                                  Tabla, busqueda, texto, conTexto, filtro),
                   true);
            // The size check protects the access by index, as a lookup may end with fewer than two
            // values.
            if (ValorAdicional1 && motor.Valores.size() > 1)
                *ValorAdicional1 = motor.Valores.at(1).toString();
        } else {
            // Links a table to the field its lookup returns and to the name shown when no fields
            // are chosen. An empty name makes the message use the table name.
            struct Clase {
                const char* tabla;
                const char* devuelto;
                const char* nombre;
            };
            static constexpr Clase kClases[] = {
                {"MA_CONTACTOS", "idContacto", "Contactos"}, {"MA_CUENTAS", "CODIGO", "Cuentas"},
                {"VT_MAPINFO_CALLES", "STREET", ""},         {"MAPINFO_LOCALIDADES", "LOCALIDAD", ""},
                {"V_MA_EMAIL", "EVENTO", "E-MAIL"},          {"V_TA_TECNICOS", "IDTECNICO", "Tecnicos"},
            };
            const Clase* clase = nullptr;
            // The table names in the list differ from each other, so at most one entry matches and
            // running on after a match changes nothing.
            for (const Clase& c : kClases)
                if (igual(despacho, c.tabla))
                    clase = &c;
            if (clase)
                motor.CampoDevuelto = QLatin1String(clase->devuelto);
            mascara(despacho);
            // These tables can be looked up without a usable mask: missing parts get fixed fields.
            // For streets and localities "*" is replaced as well, so they do not reach the message
            // about missing fields.
            if (igual(despacho, "VT_MAPINFO_CALLES")) {
                if (busqueda.isEmpty())
                    busqueda = QStringLiteral(" STREET ");
                if (campos.trimmed().isEmpty() || campos.trimmed() == QStringLiteral("*"))
                    campos = QStringLiteral(" STREET ");
            } else if (igual(despacho, "MAPINFO_LOCALIDADES")) {
                if (busqueda.isEmpty())
                    busqueda = QStringLiteral(" LOCALIDAD ");
                if (campos.trimmed().isEmpty() || campos.trimmed() == QStringLiteral("*"))
                    campos = QStringLiteral(" LOCALIDAD,PARTIDO,Cod_postal");
            } else if (igual(despacho, "V_MA_EMAIL")) {
                if (campos == QStringLiteral("*"))
                    campos = QStringLiteral("Evento");
                if (busqueda.isEmpty())
                    busqueda = QStringLiteral("Evento");
            }
            // A table outside the list returns its own search field. That field is known only once
            // the mask has been read, so this cannot move up next to the assignment for listed
            // tables.
            if (!clase)
                motor.CampoDevuelto = busqueda;
            if (campos.trimmed() == QStringLiteral("*")) {
                avisoSinCampos(clase && *clase->nombre ? QLatin1String(clase->nombre) : despacho.trimmed());
                return;
            }
            buscar(sentenciaComun(n, campos, despacho, busqueda, texto, conTexto, filtro), false);
        }
        // Common exit of the branches that ran a lookup and did not return. An engine value that
        // is null becomes an empty string, so the caller's earlier content does not survive.
        ValorDevuelto = motor.ValorDevuelto.toString().trimmed();
    } catch (const NumberedError& e) {
        // Only NumberedError is reported here and ends the call normally for the caller;
        // exceptions of other types pass through.
        AvisoError(e, 18, QStringLiteral("SubConsultaLike"));
    }
}

// ---- Default lookups by table ---------------------------------------------------------------

namespace {

// "ID" + the name after `prefijo` (found without regard to case), without a final "s".
QString claveDerivada(const QString& tabla, const QString& prefijo, bool quitarS = true)
{
    // V_TA_Bancos with the prefix V_TA_ gives IDBanco, and V_TA_Deposito gives IDDeposito. Just
    // one final "s" is cut, in either case, and a name without the prefix is used whole.
    const qsizetype p = tabla.indexOf(prefijo, 0, Qt::CaseInsensitive);
    QString resto = p < 0 ? tabla : tabla.mid(p + prefijo.size());
    if (quitarS && resto.endsWith(QLatin1Char('s'), Qt::CaseInsensitive))
        resto.chop(1);
    return QStringLiteral("ID") + resto;
}

bool enLista(const QString& tabla, std::initializer_list<const char*> nombres)
{
    // Compares whole names without trimming, so a table name with blanks around it or with an
    // owner in front does not match.
    for (const char* n : nombres)
        if (tabla.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Programs of the family that never read the query masks.
const QStringList& programasSinMascaras()
{
    // Built once, on first use. The names are compared with the running program's name without
    // regard to case.
    static const QStringList nombres{QStringLiteral("CONTABILIDAD"), QStringLiteral("SUELDOS"),
                                     QStringLiteral("HACIENDA")};
    return nombres;
}

} // namespace

// Exact names are tested before the rules by prefix, and the order matters: TA_Deposito or
// MA_CHOFERES would otherwise be caught by the general TA_ and MA_ rules and get the wrong key. A
// table that no rule covers leaves the three fields as the caller passed them.
void CamposConsultaDefecto(QString& Tabla, QString& CampoDisplay, QString& CampoClave, QString& CampoValor)
{
    // Works on a copy because one branch renames Tabla, while the later tests, including the last
    // one after the chain, need the name as it came in.
    const QString t = Tabla;
    const QString inicio3 = t.left(3).toUpper();
    const QString inicio6 = t.left(6).toUpper();
    auto fijar = [&](const QString& d, const QString& k, const QString& v) {
        CampoDisplay = d;
        CampoClave = k;
        CampoValor = v;
    };
    const QString vacio;
    if (enLista(t, {"vt_proveedores", "vt_clientes"})) {
        fijar(QStringLiteral("Razon_Social"), QStringLiteral("Codigo"), vacio);
    } else if (enLista(t, {"TA_COMPROBANTES", "V_TA_Cpte"})) {
        // Also changes the caller's table name, so the statement built afterwards reads
        // VT_TA_Cpte.
        Tabla = QStringLiteral("VT_TA_Cpte");
        fijar(QStringLiteral("Descripcion"), QStringLiteral("Codigo"), vacio);
    } else if (enLista(t, {"V_TA_PERCEPCION"})) {
        fijar(QStringLiteral("DESCRIPCION"), QStringLiteral("IDPERCEPCION"), vacio);
    } else if (enLista(t, {"V_TA_RETENCIONES"})) {
        fijar(QStringLiteral("DESCRIPCION"), QStringLiteral("IDRETENCION"), vacio);
    } else if (enLista(t, {"V_TA_UNIDADNEGOCIO"})) {
        fijar(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), vacio);
    } else if (enLista(t, {"V_ta_PoliticaPrecios"})) {
        fijar(QStringLiteral("Descripcion"), QStringLiteral("codigo"), vacio);
    } else if (enLista(t, {"V_TA_CATEGORIAARTICULO"})) {
        fijar(QStringLiteral("DESCRIPCION"), QStringLiteral("idcategoria"), vacio);
    } else if (enLista(t, {"V_TA_Cajas", "V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra", "V_TA_Deposito",
                           "V_TA_Tecnicos", "V_TA_Tareas", "V_TA_Unidad", "V_TA_TipoArticulo", "V_TA_Rubros",
                           "V_TA_MotivoStock", "V_TA_CPRA_VTA", "V_TA_CATEGORIA", "V_TA_DESTINO",
                           "V_TA_ORIGEN"})) {
        // Most keys of this group follow from the table name; the three below do not. V_TA_Cajas,
        // for example, would give IDCaja, but its key is IDCajas.
        QString clave = claveDerivada(t, QStringLiteral("V_TA_"));
        if (enLista(t, {"V_TA_CPRA_VTA"}))
            clave = QStringLiteral("IDCOND_CPRA_VTA");
        else if (enLista(t, {"V_TA_TipoArticulo"}))
            clave = QStringLiteral("IDTIPO");
        else if (enLista(t, {"V_TA_Cajas"}))
            clave = QStringLiteral("IDCajas");
        fijar(enLista(t, {"V_TA_Tecnicos"}) ? QStringLiteral("NOMBRE") : QStringLiteral("DESCRIPCION"), clave,
              vacio);
    } else if (enLista(t, {"P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion",
                           "P_TA_CentroMedico", "P_TA_FormasDePago", "P_MA_Empresas", "P_TA_ZONARESIDENCIA",
                           "P_TA_ObraSocial", "P_TA_MotivoEgreso", "P_TA_Grupos", "P_TA_EstadoBusqueda",
                           "P_TA_Areas", "P_TA_IDIOMAS", "P_TA_TITULOs", "P_TA_ESTADOPOSTULANTE",
                           "P_TA_Parentesco", "P_TA_EstadoCivil"})) {
        // Drops the five characters of P_TA_ or P_MA_: P_TA_Grupos gives IDGrupo and P_MA_Empresas
        // gives IDEmpresa. P_TA_Areas is the exception that keeps its "s", giving IDAreas.
        QString resto = t.mid(5);
        if (!enLista(t, {"P_TA_Areas"}) && resto.endsWith(QLatin1Char('s'), Qt::CaseInsensitive))
            resto.chop(1);
        fijar(enLista(t, {"P_MA_Empresas"}) ? QStringLiteral("NombreEmpresa") : QStringLiteral("Descripcion"),
              QStringLiteral("ID") + resto, vacio);
    } else if (enLista(t, {"P_SINDICATOS"})) {
        fijar(QStringLiteral("Descripcion"), QStringLiteral("IdSindicato"), vacio);
    } else if (enLista(t, {"P_TA_Funciones"})) {
        // Kept apart from the group above because its key keeps the final "s": IDFunciones.
        fijar(QStringLiteral("DESCRIPCION"), QStringLiteral("ID") + t.mid(5), vacio);
    } else if (enLista(t,
                       {"TA_Categoria", "TA_Deposito", "TA_MotivoStock", "TA_TipoArticulo", "TA_Rubros"})) {
        fijar(QStringLiteral("DESCRIPCION"),
              enLista(t, {"TA_TipoArticulo"}) ? QStringLiteral("IDTIPO")
                                              : claveDerivada(t, QStringLiteral("TA_")),
              vacio);
    } else if (enLista(t, {"P_MA_Clientes"})) {
        fijar(QStringLiteral("RAZON_SOCIAL"), QStringLiteral("IDCLIENTE"), vacio);
    } else if (enLista(t, {"TA_Cpte"})) {
        fijar(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    } else if (enLista(t, {"V_TA_VENDEDORES"})) {
        fijar(QStringLiteral("NOMBRE"), QStringLiteral("idvendedor"), QStringLiteral("NOMBRE"));
    } else if (enLista(t, {"V_MA_ARTICULOS"})) {
        fijar(QStringLiteral("DESCRIPCION"), claveDerivada(t, QStringLiteral("V_MA_")),
              QStringLiteral("DESCRIPCION"));
    } else if (enLista(t, {"V_MV_COTIZAR"})) {
        fijar(QStringLiteral("COT_OBSERVACIONES"), QStringLiteral("IDARTICULO"),
              QStringLiteral("COT_OBSERVACIONES"));
    } else if (enLista(t, {"MA_ARTICULOS"})) {
        fijar(QStringLiteral("DESCRIPCION"), claveDerivada(t, QStringLiteral("MA_")),
              QStringLiteral("DESCRIPCION"));
    } else if (enLista(t, {"MA_MODELOS"})) {
        fijar(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"));
    } else if (enLista(t, {"MA_CHOFERES"})) {
        // The display entry may hold several columns; it is pasted unchanged into the select list,
        // so commas are allowed in it.
        fijar(QStringLiteral("APELLIDO, NOMBRES"), QStringLiteral("CODIGO"), QStringLiteral("NOMBRES"));
    } else if (enLista(t, {"MA_DESTINATARIOS"})) {
        fijar(QStringLiteral("NOMBRE"), QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    } else if (enLista(t, {"MA_VEHICULOS"})) {
        fijar(QStringLiteral("PATENTE,TIPO_VEHICULO,MODELO,TIPO"), QStringLiteral("PATENTE"),
              QStringLiteral("MODELO"));
    } else if (enLista(t, {"MV_EJERCICIOS"})) {
        fijar(QStringLiteral("DESCRIPCION"), QStringLiteral("PERIODO"), QStringLiteral("DESCRIPCION"));
    } else if (enLista(t, {"TA_USUARIOS"})) {
        fijar(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), vacio);
    } else if (inicio3 == QStringLiteral("TA_")) {
        // General rule for the TA_ tables not named above. The prefixes were turned to upper case,
        // so the plain comparison still ignores the case of the name.
        fijar(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    } else if (inicio3 == QStringLiteral("MA_") &&
               (inicio6 == QStringLiteral("MA_PRO") || inicio6 == QStringLiteral("MA_VEN") ||
                inicio6 == QStringLiteral("MA_TRA") || inicio6 == QStringLiteral("MA_CON") ||
                inicio6 == QStringLiteral("MA_AGE"))) {
        fijar(QStringLiteral("Razon_Social"), QStringLiteral("Codigo"), QStringLiteral("Razon_Social"));
    } else if (inicio6 == QStringLiteral("MA_CLI")) {
        // The value field here is the branch code and not the display name, unlike the other MA_
        // rules.
        fijar(QStringLiteral("Razon_Social"), QStringLiteral("Codigo"), QStringLiteral("Codigo_sucursal"));
    } else if (inicio3 == QStringLiteral("MA_")) {
        fijar(QStringLiteral("Descripcion"), QStringLiteral("Codigo"), QStringLiteral("Descripcion"));
    } else if (inicio6 == QStringLiteral("[MA_CA")) {
        // The opening bracket counts as one of the six characters, so this rule only catches names
        // written in brackets.
        fijar(QStringLiteral("nombre"), QStringLiteral("Codigo"), QStringLiteral("nombre"));
    } else if (inicio6 == QStringLiteral("MV_PRO")) {
        fijar(QStringLiteral("ASUNTO"), QStringLiteral("ID"), QStringLiteral("ASUNTO"));
    }
    // This name has already matched the TA_ rule, so the test stands after the chain and replaces
    // all three fields.
    if (t.compare(QStringLiteral("ta_codigospostales"), Qt::CaseInsensitive) == 0)
        fijar(QStringLiteral("LOCALIDAD"), QStringLiteral("cp"), QStringLiteral("LOCALIDAD"));
}

// The field arguments change meaning on the way: CampoClave goes into the engine as a column name
// and comes back as the value found, or empty. When no lookup runs, the caller gets the default
// column names instead.
void QConsultaDefecto(QString& Tabla, QString& CampoDisplay, QString& CampoClave, QString& CampoValor,
                      bool ConsultaDirecta, QString& Where)
{
    CamposConsultaDefecto(Tabla, CampoDisplay, CampoClave, CampoValor);
    Lib_ClsCons3& motor = gConsulta();
    const QString ruta = RutaArchivoDatos(QStringLiteral("consultas.brx"));
    // Both conditions are needed: the mask file must exist and the running program must not be one
    // of those that do without masks.
    const bool mascaras =
        QFileInfo::exists(ruta) && !programasSinMascaras().contains(AppInfo::exeName(), Qt::CaseInsensitive);
    if (mascaras) {
        if (enLista(Tabla, {"VT_CLIENTES", "VT_PROVEEDORES"}))
            CampoClave = QStringLiteral("CODIGO");
        // Where is appended as it is, so it must bring its own WHERE keyword or be empty. The
        // statement travels as the optional argument, while the table name is the main one.
        QString opcional = QStringLiteral("select ") + CampoDisplay + QLatin1Char(',') + CampoClave +
                           QStringLiteral(" from ") + Tabla + QLatin1Char(' ') + Where;
        motor.CampoDevuelto = CampoClave;
        // Asks the engine for the value field as well as the key. A table with no value field adds
        // nothing, as an empty name would not be a column.
        if (!CampoValor.isEmpty())
            motor.CmpsDevueltos << CampoValor;
        QString clave, busqueda, defecto;
        bool arbol = false;
        motor.ConsultaSearch(Tabla, motor.CmpsDevueltos, clave, busqueda, Where, opcional, arbol, defecto);
        // Qt treats a null and an empty string as equal in this comparison, so both mean that
        // nothing was chosen.
        if (motor.ValorDevuelto.toString() != QString()) {
            CampoClave = motor.ValorDevuelto.toString();
            if (!motor.Valores.isEmpty())
                CampoValor = motor.Valores.first().toString();
        } else {
            // Both are emptied because they still hold column names, which the caller could
            // otherwise take for values found.
            CampoClave.clear();
            CampoValor.clear();
        }
        return;
    }
    // Without masks the lookup runs only on request; otherwise the call just fills in the default
    // field names.
    if (!ConsultaDirecta)
        return;
    // A table without defaults may arrive with no display field; the star keeps the select list
    // valid in front of the comma and the key.
    if (CampoDisplay.trimmed().isEmpty())
        CampoDisplay = QStringLiteral(" * ");
    motor.CampoDevuelto = CampoClave;
    QStringList sinLista;
    QString clave, busqueda, where, opcional, defecto;
    bool arbol = false;
    // The condition is already part of the statement, so an empty local goes in the where argument
    // and the caller's Where is left alone. Only the key is asked for on this path; CampoValor
    // keeps its column name.
    motor.ConsultaSearch(QStringLiteral("select ") + CampoDisplay + QLatin1Char(',') + CampoClave +
                             QStringLiteral(" from ") + Tabla + QLatin1Char(' ') + Where,
                         sinLista, clave, busqueda, where, opcional, arbol, defecto);
    const QString valor = motor.ValorDevuelto.toString();
    CampoClave = valor.isEmpty() ? QString() : valor;
}

} // namespace corvina
