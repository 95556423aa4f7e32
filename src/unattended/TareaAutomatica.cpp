/*
 * Turns a list name into one scheduled-task row that starts this program for that list, and tells
 * the user how it went. ProgramarTareaLista leads: it checks the name, the executable and the
 * tables, settles on a code that is free or already the list's own, and sends one statement that
 * updates or inserts the row. The parameter text stored in the row shows whose code it is, so the
 * text written and the text compared have to stay the same.
 */
#include "unattended/TareaAutomatica.h"

#include "common/Archivos.h"
#include "data/DB_Dll.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"

namespace corvina {

namespace {

constexpr int kLargoMaximoCuerpo = 20;

QString literal(const QString& texto)
{
    return SQLValue(ado::Value(texto.isNull() ? QStringLiteral("") : texto), QStringLiteral("'"));
}

const QString kTitulo = QStringLiteral("Tarea automatica");

} // namespace

// Example: "Repuestos Importados Sur" has 20 characters at REPUESTOS_IMPORTADOS, the next space
// adds a "_" as the 21st, the loop stops and the trailing "_" is dropped, giving
// CORVINA_SYNC_REPUESTOS_IMPORTADOS. Different names can therefore share a code, which
// ProgramarTareaLista has to settle.
QString CodigoTareaLista(const QString& nombreLista)
{
    const QString nombre = nombreLista.trimmed().toUpper();
    QString cuerpo;
    for (const QChar c : nombre) {
        // A "_" is added only after a letter or digit of the body, so "--A  & B" gives "A_B".
        if (c.isLetterOrNumber())
            cuerpo += c;
        else if (!cuerpo.isEmpty() && !cuerpo.endsWith(QLatin1Char('_')))
            cuerpo += QLatin1Char('_');
        // The test comes after the character, so the body may reach 21 characters.
        if (cuerpo.size() > kLargoMaximoCuerpo)
            break;
    }
    while (cuerpo.endsWith(QLatin1Char('_')))
        cuerpo.chop(1);
    if (cuerpo.isEmpty())
        cuerpo = QStringLiteral("LISTA");
    return QStringLiteral("CORVINA_SYNC_") + cuerpo;
}

// Swaps characters one for one, so the length is kept and runs are not merged: "A//B" gives
// Corvina_Sync_A__B. Upper and lower case stay as typed.
QString NombreTareaAnterior(const QString& nombreLista)
{
    static const QString kProhibidos = QStringLiteral("\\/:*?\"<>|");
    QString nombre = nombreLista.trimmed();
    for (QChar& c : nombre) {
        if (kProhibidos.contains(c))
            c = QLatin1Char('_');
    }
    return QStringLiteral("Corvina_Sync_") + nombre;
}

// The UPDATE branch leaves out HABILITADA, the interval, the hour and the timeout, so scheduling a
// list again keeps what an administrator set. The INSERT branch gives them first values: disabled,
// type INTERVALO, 60 minutes, a timeout of 120. Values match the column list by position, so a new
// column needs its value at the same place.
QString SentenciaTareaAutomatica(const DatosTarea& d)
{
    const QString nombreTarea = QStringLiteral("Sincronizar lista: ") + d.nombreLista;
    // ProgramarTareaLista builds the same text to recognise a task as the list's own; a change
    // here alone would make it take its own row for another list's.
    const QString parametros = QStringLiteral("@ParametroAdicional=") + d.nombreLista + QLatin1Char(';');
    return QStringLiteral("IF EXISTS(SELECT 1 FROM TA_TAREAS_AUTOMATICAS WHERE CODIGO=") + literal(d.codigo) +
           QStringLiteral(") ") + QStringLiteral("UPDATE TA_TAREAS_AUTOMATICAS SET NOMBRE=") +
           literal(nombreTarea) + QStringLiteral(",EJECUTABLE=") + literal(d.ejecutable) +
           QStringLiteral(",PARAMETROS=") + literal(parametros) + QStringLiteral(",DIRECTORIOTRABAJO=") +
           literal(d.carpeta) + QStringLiteral(",EQUIPOEJECUCION=") + literal(d.equipo) +
           QStringLiteral(",FECHAMODIFICACION=GETDATE() WHERE CODIGO=") + literal(d.codigo) +
           QStringLiteral(" ") + QStringLiteral("ELSE INSERT INTO TA_TAREAS_AUTOMATICAS ") +
           QStringLiteral(
               "(CODIGO,NOMBRE,HABILITADA,TIPOEJECUCION,EJECUTABLE,PARAMETROS,DIRECTORIOTRABAJO,") +
           QStringLiteral("HORAEJECUCION,INTERVALOMINUTOS,TIMEOUTMINUTOS,MOSTRARVENTANA,EQUIPOEJECUCION,") +
           QStringLiteral("ESTADO,PROXIMAEJECUCION) VALUES (") + literal(d.codigo) + QLatin1Char(',') +
           literal(nombreTarea) + QStringLiteral(",0,'INTERVALO',") + literal(d.ejecutable) +
           QLatin1Char(',') + literal(parametros) + QLatin1Char(',') + literal(d.carpeta) +
           QStringLiteral(",'00:00',60,120,0,") + literal(d.equipo) + QStringLiteral(",'ESPERANDO',NULL)");
}

// The CASE makes the query return one row whether or not the tables exist, and 1 means both were
// found. The type 'U' asks for user tables; a view of the same name does not count.
bool ExistenTablasTareas()
{
    DB_Dll& db = gDB();
    // Marks how many errors were there before, so that the clean-up removes from the end what this
    // query added and leaves older ones alone.
    const int antes = db.gCnn.errors().count();
    ado::Recordset rs;
    bool existen = false;
    if (rs.open(QStringLiteral(
                    "SELECT CASE WHEN OBJECT_ID('dbo.TA_TAREAS_AUTOMATICAS','U') IS NOT NULL AND "
                    "OBJECT_ID('dbo.CONTROL_TAREAS_AUTOMATICAS','U') IS NOT NULL THEN 1 ELSE 0 END AS OK"),
                db.gCnn)) {
        existen = !rs.eof() && TextoCampo(rs.value(QStringLiteral("OK"))).trimmed() == QStringLiteral("1");
        rs.close();
    }
    // Any error reads as "no tables" and is not left for the next statement's caller.
    while (db.gCnn.errors().count() > antes)
        db.gCnn.errors().remove(db.gCnn.errors().count() - 1);
    return existen;
}

// A failed query and a missing row both give an empty text, which matches no list's parameters,
// since those start with "@ParametroAdicional=".
QString ParametrosTarea(const QString& codigo)
{
    DB_Dll& db = gDB();
    const int antes = db.gCnn.errors().count();
    ado::Recordset rs;
    QString parametros;
    if (rs.open(QStringLiteral("SELECT PARAMETROS FROM TA_TAREAS_AUTOMATICAS WHERE CODIGO=") +
                    literal(codigo),
                db.gCnn)) {
        if (!rs.eof())
            parametros = TextoCampo(rs.value(0));
        rs.close();
    }
    while (db.gCnn.errors().count() > antes)
        db.gCnn.errors().remove(db.gCnn.errors().count() - 1);
    return parametros;
}

bool ExisteTareaAutomatica(const QString& codigo)
{
    DB_Dll& db = gDB();
    const int antes = db.gCnn.errors().count();
    ado::Recordset rs;
    bool existe = false;
    if (rs.open(QStringLiteral("SELECT COUNT(*) AS CANTIDAD FROM TA_TAREAS_AUTOMATICAS WHERE CODIGO=") +
                    literal(codigo),
                db.gCnn)) {
        existe = !rs.eof() && TextoCampo(rs.value(QStringLiteral("Cantidad"))).trimmed().toLongLong() > 0;
        rs.close();
    }
    while (db.gCnn.errors().count() > antes)
        db.gCnn.errors().remove(db.gCnn.errors().count() - 1);
    return existe;
}

ResultadoProgramacion ProgramarTareaLista(const QString& nombreLista)
{
    const QString nombre = nombreLista.trimmed();
    if (nombre.isEmpty()) {
        dialogs().message(
            QStringLiteral("Primero seleccione o cargue una lista (solapa 'Configuracion de Listas')."),
            MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al Usuario"));
        return ResultadoProgramacion::SinLista;
    }
    // The start-up parameters end a list name at its first ";": such a task would run another list.
    if (nombre.contains(QLatin1Char(';'))) {
        dialogs().message(
            QStringLiteral("El nombre de la lista no puede contener \";\" para programarla como "
                           "tarea automatica.\nCambie el nombre de la lista y vuelva a intentarlo."),
            MsgStyle::OKOnly | MsgStyle::Exclamation, kTitulo);
        return ResultadoProgramacion::NombreInvalido;
    }
    QString carpeta = RutaAplicacion();
    const QString ejecutable = carpeta + AppInfo::exeName();
    if (AppInfo::exeName().isEmpty() || !ExisteArchivo(ejecutable)) {
        dialogs().message(QStringLiteral("No se encuentra el ejecutable:\n") + ejecutable,
                          MsgStyle::OKOnly | MsgStyle::Critical, QStringLiteral("Aviso al Usuario"));
        return ResultadoProgramacion::SinEjecutable;
    }
    if (!ExistenTablasTareas()) {
        dialogs().message(
            QStringLiteral("No estan instaladas las tablas de tareas automaticas en esta base.\n"
                           "Ejecute SQL\\TareasAutomaticas.sql antes de programar la sincronizacion."),
            MsgStyle::OKOnly | MsgStyle::Exclamation, kTitulo);
        return ResultadoProgramacion::SinTablas;
    }
    // The working folder is stored without the final "/"; the length test keeps a bare "/" from
    // becoming empty.
    if (carpeta.size() > 1 && carpeta.endsWith(QLatin1Char('/')))
        carpeta.chop(1);

    DatosTarea datos{CodigoTareaLista(nombre), nombre, ejecutable, carpeta, NombrePC()};
    // Another list whose name gives the same code keeps its task: this one takes the next free
    // code instead of silently pointing that task at itself.
    const QString parametros = QStringLiteral("@ParametroAdicional=") + nombre + QLatin1Char(';');
    // Suffixes are added to this first code, not to the last one tried, so the sequence is _2, _3
    // and not _2_3.
    const QString base = datos.codigo;
    // Stops at a free code or at one whose parameters are this list's, compared without regard to
    // case. With the code itself and _2 to _99 all held by other lists, the pass with n at 100
    // gives up.
    for (int n = 2; ExisteTareaAutomatica(datos.codigo); ++n) {
        if (ParametrosTarea(datos.codigo).trimmed().compare(parametros, Qt::CaseInsensitive) == 0)
            break;
        if (n > 99) {
            dialogs().message(
                QStringLiteral("No se pudo crear la tarea en Tarvexo:\nYa hay demasiadas tareas "
                               "de otras listas con el codigo ") +
                    base + QLatin1Char('.'),
                MsgStyle::OKOnly | MsgStyle::Critical, kTitulo);
            return ResultadoProgramacion::Fallida;
        }
        datos.codigo = base + QLatin1Char('_') + QString::number(n);
    }
    // Asked before the statement runs, because afterwards the row exists in both cases; it picks
    // between the two closing messages.
    const bool existia = ExisteTareaAutomatica(datos.codigo);

    DB_Dll& db = gDB();
    // Emptied first, so that an error found after execute belongs to this statement.
    db.gCnn.errors().clear();
    db.gCnn.execute(SentenciaTareaAutomatica(datos));
    if (!db.gCnn.errors().empty()) {
        const QString descripcion = explainedError(db.gCnn.errors().first());
        db.gCnn.errors().clear();
        dialogs().message(QStringLiteral("No se pudo crear la tarea en Tarvexo:\n") + descripcion,
                          MsgStyle::OKOnly | MsgStyle::Critical, kTitulo);
        return ResultadoProgramacion::Fallida;
    }
    // Older installations kept a desktop task per list as well; this program does not remove it
    // (the README says so), and the message does not claim it was tried.
    if (existia) {
        dialogs().message(
            QStringLiteral("La tarea centralizada fue actualizada y conserva su programacion actual."),
            MsgStyle::OKOnly | MsgStyle::Information, kTitulo);
        return ResultadoProgramacion::Actualizada;
    }
    // The 60 in this text repeats the interval that the INSERT in SentenciaTareaAutomatica writes;
    // change both together.
    dialogs().message(
        QStringLiteral("La tarea fue creada deshabilitada en Tarvexo con un intervalo sugerido de 60 "
                       "minutos.\n\nUn administrador debe revisar la frecuencia y habilitarla desde "
                       "Tareas automaticas."),
        MsgStyle::OKOnly | MsgStyle::Information, kTitulo);
    return ResultadoProgramacion::Creada;
}

} // namespace corvina
