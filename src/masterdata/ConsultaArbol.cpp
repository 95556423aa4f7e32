/*
 * Turns a query of codes and descriptions into a tree in memory and hands back what is picked in
 * it. Nodes sit in one vector and name their parent by index, while m_porClave finds a node by its
 * lower-case key; both are emptied together and otherwise only grow, so an index holds until the
 * next load. Cargar chooses the loader from the text of sql, and BuscarF5 edits that text and
 * loads again. Aceptar and Cancelar set the results before they emit cerrar, so a listener can
 * read them at once.
 */
#include "masterdata/ConsultaArbol.h"

#include "common/AvisoError.h"
#include "data/DB_Dll.h"
#include "masterdata/ConsultaStock.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"

#include <QHash>

namespace corvina {

namespace {
constexpr int kNivelesMarca = 6;
}

ConsultaArbol::ConsultaArbol(QObject* parent) : QObject(parent) {}

// The inner query gives a family the highest code that is both lower and shorter than its own:
// with 01, 0102, 0103 and 010301, the last gets 0103. As that code is lower, ORDER BY IdFamilia
// puts the parent's row before the child's, which the loader needs.
QString ConsultaArbol::SentenciaFamilias()
{
    return QStringLiteral("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, ") +
           QStringLiteral("(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  ") +
           QStringLiteral(" Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < "
                          "Len(LTrim(RTrim(b.IdFamilia)))) ") +
           QStringLiteral(
               " ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' "
               "ORDER BY IdFamilia");
}

// Selection and marks are dropped here without a signal of their own; recargado follows at the end
// of the load.
void ConsultaArbol::iniciarArbol()
{
    m_nodos.clear();
    m_porClave.clear();
    m_seleccionado = -1;
    m_nodos.push_back({QStringLiteral("A"), QStringLiteral("Consulta..."), -1, false});
    m_porClave.insert(QStringLiteral("a"), 0);
}

int ConsultaArbol::agregar(const QString& codigo, const QString& descripcion, int padre)
{
    const QString clave = QLatin1Char('A') + codigo;
    // Keys ignore case, so 12a and 12A collide, and an empty code collides with the root. Such a
    // row is reported and left out, and the load goes on.
    if (m_porClave.contains(clave.toLower())) {
        AvisoError(ErrorInfo{35602,
                             QStringLiteral("La clave ") + clave + QStringLiteral(" ya existe en el árbol."),
                             QStringLiteral("Corvina")},
                   18, QStringLiteral("ArmarTreeVAutomatico"));
        return -1;
    }
    m_nodos.push_back({clave, codigo + QStringLiteral(" - ") + descripcion, padre, false});
    const int nuevo = static_cast<int>(m_nodos.size()) - 1;
    m_porClave.insert(clave.toLower(), nuevo);
    return nuevo;
}

void ConsultaArbol::Cargar()
{
    Valores = QStringList();
    if (sql.contains(QStringLiteral("v_ta_familias"), Qt::CaseInsensitive))
        ArmarTreeVFamilias();
    else
        ArmarTreeVAutomatico();
}

void ConsultaArbol::ArmarTreeVFamilias()
{
    iniciarArbol();
    sql = SentenciaFamilias();
    ado::Recordset rs;
    gDB().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    // If the query did not open, the loop is skipped and the tree is left with its root.
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        const QString codigo = TextoCampo(rs.value(0));
        const ado::Value relativo = rs.value(2);
        // A family without a relative, or whose relative has no node, hangs from the root at index
        // 0.
        const int padre =
            relativo.isNull() ? 0 : m_porClave.value((QLatin1Char('A') + TextoCampo(relativo)).toLower(), 0);
        agregar(codigo, TextoCampo(rs.value(1)), padre);
    }
    gDB().CierraRecordset(rs);
    emit recargado();
}

