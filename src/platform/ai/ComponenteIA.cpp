/*
 * Sends a request to a configured chat service over HTTP and returns its answer, or saves the
 * Python script found in it as a new file. The public calls build the prompt and end in conversar,
 * which does the exchange; the script-making ones pass through crear, which extracts the code and
 * writes it. Results are kept in the object: m_error holds the message of the last failure and is
 * empty after success, and m_archivo holds the path of the script written. Callers therefore read
 * both after a call and before the next one, which clears them.
 */
#include "platform/ai/ComponenteIA.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/HttpClient.h"
#include "platform/system/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>

#include <algorithm>

namespace corvina {

namespace {

// The single fenced block asked for here is what ExtraerScript looks for in the reply, so the two
// must change together.
const QString kSistemaScript = QStringLiteral(
    "Sos un programador Python que escribe scripts de pre-proceso de listas de precios. "
    "Devolve solamente el archivo .py completo dentro de un unico bloque ```python, sin explicaciones.");
const QString kSistemaRespuesta =
    QStringLiteral("Sos el asistente de importacion de listas de precios. Responde en texto simple.");

// Texts of a reference file that go into the request as text; images go as images; anything
// else is named by its file name and size only (a chat endpoint cannot read it).
constexpr qsizetype kLimiteTextoAdjunto = 200000;
// Counted in UTF-16 units after decoding, while the limit for attachments counts bytes of the
// file.
constexpr qsizetype kLimiteScript = 60000;

// Builds the "content" of the user message: a plain string, or for an image an array of a text
// part and an image part. error is set only when the attachment cannot be opened, and the caller
// tests it before using the value.
QJsonValue contenidoUsuario(const QString& pedido, const QString& adjunto, QString& error)
{
    if (adjunto.trimmed().isEmpty())
        return pedido;
    QFile f(adjunto);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("No se pudo leer el archivo adjunto: %1").arg(adjunto);
        return {};
    }
    const QByteArray datos = f.readAll();
    const QString nombre = QFileInfo(adjunto).fileName();
    const QString tipo = QMimeDatabase().mimeTypeForFile(adjunto).name();
    if (tipo.startsWith(QStringLiteral("image/"))) {
        QJsonArray partes;
        partes.append(QJsonObject{{"type", "text"}, {"text", pedido}});
        // The image travels inside the request as a base64 data URL, so the service needs no
        // access to the file.
        const QString url =
            QStringLiteral("data:%1;base64,%2").arg(tipo, QString::fromLatin1(datos.toBase64()));
        partes.append(QJsonObject{{"type", "image_url"}, {"image_url", QJsonObject{{"url", url}}}});
        return partes;
    }
    // The suffixes cover text formats whose MIME type does not begin with "text/", such as JSON
    // (application/json).
    const QStringList textos = {"txt", "csv", "md", "json", "html", "htm", "xml", "py", "rtf"};
    if (textos.contains(QFileInfo(adjunto).suffix().toLower()) || tipo.startsWith(QStringLiteral("text/")))
        return pedido + QStringLiteral("\r\n\r\nARCHIVO ADJUNTO (%1):\r\n").arg(nombre) +
               QString::fromUtf8(datos.left(kLimiteTextoAdjunto));
    return pedido + QStringLiteral("\r\n\r\nARCHIVO ADJUNTO: %1 (%2 bytes, contenido no enviado)")
                        .arg(nombre)
                        .arg(datos.size());
}

QString leerScript(const QString& ruta, QString& error)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("No se pudo leer el script: %1").arg(ruta);
        return {};
    }
    // A UTF-8 character takes up to four bytes, so reading four times the limit is enough to fill
    // it without loading a huge file. Whatever lies beyond the limit is not sent.
    return QString::fromUtf8(f.read(kLimiteScript * 4)).left(kLimiteScript);
}

} // namespace

