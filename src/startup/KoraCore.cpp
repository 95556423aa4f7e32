/*
 * Turns a browser command that carries an "--app=" address into a signed-on page. AbrirKoraCore
 * cuts the address into base and module, LanzarKoraCore checks the data and gets a ticket through
 * SolicitarTicket, and the ticket goes into the address handed to the desktop's browser. The lower
 * steps show nothing themselves: an empty string means failure and the text for the operator comes
 * back in `mensaje`. HTTP status 428 is handled apart: it sets faltaIdBase, which lets
 * AbrirKoraCore ask for the central id and try again. That id lives in TA_CONFIGURACION under
 * KORACORE_IDBASE, where PedirIdBaseCentral writes it.
 */
#include "startup/KoraCore.h"

#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/DecimalText.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/koranet/Regional.h"
#include "platform/system/AppInfo.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Dialogs.h"
#include "platform/system/HttpClient.h"
#include "startup/ConfiguracionLocal.h"

#include <QFileInfo>
#include <QUrl>
#include <cmath>
#include <limits>
#include <optional>

namespace corvina {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString kCRLF = QStringLiteral("\r\n");
const QString kTitulo = QStringLiteral("KoraCore");

// The fallback is a phrase and not a number because the callers append the result to "escribinos
// al ", and the sentence must still read well when no telephone is configured.
QString telefonoSoporte()
{
    return LeerConfiguracionLocal(QStringLiteral("KoraCore"), QStringLiteral("Telefono"),
                                  QStringLiteral("el telefono de soporte"));
}

// Picks the advice shown under an HTTP error. Exact codes have their own case and the 5xx range is
// tested in the default branch: 503 gets the server-side hint, 302 the general one.
QString pista(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("La solicitud llego a KoraCore, pero algun dato enviado no es valido. Revisar "
                              "nombres de campos y modulo.");
    case 401:
    case 403:
        return QStringLiteral(
            "KoraCore rechazo las credenciales o permisos. Revisar usuario/clave del sistema y "
            "credenciales SQL.");
    case 404:
        return QStringLiteral(
            "No existe el endpoint en esa URL. Revisar serverBaseUrl, puerto y que KoraCore "
            "tenga publicado POST /api/vb6/auth-ticket.");
    case 405:
        return QStringLiteral(
            "El endpoint existe, pero no acepta POST. Revisar la ruta /api/vb6/auth-ticket en "
            "KoraCore.");
    case 428:
        return QStringLiteral("Falta configurar Cfg(\"KORACORE_IDBASE\") en este equipo (Id de la base en "
                              "KORA_CENTRAL).");
    default:
        if (status >= 500 && status <= 599)
            return QStringLiteral(
                "KoraCore recibio la solicitud pero fallo del lado servidor. Revisar logs de "
                "KoraCore.");
        return QStringLiteral("Revisar respuesta HTTP y logs de KoraCore.");
    }
}

// Cuts the blank character only, where QString::trimmed would also take tabs and line ends: "  AB
// \t" becomes "AB \t". The second loop stops at `a`, so a text of blanks gives "".
QString recortarBlancos(const QString& texto)
{
    qsizetype a = 0, b = texto.size();
    while (a < b && texto[a] == QLatin1Char(' '))
        ++a;
    while (b > a && texto[b - 1] == QLatin1Char(' '))
        --b;
    return texto.mid(a, b - a);
}

// The base address is the configured one, over https.
bool direccionPermitida(const QString& baseUrl)
{
    const QUrl pedida(baseUrl);
    const QUrl configurada(DireccionKoraCoreConfigurada());
    return pedida.isValid() && configurada.isValid() &&
           pedida.scheme().compare(QLatin1String("https"), CI) == 0 &&
           configurada.scheme().compare(QLatin1String("https"), CI) == 0 &&
           pedida.host().compare(configurada.host(), CI) == 0 && pedida.port(443) == configurada.port(443);
}

} // namespace

QString DireccionKoraCoreConfigurada()
{
    QString base =
        LeerConfiguracionLocal(QStringLiteral("KoraCore"), QStringLiteral("DireccionBase")).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Encodes the UTF-8 bytes of the text, so the result is plain ASCII and fromLatin1 loses nothing.
// "a&b ñ" becomes "a%26b%20%C3%B1"; without this an "&" or "=" inside a value would split the form
// body or the query.
QString CodificarUrl(const QString& texto)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(texto));
}

