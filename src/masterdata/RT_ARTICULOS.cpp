/*
 * Resolves a typed or scanned code to an article row by taking prefixes off the code and then
 * running keyed statements until one gives a row. The steps share the caller's code, recordset and
 * DatosArticulo, so each one works on the code as the step before left it. The order is quantity
 * prefix, lot prefix, optional direct try, scale label, own code and barcodes, then supplier
 * codes. The business-unit rule and the scale quantity adjustment come last because they need the
 * row that was found.
 */
#include "masterdata/RT_ARTICULOS.h"

#include "masterdata/AccesoMaestros.h"
#include "masterdata/CodigoArticulo.h"
#include "masterdata/CodigoBalanza.h"

#include "common/CfgMasUsadas.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"

namespace corvina {

using maestros::literal;

namespace {

// The statements of the cascade by their key. "%1" is the condition that takes the code in
// either stored layout ("IN ('12A','   12A')", data/CodigoDisposiciones.h): the family stores an
// article's own code, its barcodes and its supplier's code right-aligned in 25 or trimmed; "%2"
// the same condition for the supplier's account or the cost list.
struct Sentencia {
    const char* clave;
    const char* texto;
};

// UDBASE is the row's own IDUNIDAD, while the DUN and B1 to B4 statements also give the unit of
// that barcode as IDUNIDAD, falling back on the article's when it is null. "LP" is the only one
// that reads the price table, so its row is not an article.
constexpr Sentencia kSentencias[] = {
    {"D1", "SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE idarticulo %1"},
    {"D2", "SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE codigobarra %1"},
    {"A", "SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE IDARTICULO %1"},
    {"B", "SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE codigobarra %1"},
    {"DUN", "SELECT *,IDUNIDAD AS UDBASE , ISNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE "
            "CODIGOBARRADUN %1"},
    {"B1", "SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB1,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE "
           "CODIGOBARRA1 %1"},
    {"B2", "SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB2,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE "
           "CODIGOBARRA2 %1"},
    {"B3", "SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB3,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE "
           "CODIGOBARRA3 %1"},
    {"B4", "SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB4,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE "
           "CODIGOBARRA4 %1"},
    {"LA", "SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE idarticulo %1"},
    {"PA", "SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE CodigoArtProveedor %1 and "
           "CuentaProveedor %2"},
    {"LP",
     "SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS WHERE IDARTICULOPROVEEDOR "
     "%1 and IDLISTA %2 AND TIPOLISTA = 'C'"},
};

// The condition without its column, for a code of a column `ancho` characters wide.
QString enAmbas(const QString& codigo, int ancho)
{
    // The statements already name the column before "%2", so an empty column name is passed and
    // the blank it leaves is trimmed.
    return CondicionCodigoTexto(QString(), codigo, ancho).trimmed();
}

QString textoSentencia(const char* clave)
{
    for (const Sentencia& s : kSentencias)
        if (qstrcmp(s.clave, clave) == 0)
            return QString::fromLatin1(s.texto);
    // The keys are literals of this file, so an unknown one is a programming error and stops a
    // debug build.
    Q_ASSERT_X(false, "textoSentencia", clave);
    return QString();
}

bool porCodigoPropio(const char* clave)
{
    return qstrcmp(clave, "D1") == 0 || qstrcmp(clave, "A") == 0 || qstrcmp(clave, "LA") == 0;
}

bool esPrograma(const QStringList& nombres)
{
    return EnLista(AppInfo::exeName(), nombres);
}

// Keeps references, not copies: it must not outlive the code, recordset and data it was built on.
class Busqueda {
public:
    Busqueda(QString& codigo, ado::Recordset& rs, DatosArticulo& datos)
        : m_codigo(codigo), m_rs(rs), m_datos(datos)
    {
    }

