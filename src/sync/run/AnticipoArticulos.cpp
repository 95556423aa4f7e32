#include "sync/run/AnticipoArticulos.h"

#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/koranet/KoraUtil.h"
#include "pricing/ConsultaParametrizada.h"
#include "sync/run/ColumnasArticulo.h"

#include <QVarLengthArray>

#include <algorithm>

namespace corvina::sync {

namespace {

using pricing::AbrirConValores;
using pricing::Valores;

// Values a statement: a few hundred keep each statement short and its plan one seek a value.
constexpr qsizetype kPorSentencia = 400;

QStringView sinBlancosIniciales(QStringView t)
{
    qsizetype i = 0;
    while (i < t.size() && t.at(i) == u' ')
        ++i;
    return t.mid(i);
}

// A value as the collation tells values apart.
QString claveExacta(QStringView t)
{
    return ado::sqlServerTextKey(t);
}

// The same without its leading blanks: the two layouts of a code, and the trimmed column and the
// values compared with it, share it.
QString claveSuelta(QStringView t)
{
    return ado::sqlServerTextKey(sinBlancosIniciales(t));
}

// Where each key's column is among the look-up's columns, and how the statements compare it.
struct ColumnaClave {
    int columna;
    bool recortada;
};
constexpr std::array<ColumnaClave, AnticipoArticulos::kClaves> kColumnasClave{{
    {cCodigoArtProveedor, false},
    {cDescripcion, false},
    {cIdArticulo, false},
    {cCodigoBarra, true},
}};

QString marcas(qsizetype n)
{
    QString r = QStringLiteral("?,").repeated(n);
    r.chop(1);
    return r;
}

// The statement that reads the articles of a key's values, as the rows' own statements compare
// the column (the barcode trimmed: the same expression, sought along its index); the accounts'
// values come first.
QString sentenciaClave(AnticipoArticulos::Clave clave, qsizetype cuentas, qsizetype valores)
{
    QString sql = SentenciaColumnasArticulo() + QStringLiteral(" WHERE ");
    if (cuentas > 0)
        sql += QStringLiteral("CUENTAPROVEEDOR IN (") + marcas(cuentas) + QStringLiteral(") AND ");
    switch (clave) {
    case AnticipoArticulos::kCodigoProveedor:
        sql += QStringLiteral("CODIGOARTPROVEEDOR IN (");
        break;
    case AnticipoArticulos::kDescripcion:
        sql += QStringLiteral("DESCRIPCION IN (");
        break;
    case AnticipoArticulos::kIdArticulo:
        sql += QStringLiteral("IDARTICULO IN (");
        break;
    case AnticipoArticulos::kCodigoBarra:
    case AnticipoArticulos::kClaves:
        sql += QStringLiteral("ltrim(rtrim(CODIGOBARRA)) IN (");
        break;
    }
    return sql + marcas(valores) + QLatin1Char(')');
}

// Whether a stored value meets a condition, as the database compares it; nothing when only the
// database can tell (a value that is no text).
std::optional<bool> cumple(const ado::Value& guardado, const CondicionArticulo& c)
{
    if (guardado.isNull())
        return false;
    const QString* t = std::get_if<QString>(&guardado.storage());
    if (!t)
        return std::nullopt;
    const QStringView comparado = c.recortada ? sinBlancosIniciales(*t) : QStringView(*t);
    for (const QString& v : c.valores)
        if (ado::compareSqlServerText(comparado, v) == 0)
            return true;
    return false;
}

// Each value once, as the collation tells them apart.
QStringList distintos(const QStringList& valores)
{
    QStringList r;
    QSet<QString> vistos;
    for (const QString& v : valores)
        if (!vistos.contains(claveExacta(v))) {
            vistos.insert(claveExacta(v));
            r << v;
        }
    return r;
}

// Whether no price-list row lies under the other layout of the list's code (the list's rows are
// named by its code as the header holds it, one of the two layouts the statements name; a code in
// neither names both). Nothing when the database failed.
std::optional<bool> listaEnUnaDisposicion(const QString& idLista)
{
    const QString recortada = idLista.trimmed();
    const QString alineada = CodigoAlineadoEn(recortada, kAnchoLista);
    if (recortada.isEmpty() || (idLista != recortada && idLista != alineada))
        return false;
    if (recortada == alineada)
        return true; // a code as wide as the column has one layout
    DB_Dll& db = gDB();
    ado::Recordset rs;
    db.gCnn.errors().clear();
    AbrirConValores(QStringLiteral("SELECT TOP 1 IDLISTA FROM V_MA_PRECIOS WHERE IDLISTA = ?"),
                    {idLista == recortada ? alineada : recortada}, rs);
    if (rs.state() == ado::adStateClosed || db.gCnn.errors().count() > 0) {
        db.gCnn.errors().clear();
        return std::nullopt;
    }
    const bool una = rs.eof();
    db.CierraRecordset(rs);
    return una;
}

// Of the articles read (their codes as stored), those under whose other layout no price-list row
// nor draft lies, asked with one statement per 400 articles. None when the database failed: their
// rows name both layouts.
QSet<QString> articulosUnaDisposicion(const QStringList& guardados)
{
    QSet<QString> r;
    QStringList preguntar;
    for (const QString& guardado : guardados) {
        if (claveExacta(guardado) == claveExacta(OtraDisposicion(guardado, kAnchoArticulo)))
            r.insert(guardado); // a code as wide as the column has one layout
        else
            preguntar << guardado;
    }
    DB_Dll& db = gDB();
    QSet<QString> ocupadas; // the other layouts that hold rows, as the collation keys them
    for (qsizetype desde = 0; desde < preguntar.size(); desde += kPorSentencia) {
        const qsizetype n = std::min<qsizetype>(kPorSentencia, preguntar.size() - desde);
        Valores valores;
        valores.reserve(static_cast<std::size_t>(2 * n));
        for (int tabla = 0; tabla < 2; ++tabla)
            for (qsizetype i = desde; i < desde + n; ++i)
                valores.emplace_back(OtraDisposicion(preguntar.at(i), kAnchoArticulo));
        ado::Recordset rs;
        db.gCnn.errors().clear();
        AbrirConValores(QStringLiteral("SELECT IDARTICULO FROM V_MA_PRECIOS WHERE IDARTICULO IN (") +
                            marcas(n) +
                            QStringLiteral(") UNION ALL SELECT IDARTICULO FROM V_MA_PRECIOS_BORRADOR WHERE "
                                           "IDARTICULO IN (") +
                            marcas(n) + QLatin1Char(')'),
                        valores, rs);
        if (rs.state() == ado::adStateClosed || db.gCnn.errors().count() > 0) {
            db.gCnn.errors().clear();
            return {};
        }
        for (; !rs.eof(); rs.moveNext())
            ocupadas.insert(claveExacta(TextoCampo(rs.value(0))));
        db.CierraRecordset(rs);
    }
    for (const QString& guardado : std::as_const(preguntar))
        if (!ocupadas.contains(claveExacta(OtraDisposicion(guardado, kAnchoArticulo))))
            r.insert(guardado);
    return r;
}

} // namespace

void AnticipoArticulos::olvidar()
{
    m_activo = false;
    m_version.reset();
    m_pedido = Pedido();
    m_columnas.reset();
    m_articulos.clear();
    m_porId.clear();
    m_indices = {};
    m_cuentasVistas.clear();
    m_tocados = {};
    m_respondidos = {};
    m_comprasLeidas = false;
    m_codigosCompra.clear();
    m_listasCompra.clear();
    m_compras.clear();
    m_unaDisposicion.clear();
    m_listaUnaDisposicion = false;
}

bool AnticipoArticulos::leer(const Pedido& pedido, std::optional<qint64> version)
{
    olvidar();
    m_pedido = pedido;
    m_version = version;
    const std::optional<bool> lista = listaEnUnaDisposicion(pedido.idListaPrecios);
    if (!lista)
        return false;
    m_listaUnaDisposicion = *lista;
    const auto fallar = [this] {
        olvidar();
        return false;
    };
    if (!pedido.codigosCompra.isEmpty() && !leerCompras(pedido.codigosCompra, pedido.listasCompra))
        return fallar();
    for (int k = 0; k < kClaves; ++k) {
        QStringList valores = pedido.valores[static_cast<std::size_t>(k)];
        // The articles the purchase list's rows name, as the rows' statements then ask for them.
        if (k == kIdArticulo)
            for (const std::vector<FilaCompra>& filas : std::as_const(m_compras))
                for (const FilaCompra& f : filas)
                    valores << f.idArticulo << CodigoAlineadoEn(f.idArticulo, kAnchoArticulo);
        if (!valores.isEmpty() && !leerIndice(static_cast<Clave>(k), valores,
                                              k == kCodigoProveedor ? pedido.cuentas : QStringList()))
            return fallar();
    }
    QStringList guardados;
    guardados.reserve(static_cast<qsizetype>(m_articulos.size()));
    for (const Articulo& a : m_articulos)
        guardados << TextoCampo(a.fila[cIdArticulo]);
    m_unaDisposicion = articulosUnaDisposicion(guardados);
    m_activo = true;
    return true;
}

bool AnticipoArticulos::releer(std::optional<qint64> version)
{
    const std::array<QSet<QString>, kClaves> tocados = m_tocados;
    Pedido pedido = m_pedido;
    const auto sinTocados = [](QStringList& valores, const QSet<QString>& de) {
        valores.removeIf([&de](const QString& v) { return de.contains(claveSuelta(v)); });
    };
    // Nor are the values already answered to a row read again: the rows that ran need them no
    // more, and a later row that names one asks the database.
    for (int k = 0; k < kClaves; ++k) {
        sinTocados(pedido.valores[static_cast<std::size_t>(k)], tocados[static_cast<std::size_t>(k)]);
        sinTocados(pedido.valores[static_cast<std::size_t>(k)], m_respondidos[static_cast<std::size_t>(k)]);
    }
    sinTocados(pedido.codigosCompra, tocados[kCodigoProveedor]);
    const bool leido = leer(pedido, version);
    m_tocados = tocados;
    return leido;
}

bool AnticipoArticulos::leerIndice(Clave clave, const QStringList& valores, const QStringList& cuentas)
{
    Indice& indice = m_indices[static_cast<std::size_t>(clave)];
    indice.leido = true;
    const QStringList cuentasDistintas = distintos(cuentas);
    Valores valoresCuentas;
    for (const QString& c : cuentasDistintas) {
        indice.cuentas.insert(claveExacta(c));
        valoresCuentas.emplace_back(c);
    }
    QStringList nuevos;
    for (const QString& v : valores) {
        const QString k = claveExacta(v);
        if (indice.consultados.contains(k))
            continue;
        indice.consultados.insert(k);
        indice.valores << v;
        nuevos << v;
    }
    for (qsizetype desde = 0; desde < nuevos.size(); desde += kPorSentencia) {
        const qsizetype n = std::min<qsizetype>(kPorSentencia, nuevos.size() - desde);
        Valores todos = valoresCuentas;
        for (qsizetype i = desde; i < desde + n; ++i)
            todos.emplace_back(nuevos.at(i));
        if (!agregarArticulos(sentenciaClave(clave, static_cast<qsizetype>(valoresCuentas.size()), n), todos,
                              clave))
            return false;
    }
    return true;
}

bool AnticipoArticulos::agregarArticulos(const QString& sql, const std::vector<ado::Value>& valores,
                                         Clave clave)
{
    DB_Dll& db = gDB();
    ado::Recordset rs;
    db.gCnn.errors().clear();
    AbrirConValores(sql, valores, rs);
    if (rs.state() == ado::adStateClosed || db.gCnn.errors().count() > 0) {
        db.gCnn.errors().clear();
        return false;
    }
    if (!m_columnas) {
        m_columnas = rs.sharedColumns();
        if (!m_columnas || !ConColumnasArticulo(*m_columnas))
            return false;
    }
    Indice& indice = m_indices[static_cast<std::size_t>(clave)];
    const int columna = kColumnasClave[static_cast<std::size_t>(clave)].columna;
    for (; !rs.eof(); rs.moveNext()) {
        std::vector<ado::Value> fila = rs.takeRow();
        if (fila.size() != m_columnas->size())
            return false;
        const QString* id = std::get_if<QString>(&fila[cIdArticulo].storage());
        const QString* valor = std::get_if<QString>(&fila[static_cast<std::size_t>(columna)].storage());
        // A value that is no text compares in ways only the database knows.
        if (!id || !valor)
            return false;
        const QString suelta = claveSuelta(*valor);
        const QString claveId = claveExacta(*id);
        std::size_t pos = m_articulos.size();
        if (const auto it = m_porId.constFind(claveId); it != m_porId.cend()) {
            pos = *it;
        } else {
            m_articulos.push_back(Articulo{std::move(fila), false});
            m_porId.insert(claveId, pos);
        }
        std::vector<std::size_t>& filas = indice.filas[suelta];
        if (std::find(filas.begin(), filas.end(), pos) == filas.end())
            filas.push_back(pos);
    }
    db.CierraRecordset(rs);
    return true;
}

bool AnticipoArticulos::leerCompras(const QStringList& codigos, const QStringList& listas)
{
    m_comprasLeidas = true;
    m_listasCompra = listas;
    QStringList nuevos;
    for (const QString& c : codigos) {
        const QString k = claveExacta(c);
        if (m_codigosCompra.contains(k))
            continue;
        m_codigosCompra.insert(k);
        nuevos << c;
    }
    DB_Dll& db = gDB();
    for (qsizetype desde = 0; desde < nuevos.size(); desde += kPorSentencia) {
        const qsizetype n = std::min<qsizetype>(kPorSentencia, nuevos.size() - desde);
        Valores valores;
        for (const QString& l : listas)
            valores.emplace_back(l);
        for (qsizetype i = desde; i < desde + n; ++i)
            valores.emplace_back(nuevos.at(i));
        ado::Recordset rs;
        db.gCnn.errors().clear();
        AbrirConValores(
            QStringLiteral("SELECT IDARTICULO, IDARTICULOPROVEEDOR FROM V_MA_PRECIOS WHERE TIPOLISTA = "
                           "'C' AND IDLISTA IN (") +
                marcas(listas.size()) + QStringLiteral(") AND idarticuloproveedor IN (") + marcas(n) +
                QLatin1Char(')'),
            valores, rs);
        if (rs.state() == ado::adStateClosed || db.gCnn.errors().count() > 0) {
            db.gCnn.errors().clear();
            return false;
        }
        for (; !rs.eof(); rs.moveNext()) {
            const ado::Value valor = rs.value(1);
            const QString* codigo = std::get_if<QString>(&valor.storage());
            if (!codigo)
                return false;
            m_compras[claveSuelta(*codigo)].push_back(FilaCompra{*codigo, TextoCampo(rs.value(0))});
        }
        db.CierraRecordset(rs);
    }
    return true;
}

AnticipoArticulos::Respuesta AnticipoArticulos::responder(const std::vector<CondicionArticulo>& condiciones,
                                                          ado::Recordset& rs, ado::Connection* cn,
                                                          bool& unaDisposicion)
{
    unaDisposicion = false;
    if (!m_activo)
        return Respuesta::Preguntar;
    // The condition on a column the articles were read by.
    const Indice* indice = nullptr;
    const CondicionArticulo* porClave = nullptr;
    Clave clave = kClaves;
    for (const CondicionArticulo& c : condiciones) {
        for (int k = 0; k < kClaves && !indice; ++k) {
            const ColumnaClave& cc = kColumnasClave[static_cast<std::size_t>(k)];
            if (cc.columna == c.columna && cc.recortada == c.recortada &&
                m_indices[static_cast<std::size_t>(k)].leido) {
                indice = &m_indices[static_cast<std::size_t>(k)];
                porClave = &c;
                clave = static_cast<Clave>(k);
            }
        }
        if (indice)
            break;
    }
    if (!indice)
        return Respuesta::Preguntar;
    // Codes read for some accounts alone answer only statements that name no other.
    if (clave == kCodigoProveedor && !indice->cuentas.isEmpty()) {
        const auto cuenta =
            std::find_if(condiciones.begin(), condiciones.end(), [](const CondicionArticulo& c) {
                return c.columna == cCuentaProveedor && !c.recortada;
            });
        if (cuenta == condiciones.end())
            return Respuesta::Preguntar;
        // Every row of a list names the same accounts: those found among them last are not looked
        // for again.
        if (cuenta->valores != m_cuentasVistas) {
            for (const QString& v : cuenta->valores)
                if (!indice->cuentas.contains(claveExacta(v)))
                    return Respuesta::Preguntar;
            m_cuentasVistas = cuenta->valores;
        }
    }
    QVarLengthArray<std::size_t, 8> candidatos;
    QVarLengthArray<QString, 4> sueltas;
    for (const QString& v : porClave->valores) {
        const QString exacta = claveExacta(v);
        // The key keeps a blank a blank: without its leading blanks it is the value's loose key.
        const QStringView sinBlancos = sinBlancosIniciales(exacta);
        const QString suelta = sinBlancos.size() == exacta.size() ? exacta : sinBlancos.toString();
        if (!indice->consultados.contains(exacta) ||
            m_tocados[static_cast<std::size_t>(clave)].contains(suelta))
            return Respuesta::Preguntar;
        sueltas.push_back(suelta);
        const auto filas = indice->filas.constFind(suelta);
        if (filas == indice->filas.cend())
            continue;
        for (const std::size_t pos : *filas)
            if (std::find(candidatos.begin(), candidatos.end(), pos) == candidatos.end())
                candidatos.push_back(pos);
    }
    std::optional<std::size_t> elegido;
    for (const std::size_t pos : candidatos) {
        // A row took this one already, and may have written it.
        if (m_articulos[pos].tomado)
            return Respuesta::Preguntar;
        bool todas = true;
        for (const CondicionArticulo& c : condiciones) {
            const std::optional<bool> si =
                cumple(m_articulos[pos].fila[static_cast<std::size_t>(c.columna)], c);
            if (!si)
                return Respuesta::Preguntar;
            if (!*si) {
                todas = false;
                break;
            }
        }
        if (!todas)
            continue;
        // Two articles answer, and the database's order decides.
        if (elegido)
            return Respuesta::Preguntar;
        elegido = pos;
    }
    for (const QString& suelta : sueltas)
        m_respondidos[static_cast<std::size_t>(clave)].insert(suelta);
    ado::ResultSet resultado{m_columnas, {}};
    if (elegido) {
        Articulo& a = m_articulos[*elegido];
        unaDisposicion = m_unaDisposicion.contains(TextoCampo(a.fila[cIdArticulo]));
        resultado.rows.push_back(std::move(a.fila));
        a.tomado = true;
    }
    rs.openFromResult(std::move(resultado), cn);
    return elegido ? Respuesta::Encontrado : Respuesta::Ninguno;
}

std::optional<std::optional<QString>> AnticipoArticulos::articuloDeCompra(const QStringList& codigos,
                                                                          const QStringList& listas) const
{
    if (!m_activo || !m_comprasLeidas || listas.size() != m_listasCompra.size())
        return std::nullopt;
    for (qsizetype i = 0; i < listas.size(); ++i)
        if (claveExacta(listas.at(i)) != claveExacta(m_listasCompra.at(i)))
            return std::nullopt;
    std::vector<const FilaCompra*> encontradas;
    for (const QString& c : codigos) {
        const QString suelta = claveSuelta(c);
        if (!m_codigosCompra.contains(claveExacta(c)) || m_tocados[kCodigoProveedor].contains(suelta))
            return std::nullopt;
        const auto it = m_compras.constFind(suelta);
        if (it == m_compras.cend())
            continue;
        for (const FilaCompra& f : *it)
            if (ado::compareSqlServerText(f.codigo, c) == 0 &&
                std::find(encontradas.begin(), encontradas.end(), &f) == encontradas.end())
                encontradas.push_back(&f);
    }
    // Two rows answer and the database's order decides.
    if (encontradas.size() > 1)
        return std::nullopt;
    if (encontradas.empty())
        return std::optional<QString>();
    return std::optional<QString>(encontradas.front()->idArticulo);
}

bool AnticipoArticulos::leida(Clave clave) const
{
    return m_activo && (m_indices[static_cast<std::size_t>(clave)].leido ||
                        (clave == kCodigoProveedor && m_comprasLeidas));
}

void AnticipoArticulos::tocar(Clave clave, const QString& valor)
{
    if (leida(clave))
        m_tocados[static_cast<std::size_t>(clave)].insert(claveSuelta(valor));
}

} // namespace corvina::sync