// Returns the value of the "--app=" switch, or "" when the command has none. The 6 added below is
// the length of the switch, and its case does not matter.
QString UrlDeComando(const QString& comando)
{
    const qsizetype p = comando.indexOf(QLatin1String("--app="), 0, CI);
    if (p < 0)
        return QString();
    const QString resto = comando.mid(p + 6).trimmed();
    if (resto.startsWith(QLatin1Char('"')) || resto.startsWith(QLatin1Char('\''))) {
        const QChar comilla = resto[0];
        const qsizetype cierre = resto.indexOf(comilla, 1);
        // The closing quote must be of the same kind as the opening one. With quotes at 0 and 5
        // the address is the 4 characters at 1 to 4, hence cierre - 1; with no closing quote the
        // whole rest is taken.
        return (cierre < 0 ? resto.mid(1) : resto.mid(1, cierre - 1)).trimmed();
    }
    // An unquoted address ends at the first blank, so switches that follow it are not taken as
    // part of it.
    const qsizetype blanco = resto.indexOf(QLatin1Char(' '));
    return (blanco < 0 ? resto : resto.left(blanco)).trimmed();
}

QString BaseDeUrl(const QString& url)
{
    const qsizetype esquema = url.indexOf(QLatin1String("://"), 0, CI);
    if (esquema < 0)
        return QString();
    const qsizetype barra = url.indexOf(QLatin1Char('/'), esquema + 3);
    return barra < 0 ? url : url.left(barra);
}

QString ModuloDeUrl(const QString& url)
{
    const QString base = BaseDeUrl(url);
    if (base.isEmpty())
        return QString();
    QString resto = url.mid(base.size());
    if (resto.startsWith(QLatin1Char('/')))
        resto = resto.mid(1);
    const qsizetype pregunta = resto.indexOf(QLatin1Char('?'));
    if (pregunta >= 0)
        resto = resto.left(pregunta);
    const qsizetype numeral = resto.indexOf(QLatin1Char('#'));
    if (numeral >= 0)
        resto = resto.left(numeral);
    return resto.trimmed();
}

bool EsServidorCentral(const QString& baseUrl)
{
    const QString central =
        LeerConfiguracionLocal(QStringLiteral("KoraCore"), QStringLiteral("ServidorCentral")).trimmed();
    // The emptiness test is needed because every string contains the empty one: without it, a
    // missing ServidorCentral would make each address count as the central server.
    return !central.isEmpty() && baseUrl.contains(central, CI);
}

// Builds the text for an answer with an error status. Neither the passwords nor the SQL login are
// parameters here, so the lines built from the call data do not show them. The answer of the
// service is added only when it holds more than white space.
QString MensajeErrorTicket(int status, const QString& urlLlamada, const QString& baseUrl,
                           const QString& modulo, const QString& servidor, const QString& baseDatos,
                           const QString& usuarioSistema, const QString& respuesta)
{
    QString m = QStringLiteral("No se pudo obtener el ticket de KoraCore.") + kCRLF + kCRLF +
                QStringLiteral("HTTP: ") + QString::number(status) + kCRLF + QStringLiteral("URL llamada: ") +
                urlLlamada + kCRLF + QStringLiteral("URL base: ") + baseUrl + kCRLF +
                QStringLiteral("Modulo: ") + modulo + kCRLF + QStringLiteral("Servidor/Base SQL: ") +
                servidor + QStringLiteral(" / ") + baseDatos + kCRLF + QStringLiteral("Usuario sistema: ") +
                usuarioSistema + kCRLF + kCRLF + QStringLiteral("Pista: ") + pista(status);
    if (!respuesta.trimmed().isEmpty())
        m += kCRLF + kCRLF + QStringLiteral("Respuesta KoraCore:") + kCRLF + respuesta;
    return m;
}

