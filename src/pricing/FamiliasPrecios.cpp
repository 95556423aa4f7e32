/*
 * Turns a workbook of class margins into one price policy per article family, and lays out the
 * stored margins for export. Rows are first read into FilaFamilia with their reason for rejection,
 * then the import takes each through its checks and a transaction of its own, and the closing
 * message is built from the counters it returns. The statements go through one shared connection,
 * and an error text passed from step to step decides whether the next one runs. The export keeps
 * its rows in a temporary table of that connection: prepare, run the returned statement on the
 * same connection, then drop.
 */
#include "pricing/FamiliasPrecios.h"

#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/Connection.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/sources/SourceDatabase.h"

#include <QVariant>
#include <algorithm>

namespace corvina::pricing {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kAnchoFamilia = 12; // when the column's width cannot be read
// Unlike the family's width, this one is not read from the schema; policy codes are looked up and
// laid out at four characters.
constexpr int kAnchoPolitica = 4;

// A cell as text: whole numbers without decimals ("1", not "1.0").
QString textoCelda(const QVariant& v)
{
    // An empty cell becomes empty text, which the reader takes as no code or no margin.
    if (!v.isValid() || v.isNull())
        return QString();
    // Fifteen significant digits hide the binary noise of a double: a computed 0.30000000000000004
    // comes out as "0.3", and 12.0 as "12".
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

// The width of a text column as the database declares it (0 when unknown).
int anchoColumna(const QString& tabla, const QString& columna)
{
    // The lookup may leave errors of its own on the shared connection, so the list is copied
    // before and put back after; a failed read shows only as width 0.
    ado::Connection& cn = gDB().gCnn;
    const ado::ErrorList antes = cn.errors();
    int ancho = 0;
    for (const ado::ColumnInfo& c : cn.schemaColumns(tabla))
        if (c.name.compare(columna, Qt::CaseInsensitive) == 0)
            ancho = static_cast<int>(c.definedSize);
    cn.errors().restore(antes);
    return ancho;
}

// Runs one batch and reports failure through `error`, which is set on failure but not emptied on
// success. A chain of calls can therefore share one text and test it at the end, provided it
// starts empty. The connection's errors are cleared first so that what is found afterwards belongs
// to this batch; the general sentence serves when a statement failed without leaving an error.
ado::BatchResult ejecutar(const QString& sql, const std::vector<ado::Value>& valores, QString& error)
{
    ado::Connection& cn = gDB().gCnn;
    cn.errors().clear();
    ado::BatchResult r = cn.executeBatch(sql, valores);
    if (!cn.errors().empty())
        error = explainedError(cn.errors().first(), QString(), ErrorLayout::OneLine);
    else if (r.failedStatements > 0)
        error = QStringLiteral("La base de datos no acepto la sentencia.");
    return r;
}

} // namespace

// Only a workbook or sheet that cannot be read makes this return false. A bad cell marks its own
// row and the reading goes on, so the caller gets the good rows and the rejected ones together.
bool LeerPlanillaFamilias(const QString& ruta, std::vector<FilaFamilia>& filas, QString& error)
{
    filas.clear();
    sources::SourceDatabase origen;
    if (ruta.trimmed().isEmpty() || !origen.openFile(ruta, true)) {
        error =
            QStringLiteral("No se pudo abrir el archivo ") + ruta + QStringLiteral(": ") + origen.lastError();
        return false;
    }
    sources::SourceResult hoja;
    if (!origen.query(QStringLiteral("SELECT * from [Hoja1$]"), &hoja)) {
        error = QStringLiteral("El archivo ") + ruta + QStringLiteral(" no tiene la hoja \"Hoja1\".");
        return false;
    }
    // Raised before use, so the first data row is numbered 2, as the user sees it in the sheet.
    int numero = 1;
    for (const std::vector<QVariant>& celdas : hoja.rows) {
        ++numero;
        FilaFamilia f;
        f.fila = numero;
        f.codigo = celdas.empty() ? QString() : textoCelda(celdas.at(0)).trimmed();
        for (int clase = 0; clase < 8; ++clase) {
            // `clase` counts from 0 here: the first margin is at index 2 (column C) and the eighth
            // at index 9 (column J). The messages add 1 to name the class.
            const std::size_t col = static_cast<std::size_t>(clase) + 2;
            // A formula the workbook keeps no value of is no empty margin: the program computes none.
            if (col < celdas.size() && sources::isFormulaWithoutValue(celdas.at(col))) {
                f.rechazo =
                    QStringLiteral("margen de la clase %1: la planilla no guarda el valor de su formula "
                                   "(abrala y guardela con Excel o LibreOffice)")
                        .arg(clase + 1);
                // The margins after this one stay at zero, which does no harm because the import
                // refuses the whole row once `rechazo` is set.
                break;
            }
            const QString texto = col < celdas.size() ? textoCelda(celdas.at(col)).trimmed() : QString();
            // A blank cell leaves the default Money, so it cannot be told from a typed 0; both
            // mean no margin for the class.
            if (texto.isEmpty())
                continue;
            const std::optional<Money> margen = Money::parse(texto);
            if (!margen) {
                // A margin that is no number ("30%", "consultar") is never taken as no margin.
                f.rechazo = QStringLiteral("margen no numerico: ") + texto;
                break;
            }
            f.margenes[static_cast<std::size_t>(clase)] = *margen;
        }
        // Rejected rows are kept too, so that the import can count them and name their row number
        // in the detail.
        filas.push_back(f);
    }
    return true;
}

QString FormulaClase(int clase, Money margen)
{
    // A negative margin keeps the plus sign of the layout: -5 gives "<COSTO>%+-5", and
    // MargenDeFormula, cutting at the first plus, reads -5 back.
    if (margen == Money())
        return QStringLiteral("<CLASE") + QString::number(clase) + QLatin1Char('>');
    return QStringLiteral("<COSTO>%+") + margen.toString();
}

// Takes up to ten characters after the first plus, or from the start when there is none, the same
// cut as the SUBSTRING of the export statement. "<COSTO>%+12,5" gives "12,5" and then 12.5;
// "<CLASE3>" has no plus and gives 0, as does a bare "<COSTO>", which is no number.
double MargenDeFormula(const QString& formula)
{
    const int mas = formula.indexOf(QLatin1Char('+'));
    const QString resto = (mas >= 0 ? formula.mid(mas + 1) : formula).left(10).trimmed();
    if (resto.startsWith(QLatin1String("<CLASE"), Qt::CaseInsensitive))
        return 0;
    // Policies written with a regional comma read the same.
    QString numero = resto;
    numero.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<Money> m = Money::parse(numero);
    return m ? m->toDouble() : 0;
}

// Each row ends in just one counter, and the checks that need no writing come before the
// transaction opens. When a family appears twice, the second row finds the policy written by the
// first and replaces it, so the last row stands.
ResultadoFamilias ImportarFamilias(const std::vector<FilaFamilia>& filas,
                                   const std::function<void(const QString&)>& progreso)
{
    const auto avisar = [&](const QString& texto) {
        // Calling an empty std::function throws, and the parameter is empty by default.
        if (progreso)
            progreso(texto);
    };
    ResultadoFamilias r;
    ado::Connection& cn = gDB().gCnn;
    // Read once for the whole run. At 0 the length check below is skipped and the codes are laid
    // out at kAnchoFamilia.
    const int anchoFamilia = anchoColumna(QStringLiteral("V_TA_FAMILIAS"), QStringLiteral("IDFAMILIA"));
    for (const FilaFamilia& f : filas) {
        avisar(QStringLiteral("Procesando ") + f.codigo);
        if (f.codigo.isEmpty()) {
            ++r.omitidas;
            continue;
        }
        if (!f.rechazo.isEmpty()) {
            ++r.rechazadas;
            r.detalle << QStringLiteral("Fila ") + QString::number(f.fila) + QStringLiteral(" (") + f.codigo +
                             QStringLiteral("): ") + f.rechazo;
            continue;
        }
        if (anchoFamilia > 0 && f.codigo.size() > anchoFamilia) {
            ++r.rechazadas;
            r.detalle << QStringLiteral("Fila ") + QString::number(f.fila) +
                             QStringLiteral(": el codigo de familia ") + f.codigo +
                             QStringLiteral(" es demasiado largo.");
            continue;
        }
        // Declared inside the loop so that one family's failure does not stop the next; within the
        // row every statement shares it.
        QString error;
        // The family in either layout; its rows are then written under the code it is stored with.
        const int ancho = anchoFamilia > 0 ? anchoFamilia : kAnchoFamilia;
        const ado::BatchResult familia =
            ejecutar(QStringLiteral("Select idpolitica, idfamilia from v_ta_familias where ") +
                         CondicionCodigo(QStringLiteral("idfamilia")) +
                         OrdenCodigoPreferido(QStringLiteral("idfamilia"), f.codigo, ancho),
                     ValoresCodigo(f.codigo, ancho), error);
        if (!familia.rows || familia.rows->rows.empty()) {
            ++r.omitidas;
            continue;
        }
        const QString idFamilia = CodigoLeido(TextoCampo(familia.rows->rows.front().at(1)));
        // One margin other than zero is enough to write the policy.
        bool conMargen = false;
        for (const Money& m : f.margenes)
            conMargen = conMargen || m != Money();
        if (!conMargen) {
            // The family keeps its policy: a policy still named by the family and its articles is
            // never deleted.
            ++r.sinMargen;
            continue;
        }
        // The family's policy keeps the code the family names it by; a new one is laid out here.
        const QString idPolitica = TextoCampo(familia.rows->rows.front().front());
        // A blank policy code leaves this empty, which selects the branch that numbers a new
        // policy.
        QString codigo = idPolitica.trimmed().isEmpty() ? QString() : CodigoLeido(idPolitica);

        avisar(QStringLiteral("Crea Politica") + f.codigo);
        // Undoes the delete, the insert and both updates, leaving the family on its former policy.
        // It is for use after beginTrans has succeeded, and it does not leave the row: the caller
        // must `continue`.
        const auto fallar = [&](const QString& motivo) {
            cn.rollbackTrans();
            ++r.fallidas;
            r.detalle << QStringLiteral("Familia ") + f.codigo + QStringLiteral(": ") + motivo;
        };
        if (!cn.beginTrans()) {
            ++r.fallidas;
            r.detalle << QStringLiteral("Familia ") + f.codigo + QStringLiteral(": ") +
                             explainedFirstError(cn.errors(), QString(), QString(), ErrorLayout::OneLine);
            continue;
        }
        if (!codigo.isEmpty()) {
            // The policy the family names, in either layout, is replaced under the code it is
            // stored with.
            const ado::BatchResult guardada =
                ejecutar(QStringLiteral("SELECT CODIGO FROM V_TA_POLITICAPRECIOS WHERE ") +
                             CondicionCodigo(QStringLiteral("codigo")) +
                             OrdenCodigoPreferido(QStringLiteral("codigo"), codigo, kAnchoPolitica),
                         ValoresCodigo(codigo, kAnchoPolitica), error);
            // When no such policy is stored, the code stays as the family names it; the delete
            // then finds nothing and the insert creates the missing row.
            if (guardada.rows && !guardada.rows->rows.empty())
                codigo = CodigoLeido(TextoCampo(guardada.rows->rows.front().front()));
            // After a failed lookup nothing is deleted; the error is handled below, once for both
            // branches.
            if (error.isEmpty())
                ejecutar(QStringLiteral("Delete V_TA_POLITICAPRECIOS where codigo = ?"), {ado::Value(codigo)},
                         error);
        } else {
            // The highest code by its number: as text, a code stored trimmed ("9") would pass one
            // right-aligned ("  10") and the next code would be one already taken.
            const ado::BatchResult codigos =
                ejecutar(QStringLiteral("SELECT CODIGO FROM V_TA_POLITICAPRECIOS"), {}, error);
            // Codes "9" and "  10" give 10, so the new one is 11, laid out at four characters; an
            // empty table starts at 1.
            long maximo = 0;
            if (codigos.rows)
                for (const auto& fila : codigos.rows->rows)
                    maximo = std::max(maximo,
                                      static_cast<long>(TextoAMoneda(TextoCampo(fila.front())).toDouble()));
            const long siguiente = maximo + 1;
            codigo = FmtCodigo(QString::number(siguiente), kAnchoPolitica);
        }
        if (!error.isEmpty()) {
            fallar(error);
            continue;
        }
        // The values follow the order of the marks in the insert: code, description, FCOSTO, then
        // the eight formulas, eleven in all. CLASE1 to CLASE8 are written as 0.
        std::vector<ado::Value> valores{ado::Value(codigo), ado::Value(QStringLiteral("Familia ") + f.codigo),
                                        ado::Value(QStringLiteral("<COSTO>"))};
        // The policy is written whole: a class left blank in the sheet gets "<CLASEn>" even if the
        // replaced policy had a margin for it.
        for (int clase = 1; clase <= 8; ++clase)
            valores.emplace_back(FormulaClase(clase, f.margenes[static_cast<std::size_t>(clase - 1)]));
        ejecutar(QStringLiteral(
                     "INSERT INTO V_TA_POLITICAPRECIOS  (CODIGO,DESCRIPCION,CLASE1,CLASE2,CLASE3,CLASE4,"
                     "CLASE5,CLASE6,CLASE7,CLASE8,  FCOSTO, FCLASE1,FCLASE2,FCLASE3,FCLASE4,FCLASE5,"
                     "FCLASE6,FCLASE7,FCLASE8) ") +
                     kCrLf + QStringLiteral(" VALUES (?,?,0,0,0,0,0,0,0,0, ?,?,?,?,?,?,?,?,?)"),
                 valores, error);
        // Runs even when the policy kept its code, since the family may have named it in another
        // layout than the stored one.
        if (error.isEmpty())
            ejecutar(QStringLiteral("UPDATE V_TA_FAMILIAS SET IDPOLITICA = ? WHERE IDFAMILIA = ?"),
                     {ado::Value(codigo), ado::Value(idFamilia)}, error);
        if (error.isEmpty()) {
            avisar(QStringLiteral("Asignando politica a productos de la familia ") + f.codigo);
            // The family's articles under its code as stored, or under the other layout that no
            // other family holds.
            std::vector<ado::Value> valores{ado::Value(codigo), ado::Value(gUsuarioSistema)};
            for (ado::Value& v : ValoresCodigoDe(idFamilia, ancho))
                valores.push_back(std::move(v));
            ejecutar(
                QStringLiteral("UPDATE v_ma_articulos SET POLITICAPRECIOS = ?, desdetrigger = 0, usuario = ? "
                               "WHERE ") +
                    CondicionCodigoDe(QStringLiteral("IDFAMILIA"), QStringLiteral("V_TA_FAMILIAS"),
                                      QStringLiteral("IDFAMILIA")),
                valores, error);
        }
        if (!error.isEmpty()) {
            fallar(error);
            continue;
        }
        // Cleared so that the reason given for a failed commit is the commit's own.
        cn.errors().clear();
        if (!cn.commitTrans()) {
            fallar(explainedFirstError(cn.errors(), QString(), QStringLiteral("no se pudo confirmar."),
                                       ErrorLayout::OneLine));
            continue;
        }
        // Counted only after the commit, so the total holds no family that was rolled back.
        ++r.escritas;
    }
    avisar(QStringLiteral("Proceso Finalizado"));
    return r;
}

QString MensajeFamilias(const ResultadoFamilias& r)
{
    QString m = QStringLiteral("Proceso Finalizado") + kCrLf + kCrLf +
                QStringLiteral("Politicas grabadas: ") + QString::number(r.escritas) + kCrLf +
                QStringLiteral("Filas sin margenes: ") + QString::number(r.sinMargen) + kCrLf +
                QStringLiteral("Filas sin familia: ") + QString::number(r.omitidas) + kCrLf +
                QStringLiteral("Filas rechazadas: ") + QString::number(r.rechazadas) + kCrLf +
                QStringLiteral("Familias que no se pudieron grabar: ") + QString::number(r.fallidas);
    // Rows without a family or without margins appear only in the counts; the detail lists the
    // rejected and failed ones.
    if (!r.detalle.isEmpty())
        m += kCrLf + kCrLf + r.detalle.join(kCrLf);
    return m;
}

namespace {

// The family's policy, which the family's other programs may name in the other layout of its code.
QString politicaDeLaFamilia()
{
    // The statement that uses this join must call the families `a` and the policies `b`.
    return CondicionUnionCodigo(QStringLiteral("b.Codigo"), QStringLiteral("V_TA_POLITICAPRECIOS"),
                                QStringLiteral("a.IdPolitica"), kAnchoPolitica);
}

} // namespace

// The inner select cuts each formula after its plus; without one CHARINDEX gives 0 and the cut
// starts at the first character, so "<CLASE3>" comes through whole and the outer CASE turns it
// into 0. ISNULL covers the families whose left join found no policy.
QString SentenciaExportarFamilias()
{
    QString s = QStringLiteral("        SELECT IDFAMILIA, DESCRIPCION,");
    for (int n = 1; n <= 8; ++n)
        s += QStringLiteral(" CASE WHEN CLASE%1 = '<CLASE%1>' THEN 0  ELSE CLASE%1 END AS CLASE%1").arg(n) +
             (n < 8 ? QStringLiteral(",") : QString());
    s += QStringLiteral(" FROM ( Select a.idfamilia,a.descripcion,");
    static const char* const extraccion[] = {
        " ISNULL( SUBSTRING(FCLASE1 , CHARINDEX ('+',FCLASE1)+1,10),0)  AS CLASE1  ,",
        " ISNULL( SUBSTRING(FCLASE2 , CHARINDEX ('+',FCLASE2)+1,10),0)  AS CLASE2  ,",
        " ISNULL( SUBSTRING(FCLASE3 , CHARINDEX ('+',FCLASE3)+1,10),0)  AS CLASE3  ,",
        " ISNULL( SUBSTRING(FCLASE4 , CHARINDEX ('+',FCLASE4)+1,10) ,0) AS CLASE4  ,",
        " ISNULL( SUBSTRING(FCLASE5 , CHARINDEX ('+',FCLASE5)+1,10) ,0) AS CLASE5  ,",
        " ISNULL( SUBSTRING(FCLASE6 , CHARINDEX ('+',FCLASE6)+1,10),0)  AS CLASE6  ,",
        " ISNULL( SUBSTRING(FCLASE7 , CHARINDEX ('+',FCLASE7)+1,10),0)  AS CLASE7  ,",
        " ISNULL( SUBSTRING(FCLASE8 , CHARINDEX ('+',FCLASE8)+1,10),0)  AS CLASE8 "};
    for (const char* e : extraccion)
        s += QString::fromLatin1(e);
    return s + QStringLiteral(" from V_TA_FAMILIAS a left outer join V_TA_PoliticaPrecios b on   ") +
           politicaDeLaFamilia() + QStringLiteral(" ) Z order by IdFamilia");
}

QString PrepararExportacionFamilias(QString& error)
{
    // A table left by an earlier export on this connection would make the CREATE fail. This also
    // clears up after a call that stopped halfway, since the failing returns below do not drop the
    // table.
    TerminarExportacionFamilias();
    QString sql =
        QStringLiteral("CREATE TABLE #MargenesFamilias (IDFAMILIA varchar(12) NOT NULL, DESCRIPCION "
                       "varchar(50) NULL");
    for (int n = 1; n <= 8; ++n)
        sql += QStringLiteral(", CLASE%1 float NULL").arg(n);
    ejecutar(sql + QLatin1Char(')'), {}, error);
    if (!error.isEmpty())
        return QString();
    const ado::BatchResult familias = ejecutar(
        QStringLiteral("SELECT a.IDFAMILIA, a.DESCRIPCION, b.CODIGO, b.FCLASE1, b.FCLASE2, b.FCLASE3, "
                       "b.FCLASE4, b.FCLASE5, b.FCLASE6, b.FCLASE7, b.FCLASE8 FROM V_TA_FAMILIAS a LEFT "
                       "OUTER JOIN V_TA_POLITICAPRECIOS b ON ") +
            politicaDeLaFamilia(),
        {}, error);
    if (!error.isEmpty() || !familias.rows)
        return QString();
    // The margins are read from the formulas here, not by the statement: a margin with decimals
    // (or a comma) is carried as the number it is.
    for (const auto& fila : familias.rows->rows) {
        // Columns 0 and 1 are the family's code and description, 2 the policy's code and 3 to 10
        // the formulas. A null policy code means the join found none, and the eight margins go in
        // as 0.
        std::vector<ado::Value> valores{fila.at(0), fila.at(1)};
        for (std::size_t c = 3; c < 11; ++c)
            valores.emplace_back(fila.at(2).isNull() ? 0.0 : MargenDeFormula(TextoCampo(fila.at(c))));
        // The insert names no columns, so the ten values must keep the order of the CREATE TABLE
        // above.
        ejecutar(QStringLiteral("INSERT INTO #MargenesFamilias VALUES (?,?,?,?,?,?,?,?,?,?)"), valores,
                 error);
        if (!error.isEmpty())
            return QString();
    }
    return QStringLiteral(
        "SELECT IDFAMILIA, DESCRIPCION, CLASE1, CLASE2, CLASE3, CLASE4, CLASE5, CLASE6, CLASE7, "
        "CLASE8 FROM #MargenesFamilias ORDER BY IDFAMILIA");
}

// Can be called at any time, as the drop is conditional. The connection's errors are put back
// afterwards so that cleaning up neither hides the error of a failed export nor adds one.
void TerminarExportacionFamilias()
{
    ado::Connection& cn = gDB().gCnn;
    const ado::ErrorList antes = cn.errors();
    cn.executeBatch(QStringLiteral("IF OBJECT_ID('tempdb..#MargenesFamilias') IS NOT NULL DROP TABLE "
                                   "#MargenesFamilias"));
    cn.errors().restore(antes);
}

} // namespace corvina::pricing