ConfiguracionIA LeerConfiguracionIA()
{
    const QString ini = AppInfo::dataFolder() + QStringLiteral("/corvina.ini");
    const QString seccion = QStringLiteral("IA");
    ConfiguracionIA c;
    c.direccion = IniFile::read(ini, seccion, QStringLiteral("Direccion")).trimmed();
    c.modelo = IniFile::read(ini, seccion, QStringLiteral("Modelo")).trimmed();
    // Stored in the form of EncriptarClave (corvina --cifrar-clave), never in the clear.
    c.clave = DesencriptarClave(IniFile::read(ini, seccion, QStringLiteral("Clave")).trimmed());
    // A missing, non-numeric, zero or negative TiempoLimite leaves the default of ConfiguracionIA
    // in place. The setting is in seconds: 90 becomes 90000 ms.
    bool ok = false;
    const int segundos = IniFile::read(ini, seccion, QStringLiteral("TiempoLimite")).trimmed().toInt(&ok);
    if (ok && segundos > 0)
        c.limiteMs = segundos * 1000;
    return c;
}

// Takes the code out of a reply: the first fenced block if it has content, else the whole text. A
// non-empty result ends in exactly one line break.
QString ExtraerScript(const QString& respuesta)
{
    const qsizetype inicio = respuesta.indexOf(QStringLiteral("```"));
    if (inicio >= 0) {
        // Skips the rest of the opening line, where the language name stands ("```python").
        const qsizetype linea = respuesta.indexOf(QLatin1Char('\n'), inicio);
        if (linea >= 0) {
            const qsizetype fin = respuesta.indexOf(QStringLiteral("```"), linea);
            // Without a closing fence, everything to the end is taken. For "```py", "x=1" and
            // "```" on three lines, linea is 5 and fin is 10, so four characters are taken from
            // position 6: the code line and its break.
            const QString bloque = respuesta.mid(linea + 1, fin < 0 ? -1 : fin - linea - 1);
            if (!bloque.trimmed().isEmpty())
                return bloque.trimmed() + QLatin1Char('\n');
        }
    }
    const QString todo = respuesta.trimmed();
    return todo.isEmpty() ? todo : todo + QLatin1Char('\n');
}

// Returns the path really written, which may differ from the one wanted, or an empty string when
// no file could be written.
QString EscribirArchivoNuevo(const QString& deseada, const QString& texto)
{
    const QFileInfo info(deseada);
    // Tries the wanted name, then _1 to _999 before the suffix: "lista.py", "lista_1.py",
    // "lista_2.py". A failure to open for another reason, such as a missing folder, also runs
    // through all the names before giving up.
    for (int n = 0; n < 1000; ++n) {
        const QString ruta = n == 0
                                 ? deseada
                                 : info.dir().filePath(QStringLiteral("%1_%2.%3")
                                                           .arg(info.completeBaseName(), QString::number(n),
                                                                info.suffix().isEmpty() ? QStringLiteral("py")
                                                                                        : info.suffix()));
        QFile f(ruta);
        // NewOnly: never over a file that exists, not even one made meanwhile.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        const QByteArray datos = texto.toUtf8();
        // After a short write the file is removed, so that no half script remains under a name
        // that looks finished.
        if (f.write(datos) != datos.size()) {
            f.remove();
            return {};
        }
        return ruta;
    }
    return {};
}

ClienteIA::ClienteIA(ConfiguracionIA configuracion) : m_config(std::move(configuracion)) {}

// Only checks that the path exists, without keeping it; an empty path is accepted. A false result
// comes with no text in m_error.
bool ClienteIA::ConfigurarRuntime(const QString& carpetaPython)
{
    m_error.clear();
    return carpetaPython.trimmed().isEmpty() || QFileInfo(carpetaPython).exists();
}