void ConsultaArbol::ArmarTreeVAutomatico()
{
    iniciarArbol();
    ado::Recordset rs;
    gDB().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    // The loop reads two columns, so a narrower query is refused; recargado is still emitted
    // because the old nodes are already gone.
    if (rs.isOpen() && rs.fieldCount() < 2) {
        AvisoError(ErrorInfo{3265, QStringLiteral("La consulta debe devolver un código y una descripción."),
                             QStringLiteral("Corvina")},
                   18, QStringLiteral("ArmarTreeVAutomatico"));
        gDB().CierraRecordset(rs);
        emit recargado();
        return;
    }
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        const QString codigo = TextoCampo(rs.value(0));
        const QString clave = (QLatin1Char('A') + codigo).toLower();
        // The parent is the node with the longest key that begins the new key ("A", the root,
        // begins them all).
        int padre = 0;
        // With nodes a, a1 and a12, the key a123 tries a12 first and finds it. Only nodes loaded
        // so far count, so the query should list shorter codes before longer ones.
        for (qsizetype largo = clave.size() - 1; largo >= 1; --largo)
            if (const auto it = m_porClave.constFind(clave.left(largo)); it != m_porClave.constEnd()) {
                padre = it.value();
                break;
            }
        agregar(codigo, TextoCampo(rs.value(1)), padre);
    }
    gDB().CierraRecordset(rs);
    emit recargado();
}

std::vector<int> ConsultaArbol::hijos(int nodo) const
{
    std::vector<int> r;
    for (size_t i = 0; i < m_nodos.size(); ++i)
        if (m_nodos[i].padre == nodo)
            r.push_back(static_cast<int>(i));
    return r;
}

void ConsultaArbol::setSeleccionado(int nodo)
{
    if (nodo < -1 || nodo >= static_cast<int>(m_nodos.size()) || nodo == m_seleccionado)
        return;
    m_seleccionado = nodo;
    emit seleccionCambiada(nodo);
}

bool ConsultaArbol::marcado(int nodo) const
{
    return nodo >= 0 && nodo < static_cast<int>(m_nodos.size()) && m_nodos[static_cast<size_t>(nodo)].marcado;
}

void ConsultaArbol::MarcarNodo(int nodo, bool marca)
{
    if (nodo < 0 || nodo >= static_cast<int>(m_nodos.size()))
        return;
    m_nodos[static_cast<size_t>(nodo)].marcado = marca;
    // One pass gathers the children of all nodes, which spares a full scan by hijos for each node
    // visited.
    std::vector<std::vector<int>> hijosDe(m_nodos.size());
    for (size_t i = 0; i < m_nodos.size(); ++i)
        if (m_nodos[i].padre >= 0)
            hijosDe[static_cast<size_t>(m_nodos[i].padre)].push_back(static_cast<int>(i));
    std::vector<int> nivel{nodo};
    // The first turn marks the direct children and the sixth the last level reached; nodes below
    // that keep their marks.
    for (int n = 0; n < kNivelesMarca && !nivel.empty(); ++n) {
        std::vector<int> siguiente;
        for (int p : nivel)
            for (int h : hijosDe[static_cast<size_t>(p)]) {
                m_nodos[static_cast<size_t>(h)].marcado = marca;
                siguiente.push_back(h);
            }
        nivel = std::move(siguiente);
    }
    emit marcasCambiadas();
}

void ConsultaArbol::setTextoBusqueda(const QString& texto)
{
    m_textoBusqueda = texto;
    // The first match in load order wins. "12 - Pintura" splits into 12 and Pintura, while the
    // root has no hyphen and is compared whole, so an empty text selects the root.
    for (size_t i = 0; i < m_nodos.size(); ++i) {
        const QString& t = m_nodos[i].texto;
        const qsizetype guion = t.indexOf(QLatin1Char('-'));
        const QString codigo = guion < 0 ? QString() : t.left(guion).trimmed();
        const QString descripcion = guion < 0 ? t : t.mid(guion + 1).trimmed();
        if (codigo.startsWith(texto, Qt::CaseInsensitive) ||
            descripcion.startsWith(texto, Qt::CaseInsensitive)) {
            setSeleccionado(static_cast<int>(i));
            return;
        }
    }
}

