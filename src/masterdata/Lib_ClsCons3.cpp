/*
 * Turns a table name or a SELECT into the statement of a pick list, has a presenter show it
 * modally and copies the operator's choice into the engine's public fields. ConsultaSearch drives
 * a lookup: ArmarSentencia builds the statement, a list or tree model receives it with the
 * settings, and the model is loaded only when a presenter is installed. The option lists reach the
 * presenter the same way, with texts in place of a statement. Callers share the engine of
 * gConsulta(), so they set its fields just before a lookup and read the results before the next
 * one.
 */
#include "masterdata/Lib_ClsCons3.h"

#include "common/Archivos.h"
#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "masterdata/ConsultaArbol.h"
#include "masterdata/ConsultaLista.h"
#include "masterdata/MascaraConsulta.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

#include <QFile>
#include <cmath>

namespace corvina {

namespace {

// Built on the first call, so code that installs a presenter during static initialization finds a
// constructed pointer. It starts as null, which is the unattended state.
std::shared_ptr<PresentadorConsulta>& presentador()
{
    static std::shared_ptr<PresentadorConsulta> instancia;
    return instancia;
}

// Only `a` is trimmed; `b` has to come without outer blanks or the comparison fails.
bool igual(const QString& a, const QString& b)
{
    return a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
}

bool contiene(const QString& texto, const QString& buscado)
{
    return texto.contains(buscado, Qt::CaseInsensitive);
}

// The row limit of lookups: the number at the start of "TopConsArt", 1000 when it is 0.
long limiteFilas()
{
    const double n = Val(Cfg(QStringLiteral("TopConsArt"), nullptr, QStringLiteral("DATOS")));
    if (n == 0)
        return 1000;
    // Rounds to the nearest whole number, halves to the even one under the default rounding mode:
    // "250.5" gives 250.
    return static_cast<long>(std::nearbyint(n));
}

QVariant nivelStock(const QString& clave)
{
    const QString texto = Cfg(clave, nullptr, QStringLiteral("DATOS"));
    // An unset level becomes the number 0 while a set one stays text, so the variant holds either
    // an int or a string.
    if (texto.isEmpty())
        return 0;
    return texto;
}

// Says that a lookup cannot be shown: the program runs without windows.
void sinPresentador()
{
    dialogs().message(QStringLiteral("No se puede mostrar la consulta en esta ejecución sin ventanas: "
                                     "la consulta no devuelve ningún valor."),
                      MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al operador"));
}

} // namespace

// A null pointer puts the lookups back in the unattended state. The returned pointer keeps the
// previous presenter alive for as long as the caller holds it.
std::shared_ptr<PresentadorConsulta> setPresentadorConsulta(std::shared_ptr<PresentadorConsulta> p)
{
    std::shared_ptr<PresentadorConsulta> anterior = presentador();
    presentador() = std::move(p);
    return anterior;
}

// The caller does not own this pointer. Replacing the presenter can destroy the object behind it,
// so it is fetched anew for each lookup and not stored.
PresentadorConsulta* presentadorConsulta()
{
    return presentador().get();
}

// The settings are read once and stay with the engine, unlike the row limit, which limiteFilas()
// reads again for each statement. For gConsulta() the configuration therefore has to be readable
// at its first call.
Lib_ClsCons3::Lib_ClsCons3()
{
    MuestraStock = Cfg(QStringLiteral("MostrarStockenConsultas"), nullptr, QStringLiteral("DATOS"));
    StkNivel1 = nivelStock(QStringLiteral("Stk_Nivel1"));
    StkNivel2 = nivelStock(QStringLiteral("Stk_Nivel2"));
    StkNivel3 = nivelStock(QStringLiteral("Stk_Nivel3"));
    StkNivel4 = nivelStock(QStringLiteral("Stk_Nivel4"));
    m_usaConsultaLike = Cfg(QStringLiteral("UsaConsultaLike"), nullptr, QStringLiteral("DATOS"))
                            .compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
}

// Takes the first road that applies: a text with "select" in it is a statement, a table with a
// record in the mask file is built from that record, and the table road remains when the masks are
// off or hold no record for the table. `Where` and `CampoBusqueda` are changed on the way, so
// ConsultaSearch copies the search field into its model only after this call.
QString Lib_ClsCons3::ArmarSentencia(const QString& sql, QString& CampoBusqueda, QString& Where,
                                     const QString& SentenciaOpcional, bool* mostrarDialogo)
{
    if (mostrarDialogo)
        *mostrarDialogo = true;
    // A condition of two or more characters without a leading bracket is wrapped: "IdRubro = 3"
    // becomes " (IdRubro = 3) ". A blank one stays blank, which the roads below read as no
    // condition.
    if (Where.trimmed().size() > 1 && !Where.startsWith(QLatin1Char('(')))
        Where = QStringLiteral(" (") + Where + QStringLiteral(") ");
    const QString n = QString::number(limiteFilas());

    // Statement road.
    if (contiene(sql, QStringLiteral("select"))) {
        QString sentencia = sql;
        // Article statements read from VT_MA_ARTICULOS unless they use Stk_Stock_UDKG. The new
        // name does not contain the old one, so a statement that already uses it is not touched.
        if (contiene(sql, QStringLiteral("V_MA_ARTICULOS")) &&
            !contiene(sql, QStringLiteral("Stk_Stock_UDKG")))
            sentencia =
                ReemplazarTabla(sql, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS"));
        if (!Where.trimmed().isEmpty()) {
            if (!contiene(Where, QStringLiteral("WHERE")))
                Where = QStringLiteral(" WHERE ") + Where;
            // The condition goes at the very end, and this road adds no row limit. The caller's
            // "IdRubro = 3" has become " WHERE  (IdRubro = 3) " by now and keeps that form after
            // the return.
            sentencia += Where;
        }
        return sentencia;
    }

    // Mask road.
    if (gUsarMascarasConsultas) {
        if (!ExisteArchivo(gRutaMascaraConsultas))
            return sql;
        bool legible = true;
        std::optional<MascaraConsulta> mascara;
        const std::vector<MascaraConsulta> mascaras = LeerMascaras(gRutaMascaraConsultas, &legible);
        // The first record for the table wins; a later one for the same table is not reached.
        for (const MascaraConsulta& m : mascaras)
            if (igual(LimpiarCampoMascara(m.Tabla), sql.trimmed())) {
                mascara = m;
                break;
            }
        if (mascara) {
            m_mascara = *mascara;
            QString tabla = LimpiarCampoMascara(mascara->Tabla);
            // "|DESCRIPCION|IDARTICULO|" turns into ",DESCRIPCION,IDARTICULO,". Trimming drops the
            // blanks that fill up the record, so the outer commas stand at the very ends, where
            // the next two tests remove them.
            QString campos = Reemplazar(mascara->Campos, QStringLiteral("|"), QStringLiteral(",")).trimmed();
            if (campos.startsWith(QLatin1Char(',')))
                campos.remove(0, 1);
            if (campos.endsWith(QLatin1Char(',')))
                campos.chop(1);
            if (campos.isEmpty())
                campos = QStringLiteral("*");
            if (CampoBusqueda.isEmpty()) {
                // When the caller gives no search field, the record must name at least two fields.
                // A single field, or the "*" put in for an empty list, ends the lookup here with a
                // message.
                if (!campos.contains(QLatin1Char(','))) {
                    dialogs().message(QStringLiteral("Debe configurar la consulta para esta tabla"),
                                      MsgStyle::OKOnly | MsgStyle::Information,
                                      QStringLiteral("Aviso al operador"));
                    if (mostrarDialogo)
                        *mostrarDialogo = false;
                    return QString();
                }
                CampoBusqueda = campos.left(campos.indexOf(QLatin1Char(',')));
            }
            // The record's condition goes before the caller's, which counts only when the record
            // has none. The two are not joined.
            QString condicion = LimpiarCampoMascara(mascara->Where);
            if (condicion.isEmpty() && !Where.trimmed().isEmpty())
                condicion = Where;
            if (igual(tabla, QStringLiteral("VT_PROVEEDORES")) ||
                igual(tabla, QStringLiteral("VT_CLIENTES"))) {
                // The built-in condition applies only when neither the record nor the caller gave
                // one. A caller that passes a condition and still wants this restriction has to
                // include it.
                if (condicion.isEmpty())
                    condicion = QStringLiteral("Dada_De_Baja = 0");
            } else if (igual(tabla, QStringLiteral("V_MA_ARTICULOS"))) {
                tabla = QStringLiteral("VT_MA_ARTICULOS");
                if (condicion.isEmpty())
                    condicion = QStringLiteral("SUSPENDIDO = 0");
            }
            const QString w = condicion.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ");
            if (CampoBusqueda.isEmpty())
                return QStringLiteral("SELECT TOP ") + n + QLatin1Char(' ') + campos +
                       QStringLiteral(" FROM ") + tabla + QStringLiteral(" with(nolock) ") + w + condicion;
            // With the default article record, a limit of 1000 and nothing from the caller this
            // gives: SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS with(nolock)
            // WHERE SUSPENDIDO = 0 ORDER BY DESCRIPCION. The nolock hint reads without waiting for
            // the locks of other sessions, so uncommitted rows can appear in the list.
            return QStringLiteral("SELECT TOP ") + n + QLatin1Char(' ') + campos + QStringLiteral(" FROM ") +
                   tabla + QStringLiteral("  with(nolock) ") + w + condicion + QStringLiteral(" ORDER BY ") +
                   CampoBusqueda;
        }
        // No record for the table (or a file that cannot be read): the table road.
    }

    // Table road.
    if (!SentenciaOpcional.isEmpty())
        return SentenciaOpcional;
    // Each field list ends in a comma, like the list built from the columns, because the last
    // character is cut off below. The search field of a match replaces the caller's.
    struct Fija {
        const char* tabla;
        const char* campos;
        const char* busqueda;
    };
    static constexpr Fija kFijas[] = {
        {"V_TA_Unidad", "Descripcion,IdUnidad,", "IdUnidad"},
        {"V_TA_DEPOSITO", "Descripcion,Unidad,IdDeposito,", "IdDeposito"},
        {"V_TA_STATUS", "Descripcion,Tipo,CodigoEstado,", "CodigoEstado"},
    };
    QString lista;
    bool fija = false;
    for (const Fija& f : kFijas)
        if (igual(sql, QLatin1String(f.tabla))) {
            lista = QLatin1String(f.campos);
            CampoBusqueda = QLatin1String(f.busqueda);
            fija = true;
            break;
        }
    if (!fija) {
        ado::Recordset rs;
        // Only the column names are used, so one row is enough and an empty table serves as well.
        // If the recordset does not open, the list stays empty and the statement selects "*".
        gDB().AbrirRecordset(QStringLiteral("select top 1 * from ") + sql, rs, nullptr, 0, 1, -1, true);
        if (rs.isOpen()) {
            // In these two views the ID and time stamp columns stay in the list, and each one also
            // takes over the search field as a descriptive column does.
            const bool delanteSiempre =
                igual(sql, QStringLiteral("v_mv_mutuales")) || igual(sql, QStringLiteral("V_MV_TROPA_STOCK"));
            for (const ado::ColumnInfo& c : rs.columns()) {
                const QString nombre = c.name;
                const bool tecnica = igual(nombre, QStringLiteral("ID")) ||
                                     igual(nombre, QStringLiteral("FECHAHORA_MODIFICACION")) ||
                                     igual(nombre, QStringLiteral("FECHAHORA_GRABACION"));
                if (tecnica && !delanteSiempre)
                    continue;
                const bool descriptiva = igual(nombre, QStringLiteral("DESCRIPCION")) ||
                                         igual(nombre, QStringLiteral("NOMBRE")) ||
                                         igual(nombre, QStringLiteral("DETALLE"));
                const bool vacia = lista.trimmed().isEmpty();
                // Each column goes in front, so the list runs against the table's order. Columns
                // IDRUBRO, DESCRIPCION, ORDEN give "ORDEN,DESCRIPCION,IDRUBRO,"; the search field
                // is first IDRUBRO, because the list was empty, then DESCRIPCION, and ORDEN leaves
                // it alone. With several descriptive columns the last one wins.
                lista = nombre + QLatin1Char(',') + lista;
                if (tecnica || descriptiva || vacia)
                    CampoBusqueda = nombre;
            }
            gDB().CierraRecordset(rs);
        }
    }
    if (lista.trimmed().isEmpty())
        lista = QStringLiteral(" * ");
    else
        lista.chop(1);
    const QString condicion = QLatin1Char(' ') + Where;
    const QString w = condicion.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ");
    QString sentencia = QStringLiteral("SELECT TOP ") + n + QLatin1Char(' ') + lista +
                        QStringLiteral(" FROM ") + sql + w + condicion;
    // Without a search field the statement is left unordered rather than ending in "ORDER BY".
    if (!CampoBusqueda.trimmed().isEmpty())
        sentencia += QStringLiteral(" ORDER BY ") + CampoBusqueda;
    return sentencia;
}

// Builds the statement, fills the model, loads and shows it, then copies the results. Checks,
// CampoDevuelto and the caller's field list serve a single lookup and are reset at the end, while
// UsaCantidades and the stock levels stay set for the next one.
void Lib_ClsCons3::ConsultaSearch(const QString& sql, QStringList& cmpsDevueltos, QString& Clave,
                                  QString& CampoBusqueda, QString& Where, QString& SentenciaOpcional,
                                  bool& TreeView, QString& ValoresDefault)
{
    bool mostrar = true;
    const QString sentencia = ArmarSentencia(sql, CampoBusqueda, Where, SentenciaOpcional, &mostrar);
    if (!mostrar)
        return;

    if (TreeView) {
        ConsultaArbol arbol;
        arbol.sql = sentencia;
        arbol.CampoDevuelto = CampoDevuelto;
        arbol.CheckBoxes = Checks;
        Valores.clear();
        // The presenter is asked for before the load, so an unattended run does not load rows that
        // nobody would see.
        if (PresentadorConsulta* p = presentadorConsulta()) {
            arbol.Cargar();
            p->mostrarArbol(arbol);
            ValorDevuelto = arbol.ValorDevuelto;
            Valores.clear();
            if (arbol.Valores)
                for (const QString& v : *arbol.Valores)
                    Valores << v;
        } else {
            sinPresentador();
            ValorDevuelto = QString();
        }
        Checks = false;
    } else {
        ConsultaLista lista;
        lista.StkNivel1 = StkNivel1;
        lista.StkNivel2 = StkNivel2;
        lista.StkNivel3 = StkNivel3;
        lista.StkNivel4 = StkNivel4;
        lista.MuestraStock = MuestraStock;
        lista.CfgUsaConsultaLIKE = m_usaConsultaLike;
        // Set only when the statement brings no order of its own, as on the statement road or when
        // no search field was found.
        lista.OrdenarPorLwv = !contiene(sentencia, QStringLiteral("ORDER BY"));
        lista.FiltroInicial = Clave;
        lista.CampoBusqueda = CampoBusqueda;
        // An engine that was given no connection string takes the main database's and keeps it for
        // later lookups.
        if (gConnString.isEmpty())
            gConnString = gDB().gConnString;
        lista.sql = sentencia;
        lista.gConnString = gConnString;
        lista.CampoDevuelto = CampoDevuelto;
        lista.CheckBoxes = Checks;
        lista.UsaCantidades = UsaCantidades;
        lista.ValoresDefault = ValoresDefault;
        Valores.clear();
        Cantidades.clear();
        lista.CmpsDevueltos = cmpsDevueltos;
        if (PresentadorConsulta* p = presentadorConsulta()) {
            // The model has to be filled in before this point: a check-box list, for one, takes
            // its marks from ValoresDefault during the load.
            lista.Cargar();
            // The marks a check-box list took from ValoresDefault while loading are cleared: the
            // operator starts from an unmarked list.
            if (Checks)
                for (int i = 0; i < lista.rowCount(); ++i)
                    lista.setMarcada(i, false);
            p->mostrarLista(lista);
            // The model may come back without values; the engine's list was cleared before the
            // dialog and then stays empty.
            if (lista.Valores)
                for (const QString& v : *lista.Valores)
                    Valores << v;
            Cantidades = lista.Cantidades;
            ValorDevuelto = lista.ValorDevuelto;
        } else {
            sinPresentador();
            ValorDevuelto = QString();
        }
        Checks = false;
    }
    CampoDevuelto.clear();
    cmpsDevueltos.clear();
}

// Shows a list, not a tree. What the lookup rewrites lands in these locals and is dropped, so the
// caller reads the choice from ValorDevuelto and Valores.
void Lib_ClsCons3::ConsultaSearch(const QString& sql)
{
    QStringList cmps;
    QString clave, campoBusqueda, where, opcional, valoresDefault;
    bool arbol = false;
    ConsultaSearch(sql, cmps, clave, campoBusqueda, where, opcional, arbol, valoresDefault);
}

// ---- Option lists ---------------------------------------------------------------------------

QString Lib_ClsCons3::CheckOpciones(const QString& Titulo, const QStringList& Opc)
{
    ConsultaLista lista;
    lista.MostrarNuevaBusqueda = false;
    lista.OrdenarPorLwv = true;
    lista.CampoDevuelto = Titulo;
    lista.CheckBoxes = true;
    QStringList textos;
    std::vector<bool> marcas;
    // "1Rojo" gives "Rojo" with a mark, "0Azul" gives "Azul" without one, and an empty option
    // gives an unmarked empty text. Both lists grow together, so an index means the same option in
    // each.
    for (const QString& o : Opc) {
        textos << o.mid(1);
        marcas.push_back(o.startsWith(QLatin1Char('1')));
    }
    lista.CargarTextos(Titulo, textos, marcas);
    // Asks for 120 twips per title character: a title of 40 characters needs 4800. A larger width
    // already in the model stays.
    lista.AnchoPedidoTwips = std::max<int>(lista.AnchoPedidoTwips, static_cast<int>(Titulo.size()) * 120);
    Valores.clear();
    if (PresentadorConsulta* p = presentadorConsulta()) {
        p->mostrarLista(lista);
        if (lista.Valores)
            for (const QString& v : *lista.Valores)
                Valores << v;
    } else {
        sinPresentador();
    }
    return QString();
}

// The choice is returned straight from the model, so the engine's own ValorDevuelto and Valores
// keep the results of the last lookup. A ValorDevuelto that was not set converts to "".
QString Lib_ClsCons3::MenuOpciones(const QString& Titulo, const QStringList& Opc)
{
    ConsultaLista lista;
    lista.MostrarNuevaBusqueda = false;
    lista.OrdenarPorLwv = true;
    lista.CampoDevuelto = Titulo;
    lista.CargarTextos(Titulo, Opc);
    if (PresentadorConsulta* p = presentadorConsulta()) {
        p->mostrarLista(lista);
        return lista.ValorDevuelto.toString();
    }
    sinPresentador();
    return QString();
}

QString Lib_ClsCons3::ConsultaDesdeArchivo(const QString& Titulo, const QString& QueArchivo)
{
    if (!ExisteArchivo(QueArchivo)) {
        dialogs().message(QStringLiteral("No existe el archivo ") + QueArchivo +
                              QStringLiteral(" que desea consultar consulta "),
                          MsgStyle::OKOnly, QStringLiteral("Corvina"));
        return QString();
    }
    // "A\r\nB\r\n" splits into "A", "B" and an empty rest, which is dropped below. Only that one
    // empty line goes; blank lines further up remain as options.
    QStringList lineas = Files::readText(QueArchivo).split(QLatin1Char('\n'));
    for (QString& l : lineas)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    ConsultaLista lista;
    lista.MostrarNuevaBusqueda = false;
    lista.OrdenarPorLwv = true;
    lista.CampoDevuelto = Titulo;
    lista.CargarTextos(Titulo, lineas);
    if (PresentadorConsulta* p = presentadorConsulta()) {
        p->mostrarLista(lista);
        return lista.ValorDevuelto.toString();
    }
    sinPresentador();
    return QString();
}

// The functions for the mask file take its path from this same instance, so a separately
// constructed engine does not affect them.
Lib_ClsCons3& gConsulta()
{
    static Lib_ClsCons3 instancia;
    return instancia;
}

void PrepararConsultas(const QString& connString)
{
    Lib_ClsCons3& c = gConsulta();
    c.gConnString = connString;
    c.gUsarMascarasConsultas = true;
    c.gRutaMascaraConsultas = RutaArchivoDatos(QStringLiteral("consultas.brx"));
    // The path must already be in the engine here, because CrearMascarasDefault reads it from
    // gConsulta(). An existing file is left alone, even one without records.
    if (!QFile::exists(c.gRutaMascaraConsultas))
        CrearMascarasDefault();
}

} // namespace corvina
