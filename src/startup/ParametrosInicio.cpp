/*
 * Reads and writes the text a program is started with, and can supply the same data from the INI
 * file. LeerParametrosInicio pulls each key through LeerValorParametro, which splits the whole
 * text again per call, and the two Armar functions build text that this reader takes back.
 * ParametrosDesdeIni fills the same struct from stored values.
 */
#include "startup/ParametrosInicio.h"

#include "data/DB_Dll.h"
#include "platform/koranet/KoraIni.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

} // namespace

// An item without "=" is passed over, blank ones included. For the key "@Server", " ; @server=a=b
// ; x" gives "a=b", while "@Server=" gives an empty string, which is not std::nullopt.
std::optional<QString> LeerValorParametro(const QString& cadena, const QString& clave)
{
    const QString buscada = clave.trimmed();
    for (const QString& item : cadena.split(QLatin1Char(';'))) {
        const qsizetype igual = item.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        if (item.left(igual).trimmed().compare(buscada, CI) == 0)
            return item.mid(igual + 1).trimmed();
    }
    return std::nullopt;
}

ParametrosInicio LeerParametrosInicio(const QString& cadena)
{
    ParametrosInicio p;
    const auto valor = [&](const char* clave) {
        return LeerValorParametro(cadena, QLatin1String(clave)).value_or(QString());
    };
    p.parametroAdicional = valor("@ParametroAdicional");
    p.servidor = valor("@Server");
    p.baseDatos = valor("@DbName");
    p.usuario = valor("@Usuario");
    const QString logeado = valor("@UsuarioLogeado");
    p.usuarioSistema = logeado.isEmpty() ? p.usuario : logeado;
    // Absent and empty stay apart here: "@Password=" gives a present, empty password, and "@Caja="
    // replaces the default "1" with an empty text. For the keys read through `valor` both cases
    // end as an empty string.
    p.password = LeerValorParametro(cadena, QStringLiteral("@Password"));
    if (const auto caja = LeerValorParametro(cadena, QStringLiteral("@Caja")))
        p.caja = *caja;
    return p;
}

QString ArmarParametrosLanzador(const QString& servidor, const QString& baseDatos, const QString& usuario,
                                const QString& parametroAdicional, const QString& caja)
{
    return QStringLiteral(" ; @server=") + servidor + QStringLiteral("; @dbname=") + baseDatos +
           QStringLiteral("; @usuario=") + usuario + QStringLiteral("; @Password=; @ParametroAdicional=") +
           parametroAdicional + QStringLiteral("; kora@ ; @UsuarioLogeado = ") + usuario +
           QStringLiteral("; @Caja=") + caja + QStringLiteral(";");
}

QString ArmarParametrosProgramador(const QString& nombreLista)
{
    return QStringLiteral("@ParametroAdicional=") + nombreLista + QStringLiteral(";");
}

QString ObtieneIP(const QString& servidor)
{
    // Tested first because a file path may hold "/" and ":", which the cuts below would take for
    // separators. Otherwise "X/HOST\INST:1433" loses "X/", then ":1433", leaving "HOST\INST".
    if (EsServidorSqlite(servidor))
        return servidor.trimmed();
    QString parte = servidor;
    const qsizetype barra = parte.indexOf(QLatin1Char('/'));
    if (barra >= 0)
        parte = parte.mid(barra + 1);
    const qsizetype dosPuntos = parte.indexOf(QLatin1Char(':'));
    if (dosPuntos >= 0)
        parte = parte.left(dosPuntos);
    return parte;
}

ParametrosInicio ParametrosDesdeIni()
{
    const QString archivo = QStringLiteral("HX417pl.INI");
    // For computer "pc1" and user "ana" the section is "PC1|ANABaseDeDatos".
    const QString seccion = NombrePC().toUpper() + QStringLiteral("|") + UsuarioWindows().toUpper() +
                            QStringLiteral("BaseDeDatos");
    const auto leer = [&](const char* clave) {
        return QuitarCaracteres(LeerIni(archivo, seccion, QLatin1String(clave)), QStringLiteral("|"))
            .trimmed();
    };
    ParametrosInicio p;
    p.servidor = leer("Servidor");
    p.baseDatos = leer("DbName");
    p.usuario = QuitarCaracteres(DesencriptarClave(leer("Usuario")), QStringLiteral("|")).trimmed();
    p.usuarioSistema = p.usuario;
    const QString clave = leer("UserPassWord");
    // A missing or empty key leaves the optional unset; a decoded password keeps its outer blanks,
    // unlike the user.
    if (!clave.isEmpty())
        p.password = QuitarCaracteres(DesencriptarClave(clave), QStringLiteral("|"));
    return p;
}

} // namespace corvina
