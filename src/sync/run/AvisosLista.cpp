#include "sync/run/AvisosLista.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace corvina::sync {

namespace {

constexpr int kGruposMostrados = 3; // causes shown one by one; the rest are counted in one line
constexpr int kValoresMostrados = 3;
constexpr qsizetype kLargoValor = 24;

// The causes whose report text names the cell's value: rejections of the same cause are one line,
// with the values they saw. `texto` and `aclaracion` are the pattern's captures as the line says
// them; `valor` the capture of the value.
struct FormaRechazo {
    QRegularExpression patron;
    QString texto;
    int valor;
    int aclaracion; // 0: none
};

const std::vector<FormaRechazo>& formas()
{
    static const std::vector<FormaRechazo> tabla = {
        // "Precio no numerico: 12.50 (la columna se lee con "," como separador decimal)"
        {QRegularExpression(QStringLiteral("^(.+ no numeric(?:o|a|os|as)): (.*?)"
                                           "(?: \\((la columna se lee con .+ como separador decimal)\\))?$"),
                            QRegularExpression::DotMatchesEverythingOption),
         QStringLiteral("\\1"), 2, 3},
        // "Descripcion: la celda tiene el error #REF! de la planilla"
        {QRegularExpression(QStringLiteral("^(.+): la celda tiene el error (.+) de la planilla$"),
                            QRegularExpression::DotMatchesEverythingOption),
         QStringLiteral("\\1 con un error de la planilla"), 2, 0},
    };
    return tabla;
}

QString cantidad(long n, bool fila)
{
    if (fila)
        return n == 1 ? QStringLiteral("1 fila rechazada") : QStringLiteral("%1 filas rechazadas").arg(n);
    return n == 1 ? QStringLiteral("1 error") : QStringLiteral("%1 errores").arg(n);
}

} // namespace

QString AclaracionMarca(QChar marca)
{
    return QStringLiteral(" (la columna se lee con \"%1\" como separador decimal)").arg(marca);
}

void AvisosLista::nota(const QString& texto)
{
    const QString t = texto.trimmed();
    if (!t.isEmpty() && !m_notas.contains(t))
        m_notas << t;
}

void AvisosLista::rechazo(const QString& error, bool fila)
{
    Grupo grupo;
    grupo.fila = fila;
    QString valor;
    QString clave;
    for (const FormaRechazo& forma : formas()) {
        const QRegularExpressionMatch m = forma.patron.match(error);
        if (!m.hasMatch())
            continue;
        grupo.texto = forma.texto;
        grupo.texto.replace(QStringLiteral("\\1"), m.captured(1));
        grupo.conValores = true;
        // (A cell may hold line breaks: each line a person reads is one line.)
        valor = m.captured(forma.valor).simplified();
        if (forma.aclaracion > 0)
            grupo.aclaracion = m.captured(forma.aclaracion);
        clave = grupo.texto + u'\t' + grupo.aclaracion;
        break;
    }
    if (!grupo.conValores) {
        // Lines that differ only in their numbers (the line of a file, a code) are one cause.
        static const QRegularExpression kNumeros(QStringLiteral("[0-9]+"));
        grupo.texto = error.simplified();
        clave = QString(grupo.texto).replace(kNumeros, QStringLiteral("#"));
    }
    clave += fila ? QStringLiteral("\tf") : QStringLiteral("\te");
    auto it = m_indice.constFind(clave);
    if (it == m_indice.constEnd()) {
        it = m_indice.insert(clave, m_grupos.size());
        m_grupos.push_back(std::move(grupo));
    }
    Grupo& g = m_grupos[*it];
    ++g.cuenta;
    if (!g.conValores && g.texto != error.simplified())
        g.distintos = true;
    if (!g.conValores || valor.isEmpty() || g.valores.contains(valor))
        return;
    if (g.valores.size() < kValoresMostrados)
        g.valores << valor;
    else
        g.masValores = true;
}

void AvisosLista::rechazosComoEn(const AvisosLista& antes)
{
    m_grupos = antes.m_grupos;
    m_indice = antes.m_indice;
}

QStringList AvisosLista::lineas() const
{
    QStringList lineas = m_notas;
    std::vector<std::size_t> orden(m_grupos.size());
    std::iota(orden.begin(), orden.end(), std::size_t{0});
    std::stable_sort(orden.begin(), orden.end(), [this](std::size_t a, std::size_t b) {
        return m_grupos[a].cuenta > m_grupos[b].cuenta;
    });
    long resto = 0;
    for (std::size_t k = 0; k < orden.size(); ++k) {
        const Grupo& g = m_grupos[orden[k]];
        if (k >= std::size_t(kGruposMostrados) && orden.size() > std::size_t(kGruposMostrados) + 1) {
            resto += g.cuenta;
            continue;
        }
        QString linea = cantidad(g.cuenta, g.fila);
        if (!g.conValores) {
            linea += !g.distintos ? QStringLiteral(": ")
                     : g.fila     ? QStringLiteral("; la primera: ")
                                  : QStringLiteral("; el primero: ");
            lineas << linea + g.texto;
            continue;
        }
        QStringList valores;
        for (const QString& v : g.valores)
            valores << (v.size() > kLargoValor ? v.left(kLargoValor) + QStringLiteral("...") : v);
        QString entre = valores.join(QStringLiteral(", "));
        if (g.masValores)
            entre += QStringLiteral("...");
        if (!g.aclaracion.isEmpty())
            entre += (entre.isEmpty() ? QString() : QStringLiteral("; ")) + g.aclaracion;
        linea += QStringLiteral(": ") + g.texto;
        if (!entre.isEmpty())
            linea += QStringLiteral(" (") + entre + u')';
        lineas << linea;
    }
    if (resto > 0)
        lineas
            << QStringLiteral("%1 por otras causas: vea el reporte de la lista.").arg(cantidad(resto, false));
    return lineas;
}

} // namespace corvina::sync
