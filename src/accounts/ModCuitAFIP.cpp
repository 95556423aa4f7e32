/*
 * Looks one taxpayer up in the ARCA registry and turns the answer into the fields of an account.
 * Everything local is checked first, from the certificate files to the represented CUIT, so no
 * network call is made with an incomplete setup. A login then has to yield a ticket, and with that
 * ticket the registry client connects and queries the person. One banner spans both network steps,
 * and its cancel flag is shared by their hooks, so a press during either one ends the operation. A
 * failing step shows its message and returns false, while a cancelled one returns without any.
 */
#include "accounts/ModCuitAFIP.h"

#include "common/Configuracion.h"
#include "common/Dll_Display.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"
#include "platform/system/HttpClient.h"
#include "platform/taxregistry/LoginTicketClient.h"
#include "platform/taxregistry/PersonRegistryClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QUrl>

namespace corvina {

namespace {

const QString kTituloAtencion = QStringLiteral("Atencion");
const QString kTituloPrograma = QStringLiteral("Corvina");

// The file of the data folder with that name (any letter case); the plain path when none.
QString archivoDatos(const QString& nombre)
{
    const QString carpeta = AppInfo::dataFolder();
    const QString hallado = Files::findCaseInsensitive(carpeta, nombre);
    // The plain path keeps a full name for the messages: a missing file fails the later esArchivo
    // test and is then shown where it was expected.
    return hallado.isEmpty() ? QDir(carpeta).filePath(nombre) : hallado;
}

bool esArchivo(const QString& ruta)
{
    // A folder that happens to have the right name does not pass, while a link to a file does.
    return QFileInfo(ruta).isFile();
}

// The busy banner while the registry is asked, closed on every way out, and before anything is
// said: a message must not open under it.
class CartelConsulta {
public:
    CartelConsulta() { gCartel().CartelInicio(QStringLiteral("Consulta ARCA"), true); }
    ~CartelConsulta() { cerrar(); }
    void cerrar()
    {
        // The flag makes closing repeatable. The query closes the banner by hand before a message
        // and the destructor calls this again on return, yet CartelCerrar runs once.
        if (m_abierto)
            gCartel().CartelCerrar();
        m_abierto = false;
    }
    // A copy would have its own m_abierto and would close the shared banner a second time when
    // destroyed.
    CartelConsulta(const CartelConsulta&) = delete;
    CartelConsulta& operator=(const CartelConsulta&) = delete;

    // Lets the window repaint and tells whether "Cancelar" was pressed.
    bool cancelado()
    {
        bool c = false;
        gCartel().CartelMostrar(c, ado::Value(QStringLiteral("Consultando el padron de ARCA...")),
                                ado::Value(QStringLiteral("Por favor espere...")));
        // The press is latched: c starts as false on each call, so a press seen once must survive
        // later calls that report none.
        m_cancelado = m_cancelado || c;
        return m_cancelado;
    }
    // Reads the latched answer without showing the banner again, so it can still be asked after
    // cerrar().
    bool fueCancelado() const { return m_cancelado; }

private:
    bool m_cancelado = false;
    bool m_abierto = true;
};

// A service of the registry that did not answer in time: one message, that names the wait and the
// address. Nothing was refused, so nothing is said of the certificate.
void avisarSinRespuesta(const QString& servicio, const QString& url, const QString& error)
{
    // The three values go in through one arg() call, which replaces the markers in a single pass.
    // A percent sequence inside the address or the error text is therefore not taken for a marker.
    dialogs().message(QStringLiteral("El %1 de ARCA (%2) no respondio a tiempo.\r\n\r\n%3\r\n\r\nVuelva a "
                                     "intentarlo en unos minutos; si se repite, revise la conexion de este "
                                     "equipo a Internet.")
                          .arg(servicio, displayAddress(QUrl(url)), error.trimmed()),
                      MsgStyle::Exclamation, QStringLiteral("Consulta ARCA"));
}

// Joins a configured or default base with a path. Since ruta brings its own leading slash, all
// trailing ones are cut from the base: a setting ending in "//" still gives a single slash at the
// joint.
QString direccion(const QString& clave, const QString& defecto, const QString& ruta)
{
    QString base = Cfg(clave).trimmed();
    if (base.isEmpty())
        base = defecto;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + ruta;
}

} // namespace

// For example "11-22222222-3" becomes "11222222223". Other characters stay, and neither the length
// nor the check digit is looked at, so the result is not guaranteed to be a well-formed number.
QString LimpiarCuit(const QString& cuit)
{
    QString s = cuit;
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('/'));
    return s;
}

// Letter case is ignored, and monotributo matters only when impIva is "NI" or "N". So "ni" with
// "N" gives "2", "NI" with "AC" or with a blank gives "5", and "AC" gives "1" whatever the second
// mark says.
QString CondicionIvaPadron(const QString& impIva, const QString& monotributo)
{
    const QString iva = impIva.toUpper();
    const QString mono = monotributo.toUpper();
    if (iva == QLatin1String("AC") || iva == QLatin1String("S"))
        return QStringLiteral("1");
    if (iva == QLatin1String("NI") || iva == QLatin1String("N"))
        return (mono == QLatin1String("NI") || mono == QLatin1String("N")) ? QStringLiteral("2")
                                                                           : QStringLiteral("5");
    if (iva == QLatin1String("EX"))
        return QStringLiteral("4");
    // A mark not listed above, a blank one included, ends with the same code as "AC".
    return QStringLiteral("1");
}

