#include "unattended/SincronizacionDesatendida.h"

#include "unattended/CarpetasDatos.h"
#include "unattended/EjecutorSincronizacion.h"
#include "unattended/HashArchivo.h"
#include "unattended/LogSincronizacion.h"

#include "common/Archivos.h"
#include "common/Auditoria.h"
#include "data/DB_Dll.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "pricing/RecepcionesPrecios.h"

#include <QFileInfo>
#include <exception>
#include <functional>

namespace corvina {

namespace {

const QString kTC = QStringLiteral("PSYN");

// Kinds of audit row: "M", "B" (neither new nor changed nor an error), "ER".
enum class Accion { Modificacion, SinCambios, Error };

void auditar(const QString& nombre, Accion accion, const QString& texto)
{
    QString complemento = QStringLiteral("0");
    RegistrarAccionComprobante(kTC, nombre, complemento, false, accion == Accion::Modificacion, false, texto,
                               QString(), accion == Accion::Error);
}

// The configured name of the list, matched trimmed and without regard to case; "" when none.
QString buscarLista(const QString& nombre)
{
    DB_Dll& db = gDB();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT Proveedor FROM V_TA_TREVALO with(nolock) ORDER BY Proveedor"),
                      rs);
    QString encontrada;
    if (!rs.isOpen())
        return encontrada;
    const QString buscado = nombre.toUpper();
    for (; !rs.eof(); rs.moveNext()) {
        const QString configurada = TextoCampo(rs.value(0)).trimmed();
        if (configurada.toUpper() == buscado) {
            encontrada = configurada;
            break;
        }
    }
    db.CierraRecordset(rs);
    return encontrada;
}

QString datoLista(const QString& nombre, const QString& campo)
{
    return gDB()
        .DatosTabla(QStringLiteral("V_TA_TREVALO"), nombre, campo, QStringLiteral("Proveedor"))
        .trimmed();
}

// Why a source that is there cannot be read; "" when it is simply missing.
QString causaOrigenIlegible(const QString& ruta)
{
    QString limpia = ruta;
    limpia.remove(QLatin1Char('"'));
    const QFileInfo info(limpia);
    if (limpia.isEmpty() || !info.exists())
        return QString();
    if (info.isDir())
        return QStringLiteral("El origen es una carpeta, no un archivo: ") + ruta;
    if (!info.isFile())
        return QStringLiteral("El origen no es un archivo comun (dispositivo, FIFO o socket): ") + ruta;
    return QStringLiteral("No se puede leer el archivo origen (sin permiso de lectura o bloqueado): ") + ruta;
}

// A source the run cannot read: said in the audit and the log; the exit code says whether it is
// missing or there and unreadable.
int rechazarOrigen(const QString& nombre, const QString& origen)
{
    const QString causa = causaOrigenIlegible(origen);
    if (!causa.isEmpty()) {
        auditar(nombre, Accion::Error, causa);
        EscribirLogSync(causa + QStringLiteral(". Se aborta."));
        return SalidaDesatendida::OrigenIlegible;
    }
    auditar(nombre, Accion::Error, QStringLiteral("Archivo origen no existe: ") + origen);
    EscribirLogSync(QStringLiteral("Archivo origen no existe: ") + origen + QStringLiteral(". Se aborta."));
    return SalidaDesatendida::OrigenInexistente;
}

bool tieneScriptUsable(const QString& nombre)
{
    const QString script = datoLista(nombre, QStringLiteral("PreProceso"));
    return !script.isEmpty() && ExisteArchivo(script);
}

// `omitida`: the source has not changed since the last run, and the run was skipped.
int sincronizar(const QString& nombre, bool& omitida)
{
    auditar(nombre, Accion::Modificacion, QStringLiteral("Inicio sincronizacion automatica"));
    EscribirLogSync(QStringLiteral("Inicio sincronizacion automatica: ") + nombre);

    // A program older than the database asks for runs no list.
    if (QString motivo; !pricing::VersionProgramaAdmitida(motivo)) {
        auditar(nombre, Accion::Error, motivo);
        EscribirLogSync(motivo + QStringLiteral(" Se aborta."));
        return SalidaDesatendida::VersionAnterior;
    }

    const QString configurada = nombre.isEmpty() ? QString() : buscarLista(nombre);
    if (configurada.isEmpty()) {
        auditar(nombre, Accion::Error,
                QStringLiteral("No se encontro la lista '") + nombre + QStringLiteral("' configurada"));
        EscribirLogSync(QStringLiteral("No se encontro la lista '") + nombre +
                        QStringLiteral("' configurada. Se aborta."));
        return SalidaDesatendida::ListaNoEncontrada;
    }

    QString origen = datoLista(nombre, QStringLiteral("Tabla"));
    // The list's script creates the source itself: the source may be missing.
    const bool generaArchivo =
        TextoABooleano(datoLista(nombre, QStringLiteral("PreProcesoGeneraArchivo")), true);
    if (origen.isEmpty() && generaArchivo) {
        origen = RutaAnclaLista(nombre, true);
        EscribirLogSync(QStringLiteral("Lista '") + nombre +
                        QStringLiteral("' sin ruta ancla configurada; se asigna automaticamente: ") + origen);
    }
    if (origen.isEmpty() || (!generaArchivo && !ExisteArchivo(origen)))
        return rechazarOrigen(nombre, origen);

    // A list with a script is synchronized every time: what the script produces may change
    // while its input does not.
    // The fingerprint is taken again after the run: the hash stored is that of the bytes the run
    // read only when the file was not written, cut, grown or replaced in between.
    std::optional<HuellaArchivo> huella;
    QString hash;
    if (!tieneScriptUsable(nombre)) {
        huella = LeerHuellaArchivo(origen);
        QString limpia = origen;
        limpia.remove(QLatin1Char('"'));
        // A source the list's script creates may be missing: there is nothing to fingerprint yet.
        if (!huella && !(generaArchivo && !QFileInfo::exists(limpia))) {
            // Without the fingerprint the run could not tell afterwards whether the bytes it applied
            // are the file's: nothing is applied and no hash stored, the next run reads it again.
            if (const QFileInfo info(limpia); !info.isFile() || !info.isReadable())
                return rechazarOrigen(nombre, origen);
            auditar(nombre, Accion::Error, QStringLiteral("Sin huella del archivo origen"));
            EscribirLogSync(QStringLiteral("No se pudo tomar la huella (MD5) del archivo origen de '") +
                            nombre +
                            QStringLiteral("': el archivo cambio mientras se leia o no pudo leerse hasta el "
                                           "final. No se sincroniza y no se guarda su hash; la proxima "
                                           "corrida lo lee de nuevo: ") +
                            origen);
            return SalidaDesatendida::SincronizacionFallida;
        }
        if (huella)
            hash = huella->md5;
        if (huella && huella->tamano == 0) {
            const QString texto =
                QStringLiteral("El archivo origen de '") + nombre +
                QStringLiteral("' esta vacio (0 bytes): no tiene filas de datos, no se sincroniza.");
            auditar(nombre, Accion::Error, QStringLiteral("Archivo origen vacio"));
            EscribirLogSync(texto);
            return SalidaDesatendida::OrigenSinFilas;
        }
        const QString guardado = datoLista(nombre, QStringLiteral("UltimoHashProcesado"));
        if (!hash.isEmpty() && hash.compare(guardado, Qt::CaseInsensitive) == 0) {
            auditar(nombre, Accion::SinCambios,
                    QStringLiteral("Sin cambios respecto al ultimo procesado, se omite"));
            EscribirLogSync(QStringLiteral("Sin cambios en '") + nombre +
                            QStringLiteral("', se omite la sincronizacion."));
            omitida = true;
            return SalidaDesatendida::Correcta;
        }
    }

    EjecutorSincronizacion* ejecutor = ejecutorSincronizacion();
    if (!ejecutor) {
        EscribirLogSync(QStringLiteral("No esta disponible la sincronizacion de listas. Se aborta."));
        return SalidaDesatendida::SinEjecutor;
    }
    const ResultadoSincronizacion resultado = ejecutor->sincronizar(configurada);

    int salida = SalidaDesatendida::Correcta;
    // What the run noticed about the file and its rows, after the line that says how the list
    // ended: one line each.
    const auto avisos = [&] {
        for (const QString& aviso : resultado.avisos)
            EscribirLogSync(QStringLiteral("Lista '") + nombre + QStringLiteral("': ") + aviso);
    };
    const bool cambiado = resultado.correcto && huella && LeerHuellaArchivo(origen) != huella;
    // A source that is gone did not change while it was read: it was deleted after.
    const bool borrado = cambiado && !QFileInfo(origen).exists() && !QFileInfo(origen).isSymLink();
    if (resultado.correcto && resultado.sinFilas) {
        const QString texto = QStringLiteral("La lista '") + nombre +
                              QStringLiteral("' no tiene filas de datos (el origen esta vacio o solo tiene "
                                             "el encabezado): no se grabo ninguna recepcion.");
        auditar(nombre, Accion::Error, QStringLiteral("Origen sin filas de datos"));
        EscribirLogSync(texto);
        avisos();
        salida = SalidaDesatendida::OrigenSinFilas;
    } else if (resultado.correcto) {
        EscribirLogSync(QStringLiteral("Lista '%1': altas %2, actualizados %3, sin cambios %4, errores %5")
                            .arg(nombre)
                            .arg(resultado.altas)
                            .arg(resultado.actualizados)
                            .arg(resultado.sinCambios)
                            .arg(resultado.errores));
        avisos();
        if (borrado) {
            const QString texto =
                QStringLiteral("El archivo origen de '") + nombre +
                QStringLiteral("' fue borrado durante la corrida, despues de leerlo entero: "
                               "sus filas se aplicaron, pero no se guarda su huella (la "
                               "proxima corrida lo lee de nuevo cuando vuelva a estar).");
            auditar(nombre, Accion::Error,
                    QStringLiteral("El archivo origen fue borrado durante la corrida"));
            EscribirLogSync(texto);
            salida = SalidaDesatendida::SincronizacionFallida;
        } else if (cambiado) {
            const QString texto =
                QStringLiteral("El archivo origen de '") + nombre +
                QStringLiteral(
                    "' cambio mientras se leia (fue reemplazado, recortado o ampliado): la lista no "
                    "quedo sincronizada con el y la proxima corrida la sincroniza de nuevo.");
            auditar(nombre, Accion::Error, QStringLiteral("El archivo origen cambio durante la lectura"));
            EscribirLogSync(texto);
            salida = SalidaDesatendida::SincronizacionFallida;
        } else if (!resultado.pendiente.isEmpty()) {
            // The rows are in, the end of the run is not: no hash, so that the next run reads the
            // file again and writes what is missing.
            auditar(nombre, Accion::Error, QStringLiteral("Sincronizacion sin terminar de grabar"));
            EscribirLogSync(QStringLiteral("La lista '") + nombre +
                            QStringLiteral("' no quedo sincronizada entera: sus filas se aplicaron, pero ") +
                            resultado.pendiente +
                            QStringLiteral(". No se guarda su huella: la proxima corrida la lee de nuevo."));
            salida = SalidaDesatendida::SincronizacionFallida;
        } else if (!hash.isEmpty() && !tieneScriptUsable(nombre)) {
            // Stored only after a complete run: a failed run must not make the next one skip the
            // file.
            DB_Dll& db = gDB();
            db.gCnn.errors().clear();
            db.EjecutaConsultaSQL(SentenciaGrabarHash(hash, nombre));
            if (!db.gCnn.errors().empty()) {
                // The next run reads the file again, since nothing says it was applied: this one
                // did not end whole.
                // The database's description may end with its own full stop.
                QString motivo = explainedError(db.gCnn.errors().first(), QString(), ErrorLayout::OneLine);
                while (motivo.endsWith(QLatin1Char('.')))
                    motivo.chop(1);
                EscribirLogSync(QStringLiteral("No se pudo guardar el hash de '") + nombre +
                                QStringLiteral("': ") + motivo +
                                QStringLiteral(". La proxima corrida lee el archivo de nuevo."));
                db.gCnn.errors().clear();
                salida = SalidaDesatendida::SincronizacionFallida;
            }
        }
    } else {
        QString motivo = resultado.motivo.trimmed();
        if (!tieneScriptUsable(nombre) && !QFileInfo::exists(QString(origen).remove(QLatin1Char('"'))))
            motivo =
                QStringLiteral("el archivo origen ya no existe (se borro o se movio durante la corrida): ") +
                origen;
        else if (motivo.isEmpty())
            motivo = QStringLiteral("la sincronizacion no se completo");
        EscribirLogSync(QStringLiteral("No se pudo sincronizar la lista '") + nombre + QStringLiteral("': ") +
                        motivo);
        avisos();
        salida = SalidaDesatendida::SincronizacionFallida;
    }
    return salida;
}

// Runs one step of the road; an error it raises goes to the day's log and the road goes on.
bool protegido(const QString& nombre, const std::function<void()>& paso)
{
    try {
        paso();
        return true;
    } catch (const NumberedError& e) {
        EscribirLogSync(QStringLiteral("Error en la sincronizacion automatica de '") + nombre +
                        QStringLiteral("': ") + explainedError(e.info(), QString(), ErrorLayout::OneLine));
    } catch (const std::exception& e) {
        EscribirLogSync(QStringLiteral("Error en la sincronizacion automatica de '") + nombre +
                        QStringLiteral("': ") + QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace

int SincronizarListaSilenciosa(const QString& nombreLista)
{
    const QString nombre = nombreLista.trimmed();
    int salida = SalidaDesatendida::SincronizacionFallida;
    bool omitida = false;
    protegido(nombre, [&] { salida = sincronizar(nombre, omitida); });
    // Every run but one skipped for an unchanged source ends its audit and its day's log alike:
    // one refused at start (unknown list, a source it cannot read) or stopped by an error too.
    if (!omitida)
        protegido(nombre, [&] {
            auditar(nombre, Accion::Modificacion, QStringLiteral("Fin sincronizacion automatica"));
            EscribirLogSync(QStringLiteral("Fin sincronizacion automatica: ") + nombre);
        });
    return salida;
}

QString SentenciaGrabarHash(const QString& hash, const QString& nombreLista)
{
    return QStringLiteral("UPDATE V_TA_TREVALO SET UltimoHashProcesado = ") +
           SQLValue(ado::Value(hash), QStringLiteral("'")) + QStringLiteral(" WHERE Proveedor = ") +
           SQLValue(ado::Value(nombreLista), QStringLiteral("'"));
}

} // namespace corvina