// Posts the credentials as a form and returns the ticket, or "" on failure. A refused address, a
// failed transmission and a status outside 200 to 299 each fill `mensaje`; a 2xx answer with an
// empty body does not, and LanzarKoraCore supplies that text. `faltaIdBase` is written only after
// an error status, so the caller must set it to false beforehand.
QString SolicitarTicket(const QString& baseUrl, const QString& modulo, const QString& servidor,
                        const QString& baseDatos, const QString& usuarioSql, const QString& passwordSql,
                        const QString& usuarioSistema, const QString& passwordSistema,
                        const QString& nombreSesion, const QString& idBaseCentral, bool& faltaIdBase,
                        QString& mensaje)
{
    const QString url = baseUrl + QStringLiteral("/api/vb6/auth-ticket");
    // Text for the failures that have no HTTP status to explain; those with one go through
    // MensajeErrorTicket.
    const auto detalle = [&](const QString& porque) {
        return QStringLiteral("No se pudo solicitar el ticket a KoraCore.") + kCRLF +
               QStringLiteral("URL: ") + url + kCRLF + QStringLiteral("Modulo: ") + modulo + kCRLF +
               QStringLiteral("Base: ") + servidor + QStringLiteral(" / ") + baseDatos + kCRLF +
               QStringLiteral("Detalle: ") + porque;
    };
    // This test stands before the body is built and the request is made, so nothing is sent to a
    // refused address.
    if (!direccionPermitida(baseUrl)) {
        mensaje =
            detalle(QStringLiteral("La direccion no es la direccion https de KoraCore configurada en "
                                   "corvina.ini ([KoraCore] DireccionBase): no se envian credenciales."));
        return QString();
    }
    QString cuerpo = QStringLiteral("servidor=") + CodificarUrl(servidor) + QStringLiteral("&baseDatos=") +
                     CodificarUrl(baseDatos) + QStringLiteral("&usuarioSql=") + CodificarUrl(usuarioSql) +
                     QStringLiteral("&passwordSql=") + CodificarUrl(passwordSql) +
                     QStringLiteral("&usuarioSistema=") + CodificarUrl(usuarioSistema) +
                     QStringLiteral("&passwordSistema=") + CodificarUrl(passwordSistema) +
                     QStringLiteral("&modulo=") + CodificarUrl(modulo);
    // The session name and the central id are optional: a blank one is left out of the form
    // instead of being sent as an empty field.
    if (!nombreSesion.trimmed().isEmpty())
        cuerpo += QStringLiteral("&nombreSesion=") + CodificarUrl(nombreSesion);
    if (!idBaseCentral.trimmed().isEmpty())
        cuerpo += QStringLiteral("&idBaseCentral=") + CodificarUrl(idBaseCentral);

    HttpRequest pedido;
    pedido.method = "POST";
    pedido.url = QUrl(url);
    pedido.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"},
                      {"Accept", "text/plain"}};
    // The field names are ASCII and the values are already percent-encoded, so toLatin1 drops no
    // character. The utf-8 named in the header describes the bytes behind the percent codes.
    pedido.body = cuerpo.toLatin1();
    pedido.connectTimeoutMs = 5000;
    pedido.sendTimeoutMs = 10000;
    pedido.receiveTimeoutMs = 30000;
    const HttpResponse r = httpSend(pedido);
    if (!r.ok) {
        mensaje = detalle(r.error);
        return QString();
    }
    const QString texto = QString::fromUtf8(r.body);
    if (r.status >= 200 && r.status <= 299)
        return recortarBlancos(texto);
    // Only 428 tells the caller that the central id is missing and that a new attempt with an id
    // makes sense.
    faltaIdBase = r.status == 428;
    // The answer may be a whole error page, so no more than its first 500 characters reach the
    // message box.
    mensaje = MensajeErrorTicket(r.status, url, baseUrl, modulo, servidor, baseDatos, usuarioSistema,
                                 recortarBlancos(texto).left(500));
    return QString();
}

// Turns success or failure into numbers on either side of 32, the limit LanzarKoraCore tests, as
// with the result of the Windows ShellExecute call.
long AbrirEdgeApp(const QString& url)
{
    return desktopOpener().open(url) ? 33 : 2;
}