bool consultaPadronContribuyentesAFIP(const QString& Cuit, QString& Nombre, QString& Direccion,
                                      QString& Localidad, QString& CP, QString& prov, QString& CondicionIva,
                                      bool& ErrorAutenticacion, QString& mensaje)
{
    // Clearing comes before the checks, so a false return never leaves an earlier person's data in
    // these five. Cuit is a reference that is read much later, so the caller must not pass one of
    // these same strings as Cuit.
    Nombre.clear();
    Direccion.clear();
    Localidad.clear();
    CP.clear();
    prov.clear();

    const QString certificado = archivoDatos(kArchivoCertificadoPadron);
    const QString clave = archivoDatos(kArchivoClavePadron);
    // A configured CA path is used as written, without the search that ignores case. If it is
    // wrong there is no fallback to the data folder: the test on anclas below stops the query and
    // names the setting.
    const QString rutaCa = Cfg(QStringLiteral("rutaCertificadoAutCertificanteFE")).trimmed();
    const QString ca = rutaCa.isEmpty() ? archivoDatos(kArchivoCaPadron) : rutaCa;

    if (!esArchivo(certificado)) {
        dialogs().message(
            QStringLiteral("La ruta informada del certificado (.crt) es incorrecta, verifiquelo y "
                           "vuelva a intentarlo\r\n\r\nNo se encuentra el archivo %1: copie el certificado "
                           "de la instalacion con el nombre %2 en la carpeta de datos %3.")
                .arg(certificado, kArchivoCertificadoPadron, AppInfo::dataFolder()),
            MsgStyle::Information, kTituloAtencion);
        return false;
    }
    if (!esArchivo(clave)) {
        dialogs().message(
            QStringLiteral("La ruta de la clave privada (.key) informada es incorrecta, verifiquelo y "
                           "vuelva a intentarlo\r\n\r\nNo se encuentra el archivo %1: copie la clave privada "
                           "del certificado con el nombre %2 en la carpeta de datos %3.")
                .arg(clave, kArchivoClavePadron, AppInfo::dataFolder()),
            MsgStyle::Information, kTituloAtencion);
        return false;
    }
    // The certificates are parsed here and not just looked for, so a file without a readable one
    // counts as missing. fromPath reads PEM unless told otherwise. The same list later serves both
    // the login and the registry client.
    const QList<QSslCertificate> anclas =
        esArchivo(ca) ? QSslCertificate::fromPath(ca) : QList<QSslCertificate>();
    if (anclas.isEmpty()) {
        dialogs().message(
            QStringLiteral("La ruta informada del certificado de la autoridad certificante(.crt) es "
                           "incorrecta, verifiquelo y vuelva a intentarlo\r\n\r\n") +
                (rutaCa.isEmpty()
                     ? QStringLiteral(
                           "No se encuentra el archivo %1 (o no contiene certificados): copielo en la "
                           "carpeta de datos o indique su ruta en el ajuste "
                           "rutaCertificadoAutCertificanteFE (grupo DATOS).")
                           .arg(ca)
                     : QStringLiteral(
                           "El ajuste rutaCertificadoAutCertificanteFE (grupo DATOS) indica %1, que no "
                           "existe o no contiene certificados: corrija el ajuste.")
                           .arg(ca)),
            MsgStyle::Information, kTituloAtencion);
        return false;
    }
    // A private key others can read is as good as published: refuse to use it.
    const QFileDevice::Permissions otros = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther;
    // A single group or other bit is enough to stop: modes 600 and 400 pass, 640 and 644 do not.
    if (QFile::permissions(clave) & otros) {
        dialogs().message(
            QStringLiteral("La clave privada %1 puede ser leida por otros usuarios. Deje el archivo "
                           "legible solo por su dueño (chmod 600) y vuelva a intentarlo.")
                .arg(clave),
            MsgStyle::Information, kTituloAtencion);
        return false;
    }
    // The represented CUIT lives in the statistics database. Without one connected the setting is
    // simply absent: that is said once, with where it lives, not as a connection error.
    if (!gDBEstadisticas().gOpenFlag) {
        dialogs().message(
            QStringLiteral(
                "No esta configurado el CUIT de la empresa que consulta el padron (CuitSistemas): "
                "se lee de la tabla TA_CONFIGURACION de la base de estadisticas, y no hay una base "
                "de estadisticas conectada.\r\n\r\nSu nombre es el ajuste BaseDatos de la seccion "
                "[Estadisticas] de corvina.ini en la carpeta de datos %1 (BX_ESTADISTICAS si falta); "
                "con una base SQLite es el archivo de ese nombre y extension .db junto a la base "
                "principal.")
                .arg(AppInfo::dataFolder()),
            MsgStyle::Information, kTituloAtencion);
        return false;
    }
    // The setting may be written with or without separators. One made only of dashes and blanks is
    // reduced to nothing and caught by the test below.
    const QString representado = LimpiarCuit(CfgBX(QStringLiteral("CuitSistemas")).trimmed());
    if (representado.isEmpty()) {
        dialogs().message(
            QStringLiteral("No esta configurado el CUIT de la empresa que consulta el padron "
                           "(CuitSistemas). Agreguelo con la clave CuitSistemas en la tabla "
                           "TA_CONFIGURACION de la base de estadisticas y vuelva a intentarlo."),
            MsgStyle::Information, kTituloAtencion);
        return false;
    }
    const QString cuit = LimpiarCuit(Cuit);

    taxregistry::LoginSettings acceso;
    acceso.service = kServicioPadron;
    acceso.certificatePath = certificado;
    acceso.keyPath = clave;
    acceso.url =
        direccion(kCfgUrlLoginPadron, kUrlLoginPadronDefecto, QStringLiteral("/ws/services/LoginCms"));
    acceso.trustAnchors = anclas;
    // The registry client gets the same limit again further down, so it bounds each service on its
    // own and not the operation as a whole.
    acceso.timeoutMs = gTiempoEsperaPadronMs;
    acceso.urlSetting = kCfgUrlLoginPadron;
    // The wait for the registry shows the busy banner, whose "Cancelar" ends the exchange: nothing
    // of the account changes then, and nothing more is said.
    CartelConsulta cartel;
    // The hook refers to the local cartel, so it may run only while this function is active. Each
    // call both repaints the banner and polls the button.
    acceso.cancelled = [&cartel] { return cartel.cancelado(); };
    const taxregistry::LoginResult login = taxregistry::LoginTicketClient::obtain(acceso);
    // Cancellation is tested before the result, because an interrupted login may also come back
    // without a ticket and would then be reported as a failure. The destructor closes the banner.
    if (cartel.fueCancelado())
        return false;
    // A timeout leaves ErrorAutenticacion and mensaje as the caller had them. Only a login that
    // ends without a ticket for another reason sets them, in the next branch.
    if (!login.ticket && login.timedOut) {
        cartel.cerrar();
        avisarSinRespuesta(QStringLiteral("servicio de acceso"), acceso.url, login.error);
        return false;
    }
    if (!login.ticket) {
        cartel.cerrar();
        ErrorAutenticacion = true;
        mensaje = login.error.trimmed();
        dialogs().message(QStringLiteral("No se pudo autenticar en ARCA para consultar el padron.\r\n\r\n") +
                              mensaje + QStringLiteral("\r\n\r\nVerifique que el certificado ") +
                              certificado + QStringLiteral(" este vigente y corresponda a la clave ") +
                              clave + QLatin1Char('.'),
                          MsgStyle::Exclamation, QStringLiteral("Consulta ARCA"));
        return false;
    }

    taxregistry::PersonRegistryClient padron;
    // The two branches above have returned for every case without a ticket, so it can be
    // dereferenced here.
    padron.setTicket(*login.ticket);
    // Two CUITs are in play: representado is the company that asks, and cuit, given to query()
    // below, is the person looked up.
    padron.setRepresentedCuit(representado);
    padron.setTrustAnchors(anclas);
    padron.setTimeoutMs(gTiempoEsperaPadronMs);
    padron.setCancelHook([&cartel] { return cartel.cancelado(); });
    const QString urlPadron = direccion(kCfgUrlPadron, kUrlPadronDefecto,
                                        QStringLiteral("/sr-padron/webservices/personaServiceA5"));
    if (!padron.connect(urlPadron, kCfgUrlPadron)) {
        cartel.cerrar();
        dialogs().message(QStringLiteral("No se pudo conectar al padrón ARCA.\r\n\r\n") + padron.errorText(),
                          MsgStyle::Critical, kTituloPrograma);
        return false;
    }
    // The outcome is kept so that the banner can close before anything is reported. Cancellation
    // is then looked at first, and it wins even over an answer that did arrive.
    const bool encontrado = padron.query(cuit);
    cartel.cerrar();
    if (cartel.fueCancelado())
        return false;
    if (!encontrado && padron.timedOut()) {
        avisarSinRespuesta(QStringLiteral("padron"), urlPadron, padron.errorText());
        return false;
    }
    if (!encontrado) {
        dialogs().message(QStringLiteral("ARCA no pudo consultar el CUIT: ") + padron.errorText(),
                          MsgStyle::Critical, kTituloPrograma);
        return false;
    }
    // Past this point nothing can fail, so the results are filled together or not at all. Only
    // CondicionIva is translated; the province stays the registry's text and is not turned into a
    // code here.
    const taxregistry::PersonRecord& p = padron.record();
    Nombre = p.name;
    Direccion = p.address;
    Localidad = p.locality;
    prov = p.province;
    CP = p.postalCode;
    CondicionIva = CondicionIvaPadron(p.vat, p.simplified);
    return true;
}

} // namespace corvina
