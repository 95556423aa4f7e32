#include "pricing/CostosCompuestos.h"

#include "common/Configuracion.h"
#include "common/PasosConAviso.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "masterdata/CodigoArticulo.h"
#include "masterdata/Stock.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/Dialogs.h"
#include "pricing/ConfirmarActualizacion.h"
#include "pricing/ConsultaParametrizada.h"
#include "pricing/Replicacion.h"
#include "pricing/clsTotales.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace corvina::pricing {

namespace {

constexpr int kAnchoTarea = 4; // V_TA_Tareas.IdTarea

constexpr long kErrorNulo = 94;

ResguardoCompuestos::Copia& copiaAntesDeEscribir()
{
    static ResguardoCompuestos::Copia copia;
    return copia;
}

ResguardoCompuestos::BorradorNuevo& avisoBorradorNuevo()
{
    static ResguardoCompuestos::BorradorNuevo aviso;
    return aviso;
}

std::unique_ptr<clsTotales>& totales()
{
    static std::unique_ptr<clsTotales> t;
    return t;
}

// One step under the roll-up's handler, the platform's dialog with no routine name; a step the
// operator leaves raises RutinaAbandonada, which ends this call of the roll-up. Unattended, nobody
// can choose: the error is logged and the roll-up goes on with the next step, so that one
// composite's fault does not leave all the others at their old cost.
template <typename F> void paso(F&& f)
{
    PasosConAviso pasos(
        PasosConAviso::IgnorarDesatendido([](const NumberedError& e) { return MostrarError(e); }));
    pasos(std::forward<F>(f));
}

bool hayFila(const ado::Recordset& rs)
{
    return rs.isOpen() && !rs.eof() && !rs.bof();
}

// A column that must hold a value: Null is an invalid use of Null, as for the original.
ado::Value requerido(const ado::Recordset& rs, const QString& nombre)
{
    const ado::Value v = rs.value(nombre);
    if (v.isNull())
        throw NumberedError(kErrorNulo, QStringLiteral("Uso no válido de Null (%1)").arg(nombre));
    return v;
}

Money aMoneda(const ado::Value& v)
{
    return TextoAMoneda(TextoCampo(v));
}

// Money-rounded: to the configured number of decimals.
Money redondeado(Money m)
{
    return TextoAMoneda(FmtMoneda(m, ModoDecimales::Configurado));
}

// A statement of the roll-up: a rejected one is shown with its first error and the roll-up goes on.
void ejecutar(const QString& sql, const Valores& valores)
{
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    EjecutarConValores(sql, valores);
    if (db.gCnn.errors().count() > 0) {
        const QString descripcion = explainedError(db.gCnn.errors().first());
        db.gCnn.errors().clear();
        dialogs().message(descripcion, MsgStyle::OKOnly, QString());
    }
}

struct Ajustes {
    QString clase; // k: the supplier list-price class, "" for none
    bool mkup = false;
    bool borrador = false;
};

Ajustes leerAjustes()
{
    Ajustes a;
    a.clase = Cfg(QStringLiteral("CLASEPRECIOLISTAPROV")).trimmed();
    if (a.clase.isEmpty() && Cfg(QStringLiteral("RETAIL")) == QLatin1String("SI"))
        a.clase = QStringLiteral("1");
    a.mkup = Cfg(QStringLiteral("RespetarMKUP")) == QLatin1String("SI");
    a.borrador = Cfg(QStringLiteral("PreciosArticulosPorBorrador")) == QLatin1String("SI");
    return a;
}

// The cost of one recipe line, at the configured decimals.
Money costoLinea(const ado::Recordset& receta, double cantidad, const QString& MonedaInsumos)
{
    const QString insumo = TextoCampo(receta.value(QStringLiteral("IdArticuloInsumo")));
    ado::Recordset art;
    AbrirConValores(QStringLiteral("Select * from v_ma_articulos where ") + CondicionCodigoArticulo(),
                    ValoresCodigoArticulo(CodigoLeido(insumo)), art);
    if (!hayFila(art)) {
        gDB().CierraRecordset(art);
        return Money();
    }
    const auto precio = [&] {
        if (!totales())
            totales() = std::make_unique<clsTotales>();
        PedidoPrecio p;
        p.CodArticulo = insumo;
        p.FechaCPte = Regional::formatDate(QDate::currentDate());
        p.MonedaCpte = MonedaInsumos;
        // The input's master row is open already: the lookup prices that row instead of
        // finding the article again by its code, which leads to the same row.
        p.RsArt23 = &art;
        return totales()->ImporteLista(p);
    };
    const ado::Value unidadArt = art.value(QStringLiteral("idUnidad"));
    const ado::Value unidadFila = receta.value(QStringLiteral("IdUnidadInsumo"));
    const bool distintas = !unidadArt.isNull() && !unidadFila.isNull() &&
                           TextoCampo(unidadArt).trimmed() != TextoCampo(unidadFila).trimmed();
    Money linea;
    if (distintas) {
        QString operador, comparar;
        double coeficiente = 0;
        bool sinUnidad = false;
        const QString guardado = CodigoLeido(TextoCampo(art.value(QStringLiteral("IdArticulo"))));
        if (!IdArticuloTieneEquivalencias(guardado, TextoCampo(unidadFila).trimmed(), operador, comparar,
                                          coeficiente, sinUnidad)) {
            dialogs().message(QStringLiteral("No tiene equivalencia informada"),
                              MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("ATENCION"));
        } else {
            linea = Cy(AplicarEquivalencia(precio(), operador, coeficiente).toDouble() * cantidad);
        }
    } else {
        linea = Cy(precio().toDouble() * cantidad);
    }
    gDB().CierraRecordset(art);
    return redondeado(linea);
}

// The rows of a composite's recipe, labour and sale lists, which the family's other programs may
// hold under the other layout of its code (ValoresCodigoDe).
QString codigoDelArticulo(const QString& columna)
{
    return CondicionCodigoDe(columna, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO"));
}

// The cost of the recipe's inputs; false when the composite has no recipe rows.
bool costoMateriales(const QString& composite, const QString& MonedaInsumos, Money& total)
{
    ado::Recordset receta;
    AbrirConValores(QStringLiteral("SELECT * FROM V_MA_INSUMOS where ") +
                        codigoDelArticulo(QStringLiteral("V_MA_INSUMOS.idarticulo")),
                    ValoresCodigoDe(composite, kAnchoArticulo), receta);
    const bool conReceta = hayFila(receta);
    total = Money();
    for (; hayFila(receta); receta.moveNext()) {
        paso([&] {
            const double cantidad = requerido(receta, QStringLiteral("Cantidad")).toDouble();
            total = total + costoLinea(receta, cantidad, MonedaInsumos);
        });
    }
    gDB().CierraRecordset(receta);
    return conReceta;
}

Money costoManoDeObra(const QString& idLeido)
{
    ado::Recordset tareas;
    AbrirConValores(
        QStringLiteral("SELECT V_MA_INSUMOSTAREAS.*, V_TA_Tareas.ValorCosto AS ValorCosto FROM "
                       "V_MA_INSUMOSTAREAS INNER JOIN V_TA_Tareas ON ") +
            CondicionUnionCodigo(QStringLiteral("V_TA_Tareas.IdTarea"), QStringLiteral("V_TA_Tareas"),
                                 QStringLiteral("V_MA_INSUMOSTAREAS.IdTarea"), kAnchoTarea) +
            QStringLiteral(" WHERE ") + codigoDelArticulo(QStringLiteral("V_MA_INSUMOSTAREAS.IDARTICULO")),
        ValoresCodigoDe(CodigoLeido(idLeido), kAnchoArticulo), tareas);
    Money total;
    for (; hayFila(tareas); tareas.moveNext()) {
        paso([&] {
            Money minutos = aMoneda(requerido(tareas, QStringLiteral("Minutos")));
            const double s = requerido(tareas, QStringLiteral("Segundos")).toDouble();
            if (s < std::numeric_limits<std::int16_t>::min() || s > std::numeric_limits<std::int16_t>::max())
                raiseError(ErrorNumber::Overflow, QStringLiteral("Segundos"));
            auto segundos = static_cast<std::int16_t>(s);
            const Money horas = HorasDeMinutosSegundos(minutos, segundos);
            total = total + horas * aMoneda(requerido(tareas, QStringLiteral("ValorCosto")));
        });
    }
    gDB().CierraRecordset(tareas);
    return total;
}

void escribirArticulo(const Ajustes& a, const QString& codigo, const QString& IdArticulo, Money nuevo)
{
    if (a.clase.isEmpty()) {
        ejecutar(QStringLiteral("update v_ma_articulos set desdetrigger = 0, usuario = ?,Costo = ? where "
                                "idarticulo = ?"),
                 {gUsuarioSistema, monto(nuevo), codigo});
        return;
    }
    // The class names a column: a price class 1 to 8 its PrecioN, class 0 the cost column itself
    // (the master has no Precio0: the supplier's price is kept in COSTO).
    bool ok = false;
    const int k = a.clase.toInt(&ok);
    if (!ok || k < 0 || k > 8)
        throw NumberedError(
            ErrorNumber::InvalidArgument,
            QStringLiteral("La clase de precio de la lista del proveedor (\"%1\") no es valida")
                .arg(a.clase));
    const QString observacion = QStringLiteral("CAMBIA COSTO ") + IdArticulo.trimmed();
    if (k == 0) {
        ejecutar(QStringLiteral("update v_ma_articulos set desdetrigger = 0,usuario = ?, OBSERVACIONES = "
                                "?,Costo = ? where idarticulo = ?"),
                 {gUsuarioSistema, observacion, monto(nuevo), codigo});
        return;
    }
    ejecutar(
        QStringLiteral("update v_ma_articulos set desdetrigger = 0,usuario = ?, OBSERVACIONES = ?,Precio") +
            QString::number(k) + QStringLiteral(" = ?,Costo = ? where idarticulo = ?"),
        {gUsuarioSistema, observacion, monto(nuevo), monto(nuevo), codigo});
}

void escribirBorrador(const QString& idLeido, const QString& codigo, const ado::Value& idListaFila,
                      Money nuevo, Money precio)
{
    // The list's code as the sale row holds it. The draft and the list's header are found with it
    // in either layout; a draft row found keeps the codes it is stored with.
    QString lista = CodigoLeido(TextoCampo(idListaFila));
    DB_Dll& db = gDB();
    ado::Recordset borrador;
    Valores valores = ValoresCodigoDe(codigo, kAnchoArticulo);
    valores.emplace_back(QStringLiteral("V"));
    for (ado::Value& v : ValoresCodigo(lista, kAnchoLista))
        valores.push_back(std::move(v));
    AbrirConValores(QStringLiteral("SELECT * FROM V_MA_PRECIOS_BORRADOR WHERE ") +
                        codigoDelArticulo(QStringLiteral("IDARTICULO")) +
                        QStringLiteral(" AND TIPOLISTA = ? and ") +
                        CondicionCodigo(QStringLiteral("idlista")) +
                        OrdenCodigoPreferido(QStringLiteral("idlista"), lista, kAnchoLista),
                    valores, borrador);
    if (!borrador.isOpen())
        return;
    ado::Recordset cab;
    valores = ValoresCodigo(lista, kAnchoLista);
    valores.emplace_back(QStringLiteral("V"));
    AbrirConValores(QStringLiteral("SELECT TOP 1 NOMBRE FROM V_MA_PRECIOSCAB with(nolock) WHERE ") +
                        CondicionCodigo(QStringLiteral("IDLISTA")) + QStringLiteral(" AND TIPOLISTA = ?") +
                        OrdenCodigoPreferido(QStringLiteral("IDLISTA"), lista, kAnchoLista),
                    valores, cab);
    const QString nombre = hayFila(cab) ? TextoCampo(cab.value(0)).trimmed() : QString();
    db.CierraRecordset(cab);
    QString articulo = idLeido;
    const bool agregado = borrador.eof();
    if (agregado) {
        borrador.addNew();
        borrador.setValue(QStringLiteral("idLista"), lista);
        borrador.setValue(QStringLiteral("IdArticulo"), idLeido);
    } else {
        lista = CodigoLeido(TextoCampo(borrador.value(QStringLiteral("idLista"))));
        articulo = CodigoLeido(TextoCampo(borrador.value(QStringLiteral("IdArticulo"))));
    }
    borrador.setValue(QStringLiteral("Nombre"), nombre);
    borrador.setValue(QStringLiteral("costo"), monto(nuevo));
    borrador.setValue(QStringLiteral("Precio4"), monto(precio));
    borrador.setValue(QStringLiteral("desdetrigger"), 0);
    borrador.setValue(QStringLiteral("TipoLista"), QStringLiteral("V"));
    borrador.setValue(QStringLiteral("Usuario"), gUsuarioSistema);
    db.gCnn.errors().clear();
    if (!borrador.update()) {
        const QString descripcion =
            explainedFirstError(db.gCnn.errors(), QStringLiteral("No se pudo grabar el borrador"),
                                QStringLiteral("No se pudo grabar el borrador"));
        db.gCnn.errors().clear();
        borrador.cancelUpdate();
        db.CierraRecordset(borrador);
        dialogs().message(descripcion, MsgStyle::OKOnly, QString());
        return;
    }
    db.CierraRecordset(borrador);
    if (agregado && avisoBorradorNuevo())
        avisoBorradorNuevo()(articulo, lista);
    // The points of sale get the row once the main database has committed it.
    ReplicarAlConfirmar(QStringLiteral("V_MA_PRECIOS_BORRADOR"), OperacionReplicacion::Grabar,
                        {{QStringLiteral("IDARTICULO"), articulo},
                         {QStringLiteral("TIPOLISTA"), QStringLiteral("V")},
                         {QStringLiteral("idlista"), lista}});
}

void preciosVenta(const Ajustes& a, const QString& codigo, const QString& idLeido, Money nuevo)
{
    ado::Recordset precios;
    AbrirConValores(QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE ") +
                        codigoDelArticulo(QStringLiteral("IDARTICULO")) +
                        QStringLiteral(" AND TIPOLISTA='V'"),
                    ValoresCodigoDe(codigo, kAnchoArticulo), precios);
    for (; hayFila(precios); precios.moveNext()) {
        paso([&] {
            QCoreApplication::processEvents();
            QString id = TextoCampo(precios.value(QStringLiteral("IdArticulo")));
            // The row is written back under the code it is stored with.
            const QString idFila = CodigoLeido(id);
            const Money precio =
                CalcularPrecioArticulo(id, nuevo, aMoneda(requerido(precios, QStringLiteral("Utilidad"))),
                                       aMoneda(requerido(precios, QStringLiteral("Precio4"))), false,
                                       requerido(precios, QStringLiteral("ConIva")).toBool());
            if (!a.borrador) {
                ejecutar(QStringLiteral(
                             "UPDATE V_MA_PRECIOS SET DESDETRIGGER = 0,usuario = ?, COSTO = ?, PRECIO4 =? "
                             "WHERE IDARTICULO =  ? AND TIPOLISTA='V' AND IDLISTA=?"),
                         {gUsuarioSistema, monto(nuevo), monto(precio), idFila,
                          precios.value(QStringLiteral("idLista"))});
            } else {
                escribirBorrador(idLeido, codigo, precios.value(QStringLiteral("idLista")), nuevo, precio);
            }
        });
    }
    gDB().CierraRecordset(precios);
}

class ConVentana : public CostosCompuestos {
public:
    void RecalcularCompuestos(const QString& IdArticulo) override
    {
        // The confirmation, driven without a window.
        ConfirmarActualizacion confirmar;
        confirmar.ArticuloPrincipal = IdArticulo;
        confirmar.Insumos = true;
        confirmar.Form_Activate();
        confirmar.EnSilencio = true;
        confirmar.cmdAutorizar_Click();
    }
    QStringList RecalcularCompuestosDeLista(const QStringList& Articulos) override
    {
        return ActualizarCostoCompuestosDeLista(Articulos, QString());
    }
};

std::shared_ptr<CostosCompuestos>& instancia()
{
    static std::shared_ptr<CostosCompuestos> s = std::make_shared<ConVentana>();
    return s;
}

} // namespace

// The family's other programs write recipes: a recipe row reaches its composite under either
// layout of the code it holds. The composite found is then carried by the code its article row
// holds (IdCompuesto, through CodigoLeido): its recipe, labour, article row and sale prices are
// the rows held under that code.
const QString& SentenciaCompuestosDeInsumo()
{
    static const QString sentencia =
        QStringLiteral("SELECT v_ma_insumos.*, V_MA_ARTICULOS.IDARTICULO AS IdCompuesto, "
                       "V_MA_ARTICULOS.DESCRIPCION AS Descripcion, V_MA_ARTICULOS.COSTO AS Costo FROM "
                       "V_MA_INSUMOS INNER JOIN V_MA_ARTICULOS ON ") +
        CondicionUnionCodigo(QStringLiteral("V_MA_ARTICULOS.IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                             QStringLiteral("V_MA_INSUMOS.IdArticulo"), kAnchoArticulo) +
        QStringLiteral(" where ") + CondicionCodigo(QStringLiteral("V_MA_INSUMOS.idarticuloINSUMO")) +
        QStringLiteral(" and v_ma_articulos.ActualizaCosto = 1");
    return sentencia;
}

Money HorasDeMinutosSegundos(Money& Minutos, std::int16_t& Segundos)
{
    Minutos = Minutos + Cy(Segundos / 60.0);
    return Cy(Minutos.toDouble() / 60.0);
}

Money CalcularPrecioArticulo(QString& IdArticulo, Money pBase, Money pUtilidad, Money pFinal,
                             bool pCalUtilidad, bool VentaCIVA)
{
    Money tasa;
    bool exento = false;
    ado::Recordset rs;
    AbrirConValores(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE ") + CondicionCodigoArticulo(),
                    ValoresCodigoArticulo(IdArticulo), rs);
    // The caller gets the article's code as its row holds it, or this program's layout when no
    // article answers.
    IdArticulo = hayFila(rs) ? CodigoLeido(TextoCampo(rs.value(QStringLiteral("IdArticulo"))))
                             : FmtCodigo(IdArticulo, kAnchoArticulo);
    if (hayFila(rs)) {
        const ado::Value t = rs.value(QStringLiteral("TasaIVA"));
        if (t.isNull()) {
            gDB().CierraRecordset(rs);
            throw NumberedError(kErrorNulo, QStringLiteral("Uso no válido de Null (TasaIVA)"));
        }
        tasa = TextoAMoneda(TextoCampo(t));
        const ado::Value ex = rs.value(QStringLiteral("Exento"));
        exento = !TextoCampo(ex).isEmpty() && ex.toBool();
    }
    gDB().CierraRecordset(rs);
    const bool conIva = VentaCIVA && !exento;
    const auto tasaGeneral = [&] {
        if (tasa.isZero()) {
            const QString piva = Cfg(QStringLiteral("piva"));
            if (piva.trimmed().isEmpty() || (TextoAMoneda(piva).isZero() && !Money::parse(piva)))
                throw NumberedError(ErrorNumber::TypeMismatch,
                                    QStringLiteral("No coinciden los tipos (piva)"));
            tasa = TextoAMoneda(piva);
        }
    };
    const auto porTexto = [](double v) { return TextoAMoneda(QString::number(v, 'g', 15)); };

    if (pCalUtilidad) {
        if (pBase > Money()) {
            if (conIva) {
                tasaGeneral();
                const double divisor = 1.0 + tasa.toDouble() / 100.0;
                if (divisor == 0.0)
                    raiseError(ErrorNumber::DivisionByZero);
                const Money neto = TextoAMoneda(FmtMoneda(
                    QString::number(pFinal.toDouble() / divisor, 'g', 15), ModoDecimales::Configurado));
                return Cy((neto.toDouble() / pBase.toDouble() - 1.0) * 100.0);
            }
            return porTexto((pFinal.toDouble() / pBase.toDouble() - 1.0) * 100.0);
        }
        return pFinal > Money() ? Money::fromInt(100) : Money();
    }
    if (pUtilidad.isZero())
        return pBase;
    const double v = pBase.toDouble() * (pUtilidad.toDouble() / 100.0 + 1.0);
    if (conIva) {
        tasaGeneral();
        return porTexto((tasa.toDouble() / 100.0 + 1.0) * v);
    }
    return porTexto(v);
}

ResguardoCompuestos::ResguardoCompuestos(Copia copia, BorradorNuevo borradorNuevo)
    : m_anterior(std::move(copiaAntesDeEscribir())), m_borradorAnterior(std::move(avisoBorradorNuevo()))
{
    copiaAntesDeEscribir() = std::move(copia);
    avisoBorradorNuevo() = std::move(borradorNuevo);
}

ResguardoCompuestos::~ResguardoCompuestos()
{
    copiaAntesDeEscribir() = std::move(m_anterior);
    avisoBorradorNuevo() = std::move(m_borradorAnterior);
}

void ReiniciarTotalesCompuestos()
{
    totales().reset();
}

namespace {

// One composite, as read by a composites query (idLeido), after a change of IdArticulo: its cost
// from its recipe and labour, written with its sale prices.
void recalcular(const Ajustes& a, const QString& idLeido, const QString& IdArticulo,
                const QString& MonedaInsumos)
{
    const QString codigo = CodigoLeido(idLeido);
    Money nuevo;
    bool conReceta = false;
    paso([&] { conReceta = costoMateriales(codigo, MonedaInsumos, nuevo); });
    // A composite whose prices could not be copied first is not changed.
    if (conReceta && copiaAntesDeEscribir())
        conReceta = copiaAntesDeEscribir()(idLeido);
    if (conReceta) {
        paso([&] { nuevo = nuevo + costoManoDeObra(idLeido); });
        paso([&] { escribirArticulo(a, codigo, IdArticulo, nuevo); });
        if (a.mkup)
            paso([&] { preciosVenta(a, codigo, idLeido, nuevo); });
    }
}

// One call of the roll-up. A nested call is given the settings its outer call has just read (one
// thread: nothing can change them in between).
void actualizar(BarraProgreso* FormularioProgreso, const QString& IdArticulo, const QString& MonedaInsumos,
                bool NivelPrincipal, const Ajustes* heredados)
{
    ado::Recordset compuestos;
    try {
        Ajustes a;
        if (heredados)
            a = *heredados;
        else
            paso([&] { a = leerAjustes(); });
        paso([&] {
            AbrirConValores(SentenciaCompuestosDeInsumo(), ValoresCodigo(IdArticulo, kAnchoArticulo),
                            compuestos);
        });
        const long filas = compuestos.isOpen() ? compuestos.recordCount() : 0;
        long posicion = 1;
        if (NivelPrincipal && FormularioProgreso) {
            FormularioProgreso->setMin(0);
            FormularioProgreso->setMax(100);
        }
        for (; hayFila(compuestos); compuestos.moveNext()) {
            if (NivelPrincipal) {
                if (FormularioProgreso && filas > 0)
                    FormularioProgreso->setValue(static_cast<int>(posicion * 100 / filas));
                ++posicion;
            }
            const QString idLeido = TextoCampo(compuestos.value(QStringLiteral("IdCompuesto")));
            recalcular(a, idLeido, IdArticulo, MonedaInsumos);
            if (NivelPrincipal)
                actualizar(FormularioProgreso, idLeido, MonedaInsumos, false, &a);
        }
    } catch (const RutinaAbandonada&) {
    }
    gDB().CierraRecordset(compuestos);
}

} // namespace

void ActualizarCostoCompuestos(BarraProgreso* FormularioProgreso, const QString& IdArticulo,
                               const QString& MonedaInsumos, bool NivelPrincipal)
{
    actualizar(FormularioProgreso, IdArticulo, MonedaInsumos, NivelPrincipal, nullptr);
}

QStringList ActualizarCostoCompuestosDeLista(const QStringList& Articulos, const QString& MonedaInsumos)
{
    Ajustes a;
    try {
        paso([&] { a = leerAjustes(); });
    } catch (const RutinaAbandonada&) {
        return {};
    }
    // A code in either stored layout, and as the caller gives it, is one key.
    const auto clave = [](const QString& id) { return id.trimmed().toUpper(); };
    // A composite is keyed by the code its article row holds: two articles holding one code in the
    // two layouts are two composites. The key sorts as its code's first key does.
    const auto claveCompuesto = [&](const QString& idLeido) {
        return clave(idLeido) + QLatin1Char('\x01') + CodigoLeido(idLeido);
    };
    struct Compuesto {
        QString idLeido; // as the composites query read it
        QString descripcion;
        QString origen;     // the article whose change reached it (the remark of a price class)
        QSet<QString> usan; // the keys of the composites of the set that use it
        int pendientes = 0; // composites of the set it uses that are not computed yet
    };
    // The composites of an article (code as its article row holds it, description), asked once: the
    // roll-up changes no recipe.
    QHash<QString, std::vector<std::pair<QString, QString>>> leidos;
    const auto compuestosDe = [&](const QString& id) {
        const QString k = clave(id);
        if (const auto it = leidos.constFind(k); it != leidos.constEnd())
            return *it;
        std::vector<std::pair<QString, QString>> lista;
        ado::Recordset rs;
        try {
            paso([&] {
                AbrirConValores(SentenciaCompuestosDeInsumo(), ValoresCodigo(id, kAnchoArticulo), rs);
            });
        } catch (const RutinaAbandonada&) {
        }
        for (; hayFila(rs); rs.moveNext())
            lista.emplace_back(TextoCampo(rs.value(QStringLiteral("IdCompuesto"))),
                               TextoCampo(rs.value(QStringLiteral("Descripcion"))).trimmed());
        gDB().CierraRecordset(rs);
        leidos.insert(k, lista);
        return lista;
    };
    // The set: the composites of each changed article, and theirs (two levels, as a single call).
    // The articles are walked by code, so that the remark of each composite does not depend on
    // the order in which they changed.
    std::map<QString, QString> cambiados;
    for (const QString& articulo : Articulos)
        cambiados.emplace(clave(articulo), articulo);
    std::map<QString, Compuesto> conjunto;
    const auto agregar = [&](const std::pair<QString, QString>& leido, const QString& origen) {
        auto [it, nuevo] = conjunto.try_emplace(claveCompuesto(leido.first));
        if (nuevo) {
            it->second.idLeido = leido.first;
            it->second.descripcion = leido.second;
            it->second.origen = origen;
        }
    };
    for (const auto& [k, articulo] : cambiados) {
        for (const auto& compuesto : compuestosDe(articulo)) {
            agregar(compuesto, articulo);
            for (const auto& deCompuesto : compuestosDe(compuesto.first))
                agregar(deCompuesto, compuesto.first);
        }
    }
    // Who uses whom inside the set.
    for (auto& [k, c] : conjunto) {
        for (const auto& deCompuesto : compuestosDe(c.idLeido)) {
            const auto usa = conjunto.find(claveCompuesto(deCompuesto.first));
            if (usa != conjunto.end() && !c.usan.contains(usa->first)) {
                c.usan.insert(usa->first);
                ++usa->second.pendientes;
            }
        }
    }
    // Each composite once its inputs of the set are computed; the ready ones by code.
    QStringList circulos;
    std::set<QString> listos;
    for (const auto& [k, c] : conjunto)
        if (c.pendientes == 0)
            listos.insert(k);
    std::set<QString> hechos;
    while (hechos.size() < conjunto.size()) {
        if (listos.empty()) {
            // Every composite left waits on another one left: going back from the first by code,
            // through the first of its inputs left, comes round to a circle.
            QString k;
            for (const auto& [clavePendiente, c] : conjunto) {
                if (!hechos.contains(clavePendiente)) {
                    k = clavePendiente;
                    break;
                }
            }
            std::vector<QString> camino;
            while (std::find(camino.begin(), camino.end(), k) == camino.end()) {
                camino.push_back(k);
                for (const auto& [otra, c] : conjunto) {
                    if (!hechos.contains(otra) && c.usan.contains(k)) {
                        k = otra;
                        break;
                    }
                }
            }
            const auto inicio = std::find(camino.begin(), camino.end(), k);
            std::vector<QString> circulo(inicio, camino.end());
            std::reverse(circulo.begin(), circulo.end());
            const auto primero = std::min_element(circulo.begin(), circulo.end());
            std::rotate(circulo.begin(), primero, circulo.end());
            QStringList nombres;
            for (const QString& miembro : circulo) {
                const Compuesto& c = conjunto.at(miembro);
                nombres << c.idLeido.trimmed() +
                               (c.descripcion.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" (") + c.descripcion + QLatin1Char(')'));
            }
            nombres << nombres.constFirst();
            circulos << nombres.join(QStringLiteral(" -> "));
            listos.insert(circulo.front());
            conjunto.at(circulo.front()).pendientes = 0;
        }
        const QString k = *listos.begin();
        listos.erase(listos.begin());
        hechos.insert(k);
        const Compuesto& c = conjunto.at(k);
        try {
            recalcular(a, c.idLeido, c.origen, MonedaInsumos);
        } catch (const RutinaAbandonada&) {
        }
        for (const QString& otra : c.usan) {
            Compuesto& d = conjunto.at(otra);
            if (!hechos.contains(otra) && d.pendientes > 0 && --d.pendientes == 0)
                listos.insert(otra);
        }
    }
    return circulos;
}

CostosCompuestos& costosCompuestos()
{
    return *instancia();
}

std::shared_ptr<CostosCompuestos> setCostosCompuestos(std::shared_ptr<CostosCompuestos> servicio)
{
    auto anterior = instancia();
    instancia() = servicio ? std::move(servicio) : std::make_shared<ConVentana>();
    return anterior;
}

} // namespace corvina::pricing