// Returns true only when the browser was started; otherwise `mensaje` holds the reason. Base and
// module come by value because they are trimmed here, while the other values are sent exactly as
// given.
bool LanzarKoraCore(QString baseUrl, QString modulo, const QString& servidor, const QString& baseDatos,
                    const QString& usuarioSql, const QString& passwordSql, const QString& usuarioSistema,
                    const QString& passwordSistema, const QString& nombreSesion, const QString& idBaseCentral,
                    bool& faltaIdBase, QString& mensaje)
{
    // Both outputs are reset first because SolicitarTicket leaves them untouched on some paths,
    // and the result of an earlier attempt would remain.
    mensaje.clear();
    faltaIdBase = false;
    baseUrl = baseUrl.trimmed();
    modulo = modulo.trimmed();
    // The paths appended later begin with a slash, so one at the end of the base would be doubled.
    if (baseUrl.endsWith(QLatin1Char('/')))
        baseUrl.chop(1);
    // The order of this table decides which missing value is reported when several are blank. It
    // points at the trimmed local copies of base and module; the session name and the central id
    // are not listed because they may be empty.
    const std::pair<const QString*, const char*> requeridos[] = {
        {&baseUrl, "Falta serverBaseUrl."},
        {&modulo, "Falta modulo."},
        {&servidor, "Falta servidor SQL."},
        {&baseDatos, "Falta base de datos."},
        {&usuarioSql, "Falta usuario SQL."},
        {&passwordSql, "Falta clave SQL."},
        {&usuarioSistema, "Falta usuario del sistema."},
        {&passwordSistema, "Falta clave del sistema."},
    };
    for (const auto& [valor, texto] : requeridos) {
        if (valor->trimmed().isEmpty()) {
            mensaje = QString::fromUtf8(texto);
            return false;
        }
    }
    const QString ticket =
        SolicitarTicket(baseUrl, modulo, servidor, baseDatos, usuarioSql, passwordSql, usuarioSistema,
                        passwordSistema, nombreSesion, idBaseCentral, faltaIdBase, mensaje);
    if (ticket.isEmpty()) {
        // Reached with an empty message when the service answered with success but sent no ticket
        // text.
        if (mensaje.isEmpty())
            mensaje = QStringLiteral("KoraCore no devolvio ticket.");
        return false;
    }
    const QString url = baseUrl + QStringLiteral("/vb6/consume?t=") + CodificarUrl(ticket);
    const long codigo = AbrirEdgeApp(url);
    if (codigo > 32)
        return true;
    // The address carries the one-time ticket: it is not repeated in the message.
    mensaje = QStringLiteral("No se pudo abrir KoraCore en el navegador.") + kCRLF + QStringLiteral("URL: ") +
              baseUrl + QStringLiteral("/vb6/consume") + kCRLF + QStringLiteral("Codigo: ") +
              QString::number(codigo);
    return false;
}

// Asks for the id, checks it and stores it. `id` is assigned only at the end, after storing, so on
// false the caller's value is unchanged and the operator has already seen the reason.
bool PedirIdBaseCentral(QString& id)
{
    const QString tel = telefonoSoporte();
    const std::optional<QString> respuesta = dialogs().input(
        QStringLiteral("Este equipo todavia no tiene configurado el Id de base de KoraCore SaaS.") + kCRLF +
            kCRLF +
            QStringLiteral("Es el numero que identifica esta base en KORA_CENTRAL (Admin > Bases dentro de "
                           "KoraCore).") +
            kCRLF + kCRLF +
            QStringLiteral("Si no lo sabes, consultale al administrador del sistema o escribinos al ") + tel +
            QStringLiteral("."),
        QStringLiteral("KoraCore - Falta un dato de configuracion"), QString());
    // A cancelled dialog has no value and is treated like a blank entry.
    const QString texto = respuesta.value_or(QString()).trimmed();
    if (texto.isEmpty()) {
        dialogs().message(QStringLiteral("No se configuro el Id de base.") + kCRLF +
                              QStringLiteral("Consultale al administrador del sistema o escribinos al ") +
                              tel + QStringLiteral(" para poder abrir este modulo."),
                          MsgStyle::Information, kTitulo);
        return false;
    }
    // Read with the regional settings, else with a point; group separators only between groups
    // of three ("1.2.3" is no number).
    std::optional<ado::decimal::Decimal> leido;
    if (const std::optional<QString> regional = Regional::parseNumber(texto))
        leido = ado::decimal::parseInvariant(*regional);
    // The second reading is tried only when the regional one gave no number, so a text valid in
    // both ways keeps its regional meaning.
    if (!leido)
        leido = ado::decimal::parseInvariant(texto);
    if (!leido) {
        dialogs().message(QStringLiteral("El Id de base tiene que ser un numero.") + kCRLF +
                              QStringLiteral("Consultale al administrador del sistema o escribinos al ") +
                              tel + QStringLiteral("."),
                          MsgStyle::Exclamation, kTitulo);
        return false;
    }
    // With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // An entry of 0.4 gives 0 and is refused below as not positive.
    const double redondeado = std::nearbyint(ado::decimal::toDouble(*leido));
    // The range is tested while the value is still a double, because converting a double that does
    // not fit into int32 is undefined behaviour.
    if (redondeado > std::numeric_limits<std::int32_t>::max() ||
        redondeado < std::numeric_limits<std::int32_t>::min()) {
        dialogs().message(QStringLiteral("No se pudo guardar el Id de base.") + kCRLF +
                              QStringLiteral("Desbordamiento"),
                          MsgStyle::Critical, kTitulo);
        return false;
    }
    const auto n = static_cast<std::int32_t>(redondeado);
    if (n <= 0) {
        dialogs().message(QStringLiteral("El Id de base no es valido."), MsgStyle::Exclamation, kTitulo);
        return false;
    }
    const QString valor = QString::number(n);
    // Insert if absent, then update in any case: after both statements the row holds the new value
    // whether it existed or not. `valor` consists of digits only, as n is a positive integer, so
    // it can stand between the quotes unescaped.
    gDB().EjecutaConsultaSQL(
        QStringLiteral("IF NOT EXISTS(SELECT 1 FROM TA_CONFIGURACION WHERE CLAVE = "
                       "'KORACORE_IDBASE') ") +
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', "
                       "'KORACORE_IDBASE', '") +
        valor + QStringLiteral("')"));
    gDB().EjecutaConsultaSQL(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '") + valor +
                             QStringLiteral("' WHERE CLAVE = 'KORACORE_IDBASE'"));
    id = valor;
    return true;
}

