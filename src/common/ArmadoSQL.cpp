#include "common/ArmadoSQL.h"

#include "common/Auditoria.h"
#include "common/AvisoError.h"

#include "data/DB_Dll.h"
#include "platform/ado/LockWait.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"

#include <algorithm>

namespace corvina {

ListaCamposSQL gCamposSQL;

namespace {

const QChar kCR = QLatin1Char('\r');

QString unirCampos(const ListaCamposSQL& pares)
{
    QStringList nombres;
    for (const CampoSQL& par : pares)
        nombres << par.campo;
    return nombres.join(QLatin1Char(','));
}

QString unirValores(const ListaCamposSQL& pares)
{
    QStringList valores;
    for (const CampoSQL& par : pares)
        valores << par.valor;
    return valores.join(QLatin1Char(','));
}

// Adds a pair whose literal is already written.
void agregarLiteral(const QString& campo, const QString& literal, bool reiniciar)
{
    if (reiniciar)
        gCamposSQL.clear();
    gCamposSQL.push_back(CampoSQL{campo, literal});
}

} // namespace

void AgregarCampoSQL(const QString& campo, QString& valor, const QString& tipo, bool reiniciar)
{
    valor.remove(QLatin1Char('\''));
    const QString literal = valor.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0
                                ? QStringLiteral("Null")
                                : SQLValue(ado::Value(valor), tipo);
    agregarLiteral(campo, literal, reiniciar);
}

void AgregarCampoTipado(const ado::Recordset& campos, QString& campo, const QString& valor, bool reiniciar)
{
    campo.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const int indice = campos.fieldIndex(campo);
    if (indice < 0)
        throw NumberedError(3265, QStringLiteral("No se encontró el campo «%1» en la tabla.").arg(campo));
    const ado::Field campoTabla = campos.field(indice);
    const int tipo = campoTabla.type;

    QString texto = valor;
    if (ADOText(tipo)) {
        if (texto.trimmed().isEmpty()) {
            texto = QStringLiteral("Null");
        } else if (campoTabla.definedSize >= 30) {
            texto = texto.trimmed();
        } else {
            // Short columns hold codes: laid out the way codes are stored, so that lookups by
            // code find the row.
            texto = FmtCodigo(texto, static_cast<int>(campoTabla.definedSize));
        }
        AgregarCampoSQL(campo, texto, QStringLiteral("'"), reiniciar);
    } else if (ADONumeric(tipo) || ADOCurrency(tipo)) {
        AgregarCampoSQL(campo, texto, QStringLiteral("@"), reiniciar);
    } else if (ADOBoolean(tipo)) {
        QString bandera = TextoABooleano(texto, true) ? QStringLiteral("1") : QStringLiteral("0");
        AgregarCampoSQL(campo, bandera, QStringLiteral("'"), reiniciar);
    } else if (adodate(tipo)) {
        // The date goes into the statement as an unambiguous literal, never as regional text
        // the server could read day and month swapped.
        const std::optional<QDateTime> fecha = Regional::parseDateTime(texto);
        if (!fecha || texto.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            agregarLiteral(campo, QStringLiteral("Null"), reiniciar);
        else
            agregarLiteral(campo, SQLValue(ado::Value(*fecha), QStringLiteral("'")), reiniciar);
    } else {
        AgregarCampoSQL(campo, texto, QStringLiteral("'"), reiniciar);
    }
}

void ArmarSentencia(ListaCamposSQL& pares, QStringList& lote, const QString& tabla, bool actualizar,
                    QString& condicion, bool conservarCampos)
{
    QString sentencia;
    if (actualizar) {
        QStringList asignaciones;
        for (const CampoSQL& par : pares)
            asignaciones << par.campo + QStringLiteral(" = ") + par.valor;
        if (!condicion.contains(QLatin1String("WHERE"), Qt::CaseInsensitive))
            condicion = QStringLiteral(" WHERE ") + condicion;
        sentencia = QStringLiteral("UPDATE ") + tabla + QStringLiteral(" SET ") +
                    asignaciones.join(QLatin1Char(',')) + QLatin1Char(' ') + condicion;
    } else {
        sentencia = QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + unirCampos(pares) +
                    QStringLiteral(") VALUES (") + unirValores(pares) + QLatin1Char(')');
    }
    lote << sentencia;
    if (!conservarCampos)
        pares = ListaCamposSQL(1);
}

void ArmarValoresInsert(QString& prefijo, ListaCamposSQL& pares, bool reiniciar)
{
    prefijo += QLatin1Char('(') + unirCampos(pares) + QStringLiteral(") VALUES (") + unirValores(pares) +
               QLatin1Char(')');
    if (reiniciar)
        pares.clear();
}

namespace {

// The batch met another program's lock and did not get it: the operator gave the wait up, or it
// lasted the whole time-out.
bool esperaSinBloqueo(const ado::ErrorList& errores)
{
    return std::any_of(errores.begin(), errores.end(),
                       [](const ado::Error& e) { return ado::isCancelledWait(e) || ado::isLockTimeout(e); });
}

// Reads the errors the batch left: first native number and the collected lines. Returns false
// when there are none.
bool recogerErrores(ado::ErrorList& errores, long& nativo, QString& texto, QString& textoError,
                    QString& aviso, bool ignorarDuplicado, bool ignorarClaveForanea)
{
    if (errores.empty())
        return false;
    nativo = errores.first().nativeError;
    texto.clear();
    // With several entries the last one is the provider's summary of the others.
    const int lineas = errores.count() == 1 ? 1 : errores.count() - 1;
    bool propios = true;
    for (int i = 0; i < lineas; ++i) {
        const ado::Error& e = errores.item(i);
        // The data layer's own errors have no server number: a "0 : " would lead their sentence.
        if (e.nativeError != 0)
            texto += QString::number(e.nativeError) + QStringLiteral(" : ");
        texto += e.description + QStringLiteral("\r\n");
        propios = propios && isSpanishErrorText(e.description);
    }
    // The error rows keep the engine's lines; a person reads them after a Spanish sentence.
    ado::Error resumen = errores.first();
    resumen.description = texto.trimmed();
    aviso = propios ? texto : explainedError(resumen);
    textoError = texto;
    if ((ignorarDuplicado && (nativo == 2627 || nativo == 2601)) || (ignorarClaveForanea && nativo == 547)) {
        textoError = errores.first().description;
        texto.clear();
    }
    errores.clear();
    return true;
}

} // namespace

void GActualizarDatoScript(const QStringList& lote, bool& hayError, long& nroError, bool ignorarDuplicado,
                           bool ignorarClaveForanea, QString& script, QString& textoError,
                           bool mostrarMensaje)
{
    hayError = false;
    QString unido;
    for (const QString& entrada : lote) {
        if (!entrada.trimmed().isEmpty())
            unido += kCR + entrada;
    }
    if (unido.isEmpty())
        return;

    for (;;) {
        try {
            QString transaccion = QStringLiteral("BEGIN TRANSACTION ") + kCR + kCR + unido + kCR;
            script = transaccion;

            DB_Dll& db = gDB();
            ado::ErrorList& errores = db.gCnn.errors();
            // Only this batch's errors decide its fate: an entry an earlier caller left behind
            // must not roll back a batch that succeeded.
            errores.clear();
            db.EjecutaConsultaSQL(transaccion);

            long nativo = 0;
            QString texto;
            QString aviso;
            const bool sinBloqueo = esperaSinBloqueo(errores);
            hayError = recogerErrores(errores, nativo, texto, textoError, aviso, ignorarDuplicado,
                                      ignorarClaveForanea);
            bool sinBloqueoAlConfirmar = false;
            if (!hayError) {
                db.EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION"));
                // A commit the database refuses (a lock held by another program) stored nothing:
                // that is a failure like any other, and the transaction must not stay open.
                sinBloqueoAlConfirmar = esperaSinBloqueo(errores);
                hayError = recogerErrores(errores, nativo, texto, textoError, aviso, ignorarDuplicado,
                                          ignorarClaveForanea);
            }
            if (hayError) {
                db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION"));
                errores.clear();
                QString proceso = AppInfo::exeName();
                // The lock was not had (the operator stopped waiting, or the time-out ran out):
                // nothing was refused, and the error row would only wait for the same lock again.
                if (!sinBloqueo && !sinBloqueoAlConfirmar)
                    RegistrarErrorAux(transaccion, proceso, nativo, texto);
                if (!texto.trimmed().isEmpty() && mostrarMensaje)
                    dialogs().message(aviso, MsgStyle::Critical, QStringLiteral("Aviso al Operador!"));
            }
            nroError = nativo;
            return;
        } catch (const NumberedError& e) {
            const int respuesta = AvisoError(e, 18, QStringLiteral("GActualizarDatoScript"));
            if (respuesta != AnswerRetry)
                return;
        }
    }
}

QString AdaptarSQLOracle(const QString& sentencia)
{
    if (!gDB().gConnString.contains(QLatin1String("oracle"), Qt::CaseInsensitive))
        return sentencia;
    if (ContarPalabras(sentencia) < 2) {
        if (sentencia.trimmed().compare(QLatin1String("LEN"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("LENGTH");
        return sentencia;
    }
    if (!sentencia.contains(QLatin1String("top "), Qt::CaseInsensitive))
        return sentencia;
    const qsizetype p = sentencia.indexOf(QLatin1String("top"), 0, Qt::CaseInsensitive);
    const QString izquierda = sentencia.left(p);
    const QString resto = sentencia.mid(p + 3);
    const qsizetype asterisco = resto.indexOf(QLatin1Char('*'));
    if (asterisco < 0)
        throw NumberedError(ErrorNumber::InvalidArgument,
                            QStringLiteral("La sentencia no tiene \"*\" después del número de TOP."));
    const QString n = resto.left(asterisco);
    const QString cola = resto.mid(asterisco + 1);
    return izquierda + QStringLiteral(" * ") + cola + QStringLiteral(" WHERE ROWNUM <= ") + n;
}

} // namespace corvina