void ConsultaArbol::BuscarF5()
{
    const qsizetype p = sql.indexOf(QStringLiteral("order by"), 0, Qt::CaseInsensitive);
    const QString cabeza = p < 0 ? sql : sql.left(p);
    const QString cola = p < 0 ? QString() : sql.mid(p);
    const QString patron = TextoLiteralLike(m_textoBusqueda);
    const QString condicion = QStringLiteral("Descripcion like ") +
                              PatronLike(QLatin1Char('%') + patron + QLatin1Char('%')) + QLatin1Char(' ');
    // In a query loaded by ArmarTreeVAutomatico, which keeps sql, a second search finds the where
    // of the first and narrows it further.
    const QString union_ = sql.contains(QStringLiteral("where"), Qt::CaseInsensitive)
                               ? QStringLiteral(" and ")
                               : QStringLiteral(" where ");
    sql = cabeza + union_ + condicion + cola;
    m_textoBusqueda.clear();
    Cargar();
}

void ConsultaArbol::NuevaBusqueda()
{
    if (sql.contains(QStringLiteral("v_ta_familias"), Qt::CaseInsensitive))
        ArmarTreeVFamilias();
    else
        ArmarTreeVAutomatico();
}

QString ConsultaArbol::buscarValor(const QString& codigo) const
{
    DB_Dll& db = gDB();
    const QString campo = CampoDevuelto.trimmed().toUpper();
    // The value is read from the row, so it comes back as the table holds it. A row with an empty
    // value still counts as found, so for CODIGO the search moves on to MA_CUENTAS only when
    // TA_CCOSTO has no row.
    auto leer = [&](const QString& tabla, const QString& columna) -> std::optional<QString> {
        ado::Recordset rs;
        if (db.ExisteEnTabla(tabla, codigo, columna, &rs, 8, QString(), true))
            return TextoCampo(rs, columna);
        return std::nullopt;
    };
    if (campo == QStringLiteral("IDFAMILIA"))
        return leer(QStringLiteral("@admin_V_TA_FAMILIAS"), QStringLiteral("IDFAMILIA")).value_or(QString());
    if (campo == QStringLiteral("IDPOSICION"))
        return leer(QStringLiteral("MA_POSICIONES"), QStringLiteral("IDPOSICION")).value_or(QString());
    if (campo == QStringLiteral("CODIGO")) {
        if (auto v = leer(QStringLiteral("TA_CCOSTO"), QStringLiteral("CODIGO")))
            return *v;
        return leer(QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO")).value_or(QString());
    }
    return QString();
}

bool ConsultaArbol::Aceptar()
{
    const QString campo = CampoDevuelto.trimmed().toUpper();
    const bool conocido = campo == QStringLiteral("IDFAMILIA") || campo == QStringLiteral("IDPOSICION") ||
                          campo == QStringLiteral("CODIGO");
    if (!CheckBoxes) {
        const QString codigo =
            m_seleccionado >= 0 ? m_nodos[static_cast<size_t>(m_seleccionado)].codigo() : QString();
        // With another CampoDevuelto, ValorDevuelto keeps its earlier value, and cerrar is emitted
        // all the same.
        if (conocido)
            ValorDevuelto = buscarValor(codigo);
    } else {
        // Cancelar leaves Valores without a list, so one is made here; an existing list is added
        // to, not replaced.
        if (!Valores)
            Valores = QStringList();
        for (const Nodo& n : m_nodos) {
            if (!n.marcado)
                continue;
            if (campo == QStringLiteral("IDFAMILIA") || campo == QStringLiteral("CODIGO")) {
                Valores->append(n.codigo().trimmed());
            } else if (campo == QStringLiteral("IDPOSICION")) {
                ado::Recordset rs;
                if (gDB().ExisteEnTabla(QStringLiteral("MA_POSICIONES"), n.codigo(),
                                        QStringLiteral("IDPOSICION"), &rs, 8, QString(), true))
                    Valores->append(TextoCampo(rs, QStringLiteral("IDPOSICION")));
            }
        }
    }
    emit cerrar();
    return true;
}

void ConsultaArbol::Cancelar()
{
    ValorDevuelto = QString();
    CmpsDevueltos.clear();
    // Having no list tells a cancelled choice from one accepted with nothing marked, which leaves
    // a list in place.
    Valores.reset();
    emit cerrar();
}

} // namespace corvina
