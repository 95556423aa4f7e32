#pragma once
// The start-up parameter string with which the family's programs start one another: items
// "key=value" separated by ";" ("@Server", "@DbName", "@Usuario", "@UsuarioLogeado",
// "@Password", "@Caja", "@ParametroAdicional"). Keys are whole words matched without regard to
// case; a value is everything after the item's first "=" (so "=" survives inside it), trimmed;
// the last item runs to the end of the text whether or not a ";" closes it. Items with other
// keys ("kora@", "@Menu") are ignored.
//
// Passwords never travel on a command line: a started program receives the application user's
// password in the environment variable kVariableClaveSistema instead of "@Password".

#include <QString>
#include <optional>

namespace corvina {

// The environment variable through which the launcher hands over the application password.
inline constexpr const char* kVariableClaveSistema = "CORVINA_CLAVE_SISTEMA";

struct ParametrosInicio {
    QString parametroAdicional;         // "@ParametroAdicional": the list to synchronize unattended
    QString servidor;                   // "@Server"
    QString baseDatos;                  // "@DbName"
    QString usuario;                    // "@Usuario"
    QString usuarioSistema;             // "@UsuarioLogeado" when not blank, else "@Usuario"
    std::optional<QString> password;    // "@Password" when present
    QString caja = QStringLiteral("1"); // "@Caja", "1" when absent
};

// The value of one key: std::nullopt when no item has that key (the first such item wins).
std::optional<QString> LeerValorParametro(const QString& cadena, const QString& clave);

// Reads every key of the string.
ParametrosInicio LeerParametrosInicio(const QString& cadena);

// The string the launcher writes for another program of the family: " ; @server=" + server +
// "; @dbname=" + database + "; @usuario=" + user + "; @Password=; @ParametroAdicional=" + text
// + "; kora@ ; @UsuarioLogeado = " + user + "; @Caja=" + cash box + ";". The password item stays
// empty: the password goes in the environment.
QString ArmarParametrosLanzador(const QString& servidor, const QString& baseDatos, const QString& usuario,
                                const QString& parametroAdicional, const QString& caja);

// The scheduler's string for an unattended run of a list.
QString ArmarParametrosProgramador(const QString& nombreLista);

// The host part of a server text: after the first "/" when there is one, then before the first
// ":"; a named instance ("host\inst") or a comma stays. An embedded SQLite file ("sqlite:...")
// is returned unchanged.
QString ObtieneIP(const QString& servidor);

// The shared INI file's connection fallback for this computer and user: section
// computer name + "|" + user + "BaseDeDatos" of "hx417pl.INI", keys "Servidor", "DbName",
// "Usuario" and "UserPassWord" (the last two in the stored form of EncriptarClave). Every "|"
// is removed from the values. There are no default credentials: a missing key stays empty.
ParametrosInicio ParametrosDesdeIni();

} // namespace corvina
