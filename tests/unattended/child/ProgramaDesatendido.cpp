// A small program that starts as the unattended road does: no window, the unattended message
// service, the main database opened from its arguments, a stand-in run, and the exit code of
// SincronizarListaSilenciosa. The tests run it as a child process with its input closed.
//
//   programa_desatendido <connection string> <parameter value>

#include "unattended/EjecutorSincronizacion.h"
#include "unattended/LogSincronizacion.h"
#include "unattended/SincronizacionDesatendida.h"

#include "data/DB_Dll.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/Dialogs.h"

#include <QCoreApplication>

namespace {

using namespace corvina;

// Counts the list's runs in its row and asks a question nobody is there to answer.
class CorridaDePrueba : public EjecutorSincronizacion {
public:
    ResultadoSincronizacion sincronizar(const QString& nombreLista) override
    {
        gDB().EjecutaConsultaSQL(
            QStringLiteral(
                "UPDATE V_TA_TREVALO SET Actualizados = ISNULL(Actualizados, 0) + 1 WHERE Proveedor = ") +
            SQLValue(ado::Value(nombreLista), QStringLiteral("'")));
        const int respuesta =
            MostrarMensaje(QStringLiteral("Desea continuar?"), MsgStyle::YesNo | MsgStyle::Question,
                           QStringLiteral("Sincronizar"));
        ResultadoSincronizacion r;
        r.correcto = respuesta == AnswerNo;
        r.actualizados = 1;
        return r;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 64;
    setDialogs(makeDialogosDesatendidos());
    DB_Dll& db = gDB();
    db.OpenServerADODB(false, 3, args.at(1));
    if (!db.gOpenFlag)
        return 65;
    setEjecutorSincronizacion(std::make_shared<CorridaDePrueba>());
    return SincronizarListaSilenciosa(args.at(2));
}