// One exchange with the service, with no memory of earlier ones: each request carries just the
// system text and one user message. Every failure returns an empty string and sets m_error; since
// a valid reply may be empty too, m_error is what tells them apart.
QString ClienteIA::conversar(const QString& sistema, const QString& pedido, const QString& adjunto)
{
    m_error.clear();
    if (m_config.direccion.isEmpty()) {
        m_error = QStringLiteral("No hay una dirección configurada para el servicio de IA "
                                 "(clave Direccion de la sección [IA] de corvina.ini).");
        return {};
    }
    const QUrl url(m_config.direccion);
    // Checked before the attachment is read and the request is built, so neither the prompt nor
    // the key goes to an address this refuses.
    if (!isAllowedServiceAddress(url)) {
        m_error =
            QStringLiteral("La dirección del servicio de IA debe ser https:// (solo una dirección local "
                           "127.0.0.1 puede usar http://): %1")
                .arg(displayAddress(url));
        return {};
    }
    QString errorAdjunto;
    const QJsonValue contenido = contenidoUsuario(pedido, adjunto, errorAdjunto);
    if (!errorAdjunto.isEmpty()) {
        m_error = errorAdjunto;
        return {};
    }
    QJsonObject cuerpo{{"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", sistema}},
                                               QJsonObject{{"role", "user"}, {"content", contenido}}}}};
    // Without a configured model the field is left out altogether, not sent empty.
    if (!m_config.modelo.isEmpty())
        cuerpo.insert(QStringLiteral("model"), m_config.modelo);
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (!m_config.clave.isEmpty())
        r.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + m_config.clave.toUtf8()));
    r.body = QJsonDocument(cuerpo).toJson(QJsonDocument::Compact);
    // [IA] TiempoLimite bounds the whole exchange, however slowly the service sends its reply.
    r.totalTimeoutMs = m_config.limiteMs;
    // Connecting gets at most 30 seconds, and never more than the whole exchange: a limit of
    // 120000 ms gives 30000, one of 10000 gives 10000.
    r.connectTimeoutMs = std::min(m_config.limiteMs, 30000);
    r.maxReplyBytes = kMaxReplyAi;
    r.cancelled = m_cancelado;
    const HttpResponse resp = httpSend(r);
    // Tested before ok, so that a cancellation by the user gets its own message and is not
    // reported as a failed connection.
    if (resp.cancelled) {
        m_error = QStringLiteral("Consulta al servicio de IA cancelada. No se realizó ningún cambio.");
        return {};
    }
    if (!resp.ok) {
        m_error = QStringLiteral("No se pudo obtener respuesta del servicio de IA. %1").arg(resp.error);
        return {};
    }
    // The statuses with advice of their own come before the general test for anything outside 200
    // to 299, which would otherwise catch them.
    if (resp.status == 401 || resp.status == 403) {
        m_error = QStringLiteral("El servicio de IA rechazó la clave configurada (HTTP %1). "
                                 "Revise la clave Clave de la sección [IA] de corvina.ini.")
                      .arg(resp.status);
        return {};
    }
    if (resp.status == 429) {
        m_error = QStringLiteral("El servicio de IA está saturado o se superó el límite de uso (HTTP 429). "
                                 "Intente nuevamente más tarde.");
        return {};
    }
    if (resp.status < 200 || resp.status >= 300) {
        m_error = QStringLiteral("El servicio de IA respondió con un error (HTTP %1).").arg(resp.status);
        return {};
    }
    // Nothing is checked along this chain because Qt's JSON classes give empty values for a bad
    // document, a missing key or an empty array. The test of texto further down catches all those
    // cases at once.
    const QJsonDocument doc = QJsonDocument::fromJson(resp.body);
    const QJsonValue mensaje = doc.object()
                                   .value(QStringLiteral("choices"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("message"));
    // Looked at before the content, which may be null in a refusal and would then be reported as a
    // wrong format.
    const QString negativa = mensaje.toObject().value(QStringLiteral("refusal")).toString().trimmed();
    if (!negativa.isEmpty()) {
        m_error = QStringLiteral("El servicio de IA se negó a responder: %1").arg(negativa);
        return {};
    }
    const QJsonValue texto = mensaje.toObject().value(QStringLiteral("content"));
    if (!doc.isObject() || !texto.isString()) {
        m_error = QStringLiteral("La respuesta del servicio de IA no tiene el formato esperado.");
        return {};
    }
    return texto.toString();
}

