#include "startup/UsuarioValido.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/SqlLiteral.h"
#include "startup/ClaveUsuario.h"

namespace corvina {

namespace {

QString condicionUsuario(const QString& usuario)
{
    return QStringLiteral(" WHERE NOMBRE = ") + SQLValue(ado::Value(usuario.trimmed()), QStringLiteral("'")) +
           QStringLiteral(" AND (SISTEMA = 'hx417pl' OR SISTEMA = 'KORA')");
}

void lanzarSiHuboError(std::size_t desde, const QString& rutina)
{
    ado::ErrorList& errores = gDB().gCnn.errors();
    if (static_cast<std::size_t>(errores.count()) > desde) {
        const ado::Error& e = errores.item(static_cast<int>(desde));
        throw NumberedError(e.number, e.description, rutina);
    }
}

} // namespace

bool UsuarioValido(const QString& usuario, const QString& clave)
{
    DB_Dll& db = gDB();
    const auto desde = static_cast<std::size_t>(db.gCnn.errors().count());
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM TA_USUARIOS") + condicionUsuario(usuario), rs);
    lanzarSiHuboError(desde, QStringLiteral("UsuarioValido"));
    bool valido = false;
    if (rs.isOpen() && !rs.eof()) {
        valido = VerificarClaveUsuario(clave, TextoCampo(rs, QStringLiteral("Password")));
        if (valido) {
            gUsuarioSistema = usuario;
            gEsAdministrador = Val(TextoCampo(rs, QStringLiteral("Administrador"))) != 0.0;
            db.gEsAdmin = gEsAdministrador;
        }
    }
    db.CierraRecordset(rs);
    return valido;
}

long AsignarClaveUsuario(const QString& usuario, const QString& clave)
{
    if (clave.isEmpty() || usuario.trimmed().isEmpty())
        return 0;
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    long filas = 0;
    db.EjecutaConsultaSQL(QStringLiteral("UPDATE TA_USUARIOS SET Password = ") +
                              SQLValue(ado::Value(HashClaveUsuario(clave)), QStringLiteral("'")) +
                              condicionUsuario(usuario),
                          &filas);
    lanzarSiHuboError(0, QStringLiteral("AsignarClaveUsuario"));
    return filas;
}

} // namespace corvina
