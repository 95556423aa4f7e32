/*
 * Checks an application user's password and stores a new one. User rows come from TA_USUARIOS,
 * while the hashes sit in the table kTablaClaves, matched by NOMBRE and SISTEMA. UsuarioValido
 * finds the user, then its hash, and fills the session globals only once the password verifies. A
 * mark of the connection's error list is taken before the statements run, and lanzarSiHuboError
 * then turns a newer entry into a NumberedError.
 */
#include "startup/UsuarioValido.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/SqlLiteral.h"
#include "startup/ClaveUsuario.h"

namespace corvina {

namespace {

// The parentheses keep the OR together when this is joined to the name with AND; without them a
// 'KORA' row of another user would match.
const QString kSistemas = QStringLiteral("(SISTEMA = 'hx417pl' OR SISTEMA = 'KORA')");

QString literal(const QString& texto)
{
    return SQLValue(ado::Value(texto), QStringLiteral("'"));
}

QString condicionUsuario(const QString& usuario)
{
    return QStringLiteral(" WHERE NOMBRE = ") + literal(usuario.trimmed()) + QStringLiteral(" AND ") +
           kSistemas;
}

// Raises the first entry the errors list got since `desde` (a failing statement replaces the
// list, so a mark, not a count, finds it).
void lanzarSiHuboError(ado::ErrorMark desde, const QString& rutina)
{
    ado::ErrorList& errores = gDB().gCnn.errors();
    if (errores.addedSince(desde)) {
        const ado::Error& e = errores.firstSince(desde);
        throw NumberedError(e.number, e.description, rutina);
    }
}

// The stored hash of one user of one system; empty when there is none.
QString claveGuardada(const QString& nombre, const QString& sistema)
{
    DB_Dll& db = gDB();
    // A missing table counts as no stored hash, not as a query error.
    if (!db.ExisteTablaDB(kTablaClaves))
        return QString();
    const ado::ErrorMark desde = db.gCnn.errors().mark();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT Clave FROM ") + kTablaClaves +
                          QStringLiteral(" WHERE NOMBRE = ") + literal(nombre) +
                          QStringLiteral(" AND SISTEMA = ") + literal(sistema),
                      rs);
    lanzarSiHuboError(desde, QStringLiteral("UsuarioValido"));
    QString clave;
    if (rs.isOpen() && !rs.eof())
        clave = TextoCampo(rs, QStringLiteral("Clave"));
    db.CierraRecordset(rs);
    return clave;
}

// The primary key allows one hash per user and system, so AsignarClaveUsuario has to delete before
// it inserts.
void crearTablaClaves()
{
    DB_Dll& db = gDB();
    if (db.ExisteTablaDB(kTablaClaves))
        return;
    const ado::ErrorMark desde = db.gCnn.errors().mark();
    db.EjecutaConsultaSQL(QStringLiteral("CREATE TABLE ") + kTablaClaves +
                          QStringLiteral(" (NOMBRE varchar(50) NOT NULL, SISTEMA varchar(20) NOT NULL, Clave "
                                         "varchar(200) NOT NULL, CONSTRAINT PK_") +
                          kTablaClaves + QStringLiteral(" PRIMARY KEY (NOMBRE, SISTEMA))"));
    lanzarSiHuboError(desde, QStringLiteral("AsignarClaveUsuario"));
}

} // namespace

// False covers both an unknown user and a password that does not verify; an error recorded by a
// query throws instead, so callers can tell the cases apart.
bool UsuarioValido(const QString& usuario, const QString& clave)
{
    DB_Dll& db = gDB();
    const ado::ErrorMark desde = db.gCnn.errors().mark();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM TA_USUARIOS") + condicionUsuario(usuario), rs);
    lanzarSiHuboError(desde, QStringLiteral("UsuarioValido"));
    QString nombre, sistema, administrador;
    const bool existe = rs.isOpen() && !rs.eof();
    if (existe) {
        nombre = TextoCampo(rs, QStringLiteral("NOMBRE"));
        sistema = TextoCampo(rs, QStringLiteral("SISTEMA"));
        administrador = TextoCampo(rs, QStringLiteral("Administrador"));
    }
    // The fields are already copied, so this recordset is closed before claveGuardada opens its
    // own on the same connection.
    db.CierraRecordset(rs);
    if (!existe || !VerificarClaveUsuario(clave, claveGuardada(nombre, sistema)))
        return false;
    gUsuarioSistema = usuario;
    gEsAdministrador = Val(administrador) != 0.0;
    db.gEsAdmin = gEsAdministrador;
    return true;
}

// Returns the number of hashes inserted: 0 for an empty password or blank user, before the
// database is touched, and also 0 when no user row matches. A user listed once under 'hx417pl' and
// once under 'KORA' gets the same hash for both, giving 2.
long AsignarClaveUsuario(const QString& usuario, const QString& clave)
{
    if (clave.isEmpty() || usuario.trimmed().isEmpty())
        return 0;
    crearTablaClaves();
    DB_Dll& db = gDB();
    const ado::ErrorMark desde = db.gCnn.errors().mark();
    // Ends inside the WHERE clause, so the DELETE can add further AND conditions and the INSERT
    // can use it as it is.
    const QString delUsuario = QStringLiteral(" FROM TA_USUARIOS") + condicionUsuario(usuario);
    db.EjecutaConsultaSQL(
        QStringLiteral("DELETE FROM ") + kTablaClaves + QStringLiteral(" WHERE EXISTS (SELECT 1") +
        delUsuario + QStringLiteral(" AND ") + QStringLiteral("TA_USUARIOS.NOMBRE = ") + kTablaClaves +
        QStringLiteral(".NOMBRE AND TA_USUARIOS.SISTEMA = ") + kTablaClaves + QStringLiteral(".SISTEMA)"));
    lanzarSiHuboError(desde, QStringLiteral("AsignarClaveUsuario"));
    long filas = 0;
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO ") + kTablaClaves +
                              QStringLiteral(" (NOMBRE, SISTEMA, Clave) SELECT NOMBRE, SISTEMA, ") +
                              literal(HashClaveUsuario(clave)) + delUsuario,
                          &filas);
    lanzarSiHuboError(desde, QStringLiteral("AsignarClaveUsuario"));
    return filas;
}

} // namespace corvina
