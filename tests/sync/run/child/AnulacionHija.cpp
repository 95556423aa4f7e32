// The undo of a reception in a process of its own, on a database file another process works on
// too: the run tests start it as a child beside their own undo.
//
//   anulacion_hija <database file> <reception> [<ready file> <go file>]
//
// With the last two it stops before it takes its turn, once it has asked whether the reception was
// undone already (holding nothing): it writes <ready file> and goes on once <go file> exists. It
// prints one line: "ok <0|1> ya <0|1> rechazada <0|1> articulos <n> filas <n> creados <n>", and the
// undo's error (when any) or closing message on the next.

#include "data/Sesion.h"
#include "pricing/AnulacionRecepcion.h"
#include "support/ForwardingBackend.h"
#include "sync/run/child/Hija.h"

#include <QCoreApplication>
#include <utility>

namespace {

using namespace corvina;

// The real backend, stopping once at the first transaction that begins after the question whether
// the reception was undone (the undo's first look at its reception's mark).
class PausaAntesDelTurno : public test::ForwardingBackend {
public:
    PausaAntesDelTurno(QString listo, QString sigue)
        : ForwardingBackend(ado::makeSqliteBackend()), m_listo(std::move(listo)), m_sigue(std::move(sigue))
    {
    }
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        if (!m_hecha && sql.contains(QLatin1String("V_AV_AzeciosAnuladas"), Qt::CaseInsensitive))
            m_preguntada = true;
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    bool beginTransaction(ado::ErrorList& errors) override
    {
        if (m_preguntada && !m_hecha) {
            m_hecha = true;
            test::esperarQueSiga(m_listo, m_sigue);
        }
        return ForwardingBackend::beginTransaction(errors);
    }

private:
    bool m_preguntada = false;
    bool m_hecha = false;
    QString m_listo;
    QString m_sigue;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 5)
        return 64;
    if (args.size() == 5)
        gDB().gCnn.setBackend(std::make_unique<PausaAntesDelTurno>(args.at(3), args.at(4)));
    if (!test::abrirBaseDeLaPrueba(args.at(1)))
        return 65;
    gUsuarioSistema = QStringLiteral("hija");
    const int n = args.at(2).toInt();
    const pricing::ResultadoAnulacion r = pricing::AnularRecepcion(n, QStringLiteral("COSTO"));
    test::linea(QStringLiteral("ok %1 ya %2 rechazada %3 articulos %4 filas %5 creados %6")
                    .arg(r.ok ? 1 : 0)
                    .arg(r.yaAnulada ? 1 : 0)
                    .arg(r.rechazada ? 1 : 0)
                    .arg(r.articulos)
                    .arg(r.filas)
                    .arg(r.creados));
    test::linea(r.ok ? pricing::MensajeAnulacion(n, r) : r.error);
    return 0;
}
