/*
 * Copies a parent article's columns onto its variant rows in V_MA_ARTICULOS, lists what that copy
 * would change, and tells whether an article feeds a composite. Copy and comparison share one
 * path: the parent row becomes pairs of column and SQL literal, which then form the SET list of an
 * UPDATE or are checked against a variant's own literals. Variants are found by the parent's code
 * plus "|" and a non-null TALLEDEFAULT, the parent by its whole code and a null one. The two
 * listing functions report through an out flag and leave the connection's error list empty; the
 * copy sends its errors to a dialog.
 */
#include "masterdata/Variantes.h"

#include "masterdata/AccesoMaestros.h"
#include "masterdata/CodigoArticulo.h"
#include "masterdata/ConsultaStock.h"
#include "masterdata/ElCodigo.h"

#include "common/AvisoError.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/ado/DataType.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"

#include <vector>

namespace corvina {

using maestros::abrir;
using maestros::hayFila;
using maestros::literal;

namespace {

// One assignment of the copy. The value is already SQL text, so it can be joined into the UPDATE
// or compared as a string.
struct ParCopia {
    QString columna;
    QString valor;
};

// Columns left out of the pairs. Copying TalleDefault would put the parent's Null on the variant,
// which would then no longer be found as one. Descripcion is left out because the UPDATE sets it
// separately, with a composed text.
bool columnaPropia(const QString& nombre)
{
    return EnLista(nombre,
                   {QStringLiteral("Descripcion"), QStringLiteral("CodigoBarra"),
                    QStringLiteral("Suspendido"), QStringLiteral("idarticulo"), QStringLiteral("imagen"),
                    QStringLiteral("TalleDefault"), QStringLiteral("ColorDefault")});
}

// The literal that carries a parent value to the variants, by the column's type. Numbers keep
// their precision (doubles are not cut to four decimals), a Null number stays Null, a Null
// Boolean becomes 0, dates go as unambiguous literals and texts with their quotes doubled.
QString literalCopia(const ado::Field& f)
{
    const int tipo = f.type;
    // Tested before the general Null case below, which would otherwise turn a Null Boolean into
    // Null.
    if (ADOBoolean(tipo))
        return f.isNull() ? QStringLiteral("0")
                          : (f.value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    if (f.isNull())
        return QStringLiteral("Null");
    switch (tipo) {
    case ado::adSingle:
    case ado::adDouble:
        // 17 significant digits bring any double back unchanged: 0.1 is written as
        // 0.10000000000000001.
        return QString::number(f.value.toDouble(), 'g', 17);
    case ado::adCurrency:
    case ado::adDecimal:
    case ado::adNumeric:
        return SQLValue(f.value, QStringLiteral("@"));
    default:
        if (ADONumeric(tipo))
            return QString::number(f.value.toInt64());
        return SQLValue(f.value, QStringLiteral("'"));
    }
}

std::vector<ParCopia> listaCopia(const ado::Recordset& padre)
{
    std::vector<ParCopia> pares;
    // Field 0 is skipped by position, not by name, so the column order of the SELECT matters here.
    for (int i = 1; i < padre.fieldCount(); ++i) {
        const ado::Field f = padre.field(i);
        if (!columnaPropia(f.name))
            pares.push_back({f.name, literalCopia(f)});
    }
    return pares;
}

// For variant A1|M|42|07 the first bar is at 2 and the sex is the one character after it, M. A
// code without a bar gives an empty sex, and the blanks on both sides of it stay in the text.
QString descripcionVariante(const QString& descripcionPadre, const QString& variante)
{
    const int barra = static_cast<int>(variante.indexOf(QLatin1Char('|')));
    const QString sexo = barra < 0 ? QString() : variante.mid(barra + 1, 1).trimmed();
    const QString d = descripcionPadre + QLatin1Char(' ') + sexo + QLatin1Char(' ') + obtenerTalle(variante) +
                      QLatin1Char(' ') + obtenerColor(variante);
    // Trimmed after the cut, so that a cut just behind a blank leaves none at the end.
    return CortarTexto(d, 100).trimmed();
}

int aviso(const ErrorInfo& e)
{
    return AvisoError(e);
}

// The variants of a parent. The parent's code comes from a supplier's file: its "%", "_" and "["
// are not wildcards. A variant another program stored right-aligned starts with blanks; each is
// written back under the code its row holds.
QString sentenciaVariantes(const QString& columnas, const QString& IdArticulo)
{
    const QString t = FmtCodigo(IdArticulo.trimmed(), 25).trimmed();
    // The "%" is added after the parent's own text is escaped, so it alone acts as a wildcard.
    // Parent A1 gives A1|%, which takes A1|M|42|07 but not A10|M|42|07, thanks to the bar.
    const QString prefijo = literal(TextoLiteralLike(t) + QStringLiteral("|%"));
    return QStringLiteral("SELECT ") + columnas +
           QStringLiteral(" FROM V_MA_ARTICULOS WHERE (IDARTICULO LIKE  ") + prefijo +
           QStringLiteral(" OR (IDARTICULO LIKE ' %' AND LTRIM(IDARTICULO) LIKE ") + prefijo +
           QStringLiteral(")) AND NOT TALLEDEFAULT IS NULL");
}

} // namespace

// The error list is emptied first because `leidos` is judged by its count: an older error would
// make a good reading look failed. An empty list with `leidos` true means the parent has no
// variants.
QStringList CodigosVariantes(const QString& IdArticulo, bool& leidos)
{
    QStringList codigos;
    ado::Recordset rs;
    gDB().gCnn.errors().clear();
    gDB().AbrirRecordset(sentenciaVariantes(QStringLiteral("IDARTICULO"), IdArticulo), rs);
    leidos = rs.isOpen() && gDB().gCnn.errors().count() == 0;
    for (; hayFila(rs); rs.moveNext())
        codigos << TextoCampo(rs.field(0));
    gDB().CierraRecordset(rs);
    gDB().gCnn.errors().clear();
    return codigos;
}

// Compares only the pairs of listaCopia, so Descripcion and the other columns of columnaPropia are
// not looked at. An empty answer with `leidas` true means that nothing differs or that one of the
// two rows does not exist.
QStringList ColumnasQueCambiariaLaCopia(const QString& IdArticulo, const QString& variante, bool& leidas)
{
    QStringList distintas;
    ado::Recordset padre;
    ado::Recordset fila;
    gDB().gCnn.errors().clear();
    gDB().AbrirRecordset(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO ") +
                             EnAmbasDisposiciones(IdArticulo) + QStringLiteral(" and TalleDefault is null ") +
                             OrdenCodigoPreferido(QStringLiteral("IDARTICULO"), IdArticulo),
                         padre);
    gDB().AbrirRecordset(
        QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO = ") + literal(variante), fila);
    leidas = padre.isOpen() && fila.isOpen() && gDB().gCnn.errors().count() == 0;
    if (leidas && hayFila(padre) && hayFila(fila))
        for (const ParCopia& par : listaCopia(padre))
            for (int i = 0; i < fila.fieldCount(); ++i) {
                const ado::Field f = fila.field(i);
                if (f.name.compare(par.columna, Qt::CaseInsensitive) == 0) {
                    // Both sides go through literalCopia, so values count as equal when they would
                    // be written alike; a Null Boolean equals false.
                    if (literalCopia(f) != par.valor)
                        distintas << par.columna;
                    break;
                }
            }
    gDB().CierraRecordset(padre);
    gDB().CierraRecordset(fila);
    gDB().gCnn.errors().clear();
    return distintas;
}

// Three guarded readings come before the writes: whether there are variants, the parent's pairs,
// and the variants again. Giving up any of them ends the copy before a row is written. `mEditando`
// keeps the true it receives, so later calls without `Modificacion` go on copying.
void ActualizaTalleColor(QString& IdArticulo, std::optional<bool> Modificacion, bool& mEditando)
{
    if (Modificacion.value_or(false))
        mEditando = true;
    if (!mEditando)
        return;
    const QString variantesSql = sentenciaVariantes(QStringLiteral("*"), IdArticulo);

    ado::Recordset variantes;
    bool sinVariantes = false;
    if (!maestros::pasoProtegido(
            [&] {
                abrir(variantesSql, variantes);
                sinVariantes = !hayFila(variantes);
            },
            aviso))
        return;
    if (sinVariantes) {
        gDB().CierraRecordset(variantes);
        return;
    }

    std::vector<ParCopia> pares;
    QString descripcionPadre;
    bool sinPadre = false;
    if (!maestros::pasoProtegido(
            [&] {
                ado::Recordset padre;
                // The parent may be stored in either code layout.
                abrir(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO ") +
                          EnAmbasDisposiciones(IdArticulo) + QStringLiteral(" and TalleDefault is null ") +
                          OrdenCodigoPreferido(QStringLiteral("IDARTICULO"), IdArticulo),
                      padre, false);
                sinPadre = !hayFila(padre);
                // This return leaves only the guarded step; the flag carries the answer out to the
                // function.
                if (sinPadre)
                    return;
                // The pairs hold finished text, so the parent's recordset is not needed once this
                // step ends.
                pares = listaCopia(padre);
                descripcionPadre = TextoCampo(padre, QStringLiteral("Descripcion"));
            },
            aviso))
        return;
    if (sinPadre)
        return;
    if (!maestros::pasoProtegido([&] { abrir(variantesSql, variantes); }, aviso) || !hayFila(variantes))
        return;

    for (; !variantes.eof(); variantes.moveNext()) {
        // The code as stored, leading blanks included, goes into the WHERE so that a right-aligned
        // row is matched; the trimmed copy only serves the description.
        const QString almacenado = TextoCampo(variantes, QStringLiteral("IdArticulo"));
        QString sql;
        if (!maestros::pasoProtegido(
                [&] {
                    const QString v = almacenado.trimmed();
                    sql = QStringLiteral("UPDATE V_MA_ARTICULOS SET ");
                    // Each pair can end in a comma because DESCRIPCION always follows, which also
                    // keeps the statement whole when there are no pairs.
                    for (const ParCopia& par : pares)
                        sql += par.columna + QStringLiteral(" = ") + par.valor + QStringLiteral(",\r\n");
                    sql += QStringLiteral(" DESCRIPCION = ") +
                           literal(descripcionVariante(descripcionPadre, v)) + QStringLiteral(" ") +
                           QStringLiteral(" WHERE IDARTICULO = ") + literal(almacenado);
                },
                aviso))
            return;
        // A variant the database refuses is reported; the others are still written.
        maestros::ejecutarConAviso(sql);
    }
}

// Asks the same question in up to two ways: a bound query on the two SQL Server dialects, then the
// text query through the data-access class when the first does not apply or does not open.
bool TieneInsumos(const QString& IdArticulo)
{
    try {
        ado::Recordset rs;
        // Asked for every article a run writes when composites follow their inputs: on the family's
        // own dialects the code is bound, so the statement is translated and prepared once. A recipe,
        // which the family's other programs write too, names its input and its composite in either
        // code layout.
        static const QString compuestoDeReceta = CondicionUnionCodigo(
            QStringLiteral("V_MA_ARTICULOS.IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
            QStringLiteral("V_MA_INSUMOS.IdArticulo"), kAnchoArticulo);
        DB_Dll& db = gDB();
        // A closed connection counts as Native, which skips the bound query and leaves the work to
        // `abrir`.
        const ado::Dialect dialecto = db.gCnn.isOpen() ? db.gCnn.dialect() : ado::Dialect::Native;
        if (dialecto == ado::Dialect::SqlServer || dialecto == ado::Dialect::SqlServerOnSqlite) {
            // The mark limits what is dropped later to the errors of this attempt; those already
            // in the list stay.
            const ado::ErrorMark desde = db.gCnn.errors().mark();
            if (rs.open(QStringLiteral("SELECT TOP 1 v_ma_insumos.IdArticulo FROM V_MA_INSUMOS INNER JOIN "
                                       "V_MA_ARTICULOS ON ") +
                            compuestoDeReceta + QStringLiteral(" where ") +
                            CondicionCodigo(QStringLiteral("V_MA_INSUMOS.idarticuloINSUMO")) +
                            QStringLiteral(" and v_ma_articulos.ActualizaCosto = 1"),
                        db.gCnn, ValoresCodigo(IdArticulo, kAnchoArticulo))) {
                const bool tiene = hayFila(rs);
                rs.close();
                return tiene;
            }
            // The data-access class reports the failure and recovers a lost link.
            db.gCnn.errors().dropSince(desde);
        }
        abrir(QStringLiteral("SELECT v_ma_insumos.*, V_MA_ARTICULOS.DESCRIPCION AS Descripcion, "
                             "V_MA_ARTICULOS.COSTO AS Costo ") +
                  QStringLiteral(" FROM V_MA_INSUMOS INNER JOIN V_MA_ARTICULOS ON ") + compuestoDeReceta +
                  QStringLiteral(" where ") + QStringLiteral(" V_MA_INSUMOS.idarticuloINSUMO ") +
                  EnAmbasDisposiciones(IdArticulo) + QStringLiteral(" and v_ma_articulos.ActualizaCosto = 1"),
              rs);
        const bool tiene = hayFila(rs);
        gDB().CierraRecordset(rs);
        return tiene;
    } catch (const NumberedError&) {
        return false;
    }
}

} // namespace corvina