// False leaves the command to the caller, and MenuExes then opens it as an ordinary address. True
// is therefore returned after a failure or a cancelled question too; otherwise the page would be
// opened a second time without the sign-on.
bool AbrirKoraCore(const QString& comando, bool mostrarMensajes)
{
    const QString url = UrlDeComando(comando);
    if (url.isEmpty() || !url.contains(QLatin1String("directo=1"), CI))
        return false;
    const QString base = BaseDeUrl(url);
    const QString modulo = ModuloDeUrl(url);
    if (base.isEmpty() || modulo.isEmpty())
        return false;
    try {
        // The session name has the form "program|user|computer", the program without its last
        // extension.
        const QString sesion = QFileInfo(AppInfo::exeName()).completeBaseName() + QStringLiteral("|") +
                               gUsuarioSistema + QStringLiteral("|") + NombrePC();
        QString id;
        bool preguntado = false;
        DB_Dll& db = gDB();
        // Runs at most twice: the only `continue` needs preguntado to be false and sets it first.
        for (;;) {
            // In the second round the id just typed is still in the variable, so the setting is
            // not read again.
            if (id.isEmpty())
                id = Cfg(QStringLiteral("KORACORE_IDBASE"), nullptr, QStringLiteral("DATOS")).trimmed();
            // For the central server the id is asked for before the first request; for other
            // addresses only when the service answers 428.
            if (id.isEmpty() && EsServidorCentral(base)) {
                if (!PedirIdBaseCentral(id))
                    return true;
            }
            bool faltaIdBase = false;
            QString mensaje;
            if (LanzarKoraCore(base, modulo, db.gServidor, db.gDBName, db.gUsuario, db.gUserPassWord,
                               gUsuarioSistema, gPasswordSistema, sesion, id, faltaIdBase, mensaje))
                return true;
            // A second 428 does not ask again but falls through to the error message.
            if (faltaIdBase && !preguntado) {
                preguntado = true;
                if (PedirIdBaseCentral(id))
                    continue;
                return true;
            }
            // The flag governs this message and the one for exceptions; the dialogs of
            // PedirIdBaseCentral appear regardless of it.
            if (mostrarMensajes)
                dialogs().message(mensaje, MsgStyle::Critical, kTitulo);
            return true;
        }
    } catch (const std::exception& e) {
        if (mostrarMensajes)
            dialogs().message(QStringLiteral("No se pudo abrir KoraCore.") + kCRLF +
                                  QString::fromUtf8(e.what()),
                              MsgStyle::Critical, kTitulo);
        return true;
    }
}

} // namespace corvina
