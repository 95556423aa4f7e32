// A run of one list in a process of its own, on a database file another process writes too: the
// run tests start it as a child beside their own undo or run.
//
//   corrida_lista <database file> <list> [<stretches> <ready file> <go file>]
//
// Its stretches hold 50 rows each. With the last three it stops right after the commit of its
// <stretches>-th stretch of rows (holding nothing), writes <ready file> and goes on once <go file>
// exists. It prints the reception's number and the list's
// counters ("recepcion 3 altas 0 actualizados 40 sincambios 0 errores 0") and every message of the
// run on a line of its own ("mensaje: ..."); its exit code is 0 when the list ran whole.

#include "support/ForwardingBackend.h"
#include "sync/run/Sincronizacion.h"
#include "sync/run/child/Hija.h"

#include <QCoreApplication>
#include <utility>

namespace {

using namespace corvina;

// The real backend, stopping once after the commit of a given stretch of rows (a commit that
// carries history rows).
class PausaTrasTramo : public test::ForwardingBackend {
public:
    PausaTrasTramo(int tramos, QString listo, QString sigue)
        : ForwardingBackend(ado::makeSqliteBackend()), m_faltan(tramos), m_listo(std::move(listo)),
          m_sigue(std::move(sigue))
    {
    }
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        if (sql.contains(QLatin1String("INSERT INTO V_AV_AzeciosProvHis"), Qt::CaseInsensitive))
            m_conFilas = true;
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    bool commit(ado::ErrorList& errors) override
    {
        const bool hecho = ForwardingBackend::commit(errors);
        if (std::exchange(m_conFilas, false) && m_faltan > 0 && --m_faltan == 0)
            test::esperarQueSiga(m_listo, m_sigue);
        return hecho;
    }

private:
    bool m_conFilas = false;
    int m_faltan;
    QString m_listo;
    QString m_sigue;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 6)
        return 64;
    if (args.size() == 6)
        gDB().gCnn.setBackend(std::make_unique<PausaTrasTramo>(args.at(3).toInt(), args.at(4), args.at(5)));
    sync::FijarFilasPorTramo(50);
    if (!test::abrirBaseDeLaPrueba(args.at(1)))
        return 65;
    sync::PedidoSincronizacion pedido;
    pedido.listas = {args.at(2)};
    pedido.silencioso = true;
    const sync::ResultadoSincronizacion r = sync::SincronizarListas(pedido);
    for (const sync::ResultadoLista& l : r.listas)
        test::linea(QStringLiteral("recepcion %1 altas %2 actualizados %3 sincambios %4 errores %5")
                        .arg(r.NroTransmision)
                        .arg(l.contadores.Altas)
                        .arg(l.contadores.Actualizados)
                        .arg(l.contadores.SinCambios)
                        .arg(l.contadores.Errores));
    return r.completa ? 0 : 1;
}