// Asks for a script and saves it. The target is salida, or when that is blank a name derived from
// junto, in the same folder.
void ClienteIA::crear(const QString& sistema, const QString& pedido, const QString& adjunto,
                      const QString& salida, const QString& junto)
{
    // Cleared first, so a call that fails does not leave the path of an earlier script.
    m_archivo.clear();
    const QString respuesta = conversar(sistema, pedido, adjunto);
    if (!m_error.isEmpty())
        return;
    const QString script = ExtraerScript(respuesta);
    if (script.trimmed().isEmpty()) {
        m_error = QStringLiteral("El servicio de IA no devolvió ningún script.");
        return;
    }
    QString destino = salida.trimmed();
    if (destino.isEmpty()) {
        const QFileInfo base(junto);
        // For junto "lista.py" this gives "lista_ia.py".
        destino = base.dir().filePath(base.completeBaseName() + QStringLiteral("_ia.py"));
    }
    // Keeps the returned path and not destino, since a number may have been added to the name.
    m_archivo = EscribirArchivoNuevo(destino, script);
    if (m_archivo.isEmpty())
        m_error = QStringLiteral("No se pudo escribir el script generado junto a: %1").arg(destino);
}

void ClienteIA::CrearPythonDesdeTexto(const QString& reglas, const QString& pedido, const QString& salida)
{
    CrearPythonDesdeTextoConArchivo(reglas, pedido, salida, QString());
}

void ClienteIA::CrearPythonDesdeTextoConArchivo(const QString& reglas, const QString& pedido,
                                                const QString& salida, const QString& adjunto)
{
    // The rules go ahead of the request, with a blank line between them. salida serves as both
    // target and base name.
    crear(kSistemaScript, reglas + QStringLiteral("\r\n\r\n") + pedido, adjunto, salida, salida);
}

void ClienteIA::CrearPythonMejorado(const QString& script, const QString& pedido)
{
    CrearPythonDesdeArchivoConAdjunto(script, pedido, QString(), QString());
}

void ClienteIA::CrearPythonDesdeArchivoConAdjunto(const QString& script, const QString& pedido,
                                                  const QString& extra, const QString& adjunto)
{
    m_archivo.clear();
    // leerScript writes m_error only when it fails, so a message left by an earlier call would be
    // taken for a failure of this one.
    m_error.clear();
    const QString actual = leerScript(script, m_error);
    if (!m_error.isEmpty())
        return;
    QString texto = pedido;
    if (!extra.trimmed().isEmpty())
        texto += QStringLiteral("\r\n\r\n") + extra;
    // The current script goes last, after the request and any extra text, under a heading that
    // separates it from the instructions.
    texto += QStringLiteral("\r\n\r\nSCRIPT ACTUAL A MEJORAR:\r\n") + actual;
    // Empty output: a new name beside the given script, never the script itself.
    crear(kSistemaScript, texto, adjunto, QString(), script);
}

QString ClienteIA::ResponderPrompt(const QString& pedido)
{
    // Trimmed text of the reply; an empty result can mean a failure, with the reason in m_error.
    return conversar(kSistemaRespuesta, pedido, QString()).trimmed();
}

QString ClienteIA::ResponderPromptConAdjunto(const QString& pedido, const QString& adjunto)
{
    return conversar(kSistemaRespuesta, pedido, adjunto).trimmed();
}

std::optional<QString> ClienteIA::MejorarPrompt(const QString& instruccion, const QString& tipo,
                                                const QString& contrato)
{
    // All three texts are given to a single arg call, which replaces the markers in one pass; a
    // "%1" inside the user's instruction stays as it was written.
    const QString pedido =
        QStringLiteral("Mejora esta instruccion tecnica (%1) para crear o modificar un pre-proceso Python. "
                       "Conserva la intencion original, no inventes credenciales, no generes codigo. "
                       "Devolve solamente la instruccion mejorada.\r\n\r\nCONTRATO:\r\n%2\r\n\r\n"
                       "INSTRUCCION ORIGINAL:\r\n%3")
            .arg(tipo, contrato, instruccion);
    return conversar(kSistemaRespuesta, pedido, QString()).trimmed();
}

} // namespace corvina
