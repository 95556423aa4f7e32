/*
 * Finds the stored form of an article code with one parameterised look-up that matches either
 * layout. CodigoGuardado runs the condition with the values built for it, and CodigoParaGrabar
 * falls back to formatting when that gives nothing. Condition and values come from separate
 * functions, so a change to the placeholders of one must be followed in the other.
 */
#include "masterdata/CodigoArticulo.h"

#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina {

QString CodigoAlineado(const QString& codigo)
{
    return CodigoAlineadoEn(codigo, kAnchoArticulo);
}

QString CondicionCodigoArticulo()
{
    return CondicionCodigo(QStringLiteral("IDARTICULO")) +
           OrdenCodigoPreferidoLigado(QStringLiteral("IDARTICULO"));
}

std::vector<ado::Value> ValoresCodigoArticulo(const QString& codigo)
{
    std::vector<ado::Value> valores = ValoresCodigo(codigo, kAnchoArticulo);
    // The placeholder of the order comes after the two of IN, so its value must be the last one.
    valores.emplace_back(CodigoPreferido(codigo, kAnchoArticulo));
    return valores;
}

std::vector<ado::Value> ValoresClaveArticulo(const QString& clave)
{
    std::vector<ado::Value> valores = ValoresCodigo(clave, kAnchoArticulo);
    valores.emplace_back(CodigoLeido(clave));
    return valores;
}

QString EnAmbasDisposiciones(const QString& codigo)
{
    // The condition without its column: callers put the column before it.
    return CondicionCodigoTexto(QString(), codigo, kAnchoArticulo).trimmed();
}

QString OrdenCodigoPreferido(const QString& columna, const QString& codigo)
{
    // The third argument selects the overload that takes a width, so this does not call itself.
    return OrdenCodigoPreferido(columna, codigo, kAnchoArticulo);
}

std::optional<QString> CodigoGuardado(const QString& codigo, QString* error)
{
    if (codigo.trimmed().isEmpty())
        return std::nullopt;
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    ado::Recordset rs;
    if (!rs.open(QStringLiteral("SELECT TOP 1 IDARTICULO FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") +
                     CondicionCodigoArticulo(),
                 db.gCnn, ValoresCodigoArticulo(codigo))) {
        // The reason is copied before the list is cleared; clearing it keeps this failure from
        // being counted against a later statement on the shared connection.
        if (error && db.gCnn.errors().count() > 0)
            *error = explainedError(db.gCnn.errors().first());
        db.gCnn.errors().clear();
        return std::nullopt;
    }
    if (rs.eof())
        return std::nullopt;
    return TextoCampo(rs.value(0));
}

QString CodigoParaGrabar(const QString& codigo)
{
    const std::optional<QString> guardado = CodigoGuardado(codigo);
    // A failed look-up also ends here; 123 then gets 22 blanks in front, while 12A stays as it is.
    if (!guardado)
        return FmtCodigo(codigo.trimmed(), kAnchoArticulo);
    return CodigoLeido(*guardado);
}

QString ArticuloNoEncontrado(const QString& codigo)
{
    return QStringLiteral("No se encontro el articulo ") + codigo.trimmed() +
           QStringLiteral(" en la base de datos: no se grabo ningun cambio.");
}

} // namespace corvina