    // Runs one statement; true when it gave a row (UnidadBase then takes its "UdBase").
    // `segundo` is the condition of "%2", when the statement has one.
    bool correr(const char* clave, const QString& segundo = QString())
    {
        // arg() replaces the lowest-numbered marker left, so the code must go in first for "%1"
        // and `segundo` second for "%2".
        QString sql = textoSentencia(clave).arg(EnAmbasDisposiciones(m_codigo));
        if (!segundo.isNull())
            sql = sql.arg(segundo);
        // Both layouts of a code may be stored as separate rows and only the first row is used, so
        // the order decides which article answers.
        if (porCodigoPropio(clave))
            sql += OrdenCodigoPreferido(QStringLiteral("IDARTICULO"), m_codigo);
        maestros::abrir(sql, m_rs, m_datos.SoloLectura);
        if (!maestros::hayFila(m_rs))
            return false;
        m_datos.UnidadBase = TextoCampo(m_rs, QStringLiteral("UdBase"));
        return true;
    }

    // A statement whose row is the article.
    bool coincide(const char* clave, const QString& segundo = QString())
    {
        if (!correr(clave, segundo))
            return false;
        // Only a hit replaces the code; after a miss the next statement searches for the same
        // text.
        m_codigo = TextoCampo(m_rs, QStringLiteral("IdArticulo"));
        return true;
    }

private:
    QString& m_codigo;
    ado::Recordset& m_rs;
    DatosArticulo& m_datos;
};

// "3*123" gives quantity 3 and code "123". A quantity of zero, as in "0*123", leaves the code
// whole with its asterisk.
void prefijoCantidad(QString& codigo, DatosArticulo& datos, bool& decodificar)
{
    if (codigo.size() < 3 || !codigo.contains(QLatin1Char('*')) || esPrograma(gProgramasMaestroArticulos))
        return;
    const int asterisco = static_cast<int>(codigo.indexOf(QLatin1Char('*')));
    datos.Cantidad = TextoAMoneda(codigo.left(asterisco)).toDouble();
    if (datos.Cantidad != 0) {
        codigo = codigo.mid(asterisco + 1).trimmed();
        // The quantity was typed, so the rest of the code is not to be decoded as a scale label.
        decodificar = false;
    }
}

// "12A345" gives lot "12" and code "345"; "A345" clears the lot and gives code "345". Only the
// first A, in either case, divides the code, and text that is not numeric around it leaves the
// code as it is. Since this runs after the quantity prefix, "3*12A345" yields all three parts.
void prefijoLote(QString& codigo, DatosArticulo& datos)
{
    if (!(gAsignacionAutomaticaDeLoteING || gAsignacionAutomaticaDeLoteINGOP) || codigo.size() < 3 ||
        esPrograma(gProgramasMaestroArticulos))
        return;
    const int k = static_cast<int>(codigo.indexOf(QLatin1Char('A'), 0, Qt::CaseInsensitive));
    if (k < 0)
        return;
    const QString antes = codigo.left(k);
    const QString despues = codigo.mid(k + 1);
    if (maestros::esNumero(antes) && maestros::esNumero(despues)) {
        datos.NroLote = antes.trimmed();
        codigo = despues.trimmed();
    } else if (k == 0 && maestros::esNumero(despues)) {
        datos.NroLote.clear();
        codigo = despues.trimmed();
    }
}

} // namespace

bool ExisteArticulo(QString& CodArticulo, std::shared_ptr<ado::Recordset>& RsArticulo, DatosArticulo& datos)
{
    if (CodArticulo.trimmed().isEmpty())
        return false;
    bool decodificar = true;
    datos.UnidadBase.clear();
    std::shared_ptr<ado::Recordset> rs = RsArticulo ? RsArticulo : std::make_shared<ado::Recordset>();
    Busqueda busqueda(CodArticulo, *rs, datos);
    bool encontrado = false;

    // Measured before the prefixes come off, so "3*1" counts as a three-character code and also
    // gets the order that tries the own code first.
    if (CodArticulo.size() <= 3)
        datos.ProbarCodigoDirecto = false;
    prefijoCantidad(CodArticulo, datos, decodificar);
    prefijoLote(CodArticulo, datos);
    int inicio = 1;
    int signo = 1;

    bool directo = false;
    // "D2" runs only when "D1" gave no row. A hit here also switches off the scale decoding, so a
    // code that exists as typed is never read as a label.
    if (datos.ProbarCodigoDirecto && (busqueda.coincide("D1") || busqueda.coincide("D2"))) {
        decodificar = false;
        directo = encontrado = true;
    }
    if (!directo) {
        // Comes after the direct try because it may rewrite the code, along with the quantity and
        // the price.
        PrepararCodigoBalanza(CodArticulo, decodificar, inicio, signo, datos.Cantidad, datos.Precio);
        static const char* const conDirecto[] = {"B", "DUN", "B1", "B2", "B3", "B4", "A"};
        static const char* const sinDirecto[] = {"A", "B", "DUN", "B1", "B2", "B3", "B4"};
        // With the direct try on, the own code has already failed as "D1" and goes last; it is
        // still tried because the label step may have changed the code.
        for (const char* clave : datos.ProbarCodigoDirecto ? conDirecto : sinDirecto)
            if ((encontrado = busqueda.coincide(clave)))
                break;
        if (!encontrado && !datos.CuentaProv.trimmed().isEmpty()) {
            const QString cuenta = enAmbas(datos.CuentaProv, kAnchoCuenta);
            // "LP" uses correr because its row belongs to the price list. Once it gives a row,
            // "PA" is not tried, whatever "LA" then finds.
            if (!datos.ListaProv.trimmed().isEmpty() &&
                busqueda.correr("LP", enAmbas(datos.ListaProv, kAnchoLista))) {
                CodArticulo = CodigoLeido(TextoCampo(*rs, QStringLiteral("IdArticulo")));
                // Reads the article itself, so that the recordset ends on its row and not on the
                // price row.
                encontrado = busqueda.coincide("LA");
            } else {
                // The supplier's code is taken trimmed as well as laid out: a code with a point,
                // which the family tried again trimmed, is one statement.
                encontrado = busqueda.coincide("PA", cuenta);
            }
        }
    }
    // Handed back on a miss too, so a caller that passed no recordset gets the one created here.
    RsArticulo = rs;
    if (maestros::hayFila(*rs))
        datos.DescArticulo = TextoCampo(*rs, QStringLiteral("Descripcion")); // Null reads as ""

    // Applies only in the sales programs and not to the three document types listed; an article
    // with a null idTipo passes.
    if (encontrado && gRazonSocialPorUneg && esPrograma(gProgramasVentas) &&
        !EnLista(datos.TipoComprobante,
                 {QStringLiteral("FP"), QStringLiteral("NCFP"), QStringLiteral("NP")})) {
        const ado::Value tipo = rs->value(QStringLiteral("idTipo"));
        if (!tipo.isNull() && TextoCampo(tipo) != gUNegocio) {
            if (datos.ModoAvisoUNegocio == 0) {
                dialogs().message(
                    QStringLiteral(
                        "Este articulo pertenece a una unidad de negocio distinta a la seleccionada"),
                    MsgStyle::OKOnly, AppInfo::exeName());
                // Only the answer changes: the code and the recordset still hold the rejected
                // article, so callers must go by the return value.
                encontrado = false;
            } else if (datos.ModoAvisoUNegocio == 1) {
                // The article is still accepted; the 2 tells the caller of the mismatch, and with
                // the same `datos` later calls pass without a change or a message.
                datos.ModoAvisoUNegocio = 2;
            }
        }
    }
    // Waits until here because it needs the base unit of the row found; it is also called when
    // nothing was found.
    AjustarCantidadBalanza(decodificar, signo, datos.UnidadBase, datos.Cantidad);
    return encontrado;
}

// Uses default data, so there is no direct try and no supplier step, and a quantity or lot in the
// code is dropped. CodArticulo is still rewritten as in the full lookup.
bool ExisteArticulo(QString& CodArticulo)
{
    std::shared_ptr<ado::Recordset> rs;
    DatosArticulo datos;
    return ExisteArticulo(CodArticulo, rs, datos);
}

} // namespace corvina
