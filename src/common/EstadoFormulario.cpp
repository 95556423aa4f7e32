/*
 * Builds the SQL that replaces a window's saved rows and runs it as one unit on gDB().
 * GrabarFilasConfigFormulario shortens the key and user, gets the ordered list from
 * SentenciasConfigFormulario and executes it inside a transaction. The DELETE comes first, so the
 * INSERTs never meet the rows they replace.
 */
#include "common/EstadoFormulario.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"

namespace corvina {

namespace {

// Window key, user, filter and row values enter the SQL through here; a bare apostrophe in one
// would end its literal.
QString Literal(const QString& texto)
{
    return SQLValue(ado::Value(texto), QStringLiteral("'"));
}

} // namespace

QStringList SentenciasConfigFormulario(const QString& claveVentana, const QString& usuario,
                                       const QString& filtro, const std::vector<FilaConfigForm>& filas)
{
    QStringList sentencias;
    QString borrar = QStringLiteral("DELETE TA_CONFIG_FORM WHERE FORMULARIO = ") + Literal(claveVentana) +
                     QStringLiteral(" AND USUARIO= ") + Literal(usuario);
    // Without a filter the DELETE takes the window's rows for that user, whatever their NOMBRE.
    if (!filtro.isEmpty())
        borrar += QStringLiteral(" and Nombre = ") + Literal(filtro);
    sentencias << borrar;

    const QString cabecera =
        QStringLiteral("INSERT INTO TA_CONFIG_FORM "
                       "(FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,PROPIEDAD,DATAFIELD,VALOR) VALUES ");
    QStringList grupos;
    const auto volcar = [&] {
        if (!grupos.isEmpty())
            sentencias << cabecera + grupos.join(QLatin1Char(','));
        grupos.clear();
    };
    for (const FilaConfigForm& f : filas) {
        grupos << QLatin1Char('(') +
                      QStringList{Literal(f.FORMULARIO), Literal(f.USUARIO),   Literal(f.TIPOOBJETO),
                                  Literal(f.NOMBRE),     Literal(f.PROPIEDAD), Literal(f.DATAFIELD),
                                  Literal(f.VALOR)}
                          .join(QLatin1Char(',')) +
                      QLatin1Char(')');
        // With 1200 rows this flushes at 500 and at 1000, and the call after the loop writes the
        // last 200. With exactly 500 that last call finds no groups and adds nothing; with no rows
        // only the DELETE remains.
        if (grupos.size() == kFilasPorInsert)
            volcar();
    }
    volcar();
    return sentencias;
}

QString UsuarioConfigFormulario(const QString& sufijo)
{
    return sufijo.contains(QLatin1Char('@')) ? QString() : gUsuarioSistema;
}

bool GrabarFilasConfigFormulario(const QString& nombreVentana, const QString& sufijo, const QString& usuario,
                                 const QString& filtro, const std::vector<FilaConfigForm>& filas)
{
    // Only the DELETE uses the values cut here. Each row brings its own FORMULARIO and USUARIO,
    // which must hold the same cut texts or the next save will not find it.
    const QStringList sentencias =
        SentenciasConfigFormulario(CortarTexto(nombreVentana + sufijo, kLargoFormulario),
                                   CortarTexto(usuario, kLargoColumna), filtro, filas);

    DB_Dll& db = gDB();
    // The loop takes any entry in this list as a failure of its own statement, so older errors
    // must go first.
    db.gCnn.errors().clear();
    if (!db.AsegurarConexion() || !db.gCnn.beginTrans())
        return false;
    // The old rows go only together with the new ones: a refused INSERT keeps the old state.
    for (const QString& sentencia : sentencias) {
        db.EjecutaConsultaSQL(sentencia);
        if (!db.gCnn.errors().empty()) {
            db.gCnn.rollbackTrans();
            return false;
        }
    }
    return db.gCnn.commitTrans();
}

} // namespace corvina
