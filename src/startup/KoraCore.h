#pragma once
// Sign-on to the family's web module: the program asks the module's ticket service for a
// one-time ticket with its own credentials and opens the module's consume address in the
// browser. The ticket service is reached only over HTTPS, only at the base address configured
// in "corvina.ini" ([KoraCore] DireccionBase), with the certificate checked; a link that points
// anywhere else is refused with a message and nothing is sent.

#include <QString>

namespace corvina {

// True when the command is a web-module link (whatever then happens), False when it is not.
bool AbrirKoraCore(const QString& comando, bool mostrarMensajes);
// Asks the operator for the central id and stores it as the setting KORACORE_IDBASE.
bool PedirIdBaseCentral(QString& id);
bool EsServidorCentral(const QString& baseUrl);
bool LanzarKoraCore(QString baseUrl, QString modulo, const QString& servidor, const QString& baseDatos,
                    const QString& usuarioSql, const QString& passwordSql, const QString& usuarioSistema,
                    const QString& passwordSistema, const QString& nombreSesion, const QString& idBaseCentral,
                    bool& faltaIdBase, QString& mensaje);
QString SolicitarTicket(const QString& baseUrl, const QString& modulo, const QString& servidor,
                        const QString& baseDatos, const QString& usuarioSql, const QString& passwordSql,
                        const QString& usuarioSistema, const QString& passwordSistema,
                        const QString& nombreSesion, const QString& idBaseCentral, bool& faltaIdBase,
                        QString& mensaje);
QString MensajeErrorTicket(int status, const QString& urlLlamada, const QString& baseUrl,
                           const QString& modulo, const QString& servidor, const QString& baseDatos,
                           const QString& usuarioSistema, const QString& respuesta);
// Opens the address in the browser; above 32 means started.
long AbrirEdgeApp(const QString& url);
QString CodificarUrl(const QString& texto);
QString UrlDeComando(const QString& comando);
QString BaseDeUrl(const QString& url);
QString ModuloDeUrl(const QString& url);

// The configured base address of the web module ("" when none).
QString DireccionKoraCoreConfigurada();

} // namespace corvina
