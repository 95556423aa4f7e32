/*
 * Holds the review rows in memory and keeps row numbers steady for callers that address cells by
 * row and column. Row 0 carries the titles and row 1 exists from the reset on, so
 * m_primeraEnBlanco tells an unused row 1 from a filled one. A caller asks NuevaFila for a row,
 * fills it through the setters, and can give it back with QuitarUltimaFila. Positions out of range
 * are ignored on writing and read as empty or 0.
 */
#include "importassistant/GrillaPrecios.h"

#include "data/CodigoDisposiciones.h"

namespace corvina::importassistant {

const QStringList& GrillaPrecios::Titulos()
{
    // The order must follow the Columna enum, because titles are placed by position; a new column
    // needs its entry here, in Anchos and in kColumnas.
    static const QStringList titulos{QStringLiteral("Aplicar"),
                                     QStringLiteral("Estado"),
                                     QStringLiteral("Codigo proveedor"),
                                     QStringLiteral("Codigo de barra"),
                                     QStringLiteral("Descripcion recibida"),
                                     QStringLiteral("IdArticulo"),
                                     QStringLiteral("Descripcion Kora"),
                                     QStringLiteral("Clase"),
                                     QStringLiteral("Precio actual"),
                                     QStringLiteral("Precio recibido"),
                                     QStringLiteral("Uds x Bl"),
                                     QStringLiteral("Precio nuevo"),
                                     QStringLiteral("Diferencia"),
                                     QStringLiteral("Diferencia %"),
                                     QStringLiteral("Score"),
                                     QStringLiteral("Exento")};
    return titulos;
}

const std::array<int, GrillaPrecios::kColumnas>& GrillaPrecios::Anchos()
{
    // Too few values here would still compile, with the last columns silently getting width 0.
    static const std::array<int, kColumnas> anchos{700,  1300, 1600, 1500, 3100, 1500, 2800, 900,
                                                   1300, 1300, 800,  1300, 1300, 1200, 900,  0};
    return anchos;
}

void GrillaPrecios::InicializarGrilla()
{
    m_filas.assign(2, Fila{});
    for (int c = 0; c < kColumnas; ++c)
        m_filas[0].celdas[static_cast<std::size_t>(c)] = Titulos().at(c);
    m_primeraEnBlanco = true;
}

QString GrillaPrecios::TextMatrix(int fila, int columna) const
{
    // Row 0 can be read, so the titles are available through this call, while setTextMatrix
    // refuses to write there.
    if (fila < 0 || fila >= Rows() || columna < 0 || columna >= kColumnas)
        return QString();
    return m_filas[static_cast<std::size_t>(fila)].celdas[static_cast<std::size_t>(columna)];
}

void GrillaPrecios::setTextMatrix(int fila, int columna, const QString& texto)
{
    if (fila < 1 || fila >= Rows() || columna < 0 || columna >= kColumnas)
        return;
    Fila& f = m_filas[static_cast<std::size_t>(fila)];
    f.celdas[static_cast<std::size_t>(columna)] = texto;
    // Typing a code replaces the key that setArticulo stored. Writing the trimmed code back
    // through here would therefore lose its leading blanks from the key.
    if (columna == IdArticulo)
        f.clave = texto;
}

QString GrillaPrecios::ClaveArticulo(int fila) const
{
    return fila >= 1 && fila < Rows() ? m_filas[static_cast<std::size_t>(fila)].clave : QString();
}

void GrillaPrecios::setArticulo(int fila, const QString& guardado)
{
    if (fila < 1 || fila >= Rows())
        return;
    Fila& f = m_filas[static_cast<std::size_t>(fila)];
    // The key and the visible cell are set separately: the key keeps the code's form for lookups,
    // the cell is only for display.
    f.clave = CodigoLeido(guardado);
    f.celdas[IdArticulo] = guardado.trimmed();
}

int GrillaPrecios::RowData(int fila) const
{
    return fila >= 1 && fila < Rows() ? m_filas[static_cast<std::size_t>(fila)].dato : 0;
}

void GrillaPrecios::setRowData(int fila, int valor)
{
    if (fila >= 1 && fila < Rows())
        m_filas[static_cast<std::size_t>(fila)].dato = valor;
}

int GrillaPrecios::NuevaFila()
{
    // Only this call marks row 1 as used. Text written there without asking for the row first is
    // not counted by FilasDatos, and the next incoming row would be given the same row 1.
    if (m_primeraEnBlanco) {
        m_primeraEnBlanco = false;
        return 1;
    }
    m_filas.push_back(Fila{});
    return Rows() - 1;
}

void GrillaPrecios::QuitarUltimaFila()
{
    if (m_primeraEnBlanco)
        return;
    // After a reset, two calls to NuevaFila give rows 1 and 2; taking one back leaves Rows() at 2
    // with one data row.
    if (Rows() > 2) {
        m_filas.pop_back();
        return;
    }
    // Row 1 is emptied rather than removed, which returns the grid to its state after a reset,
    // with Rows() at 2 and FilasDatos() at 0.
    m_filas[1] = Fila{};
    m_primeraEnBlanco = true;
}

bool GrillaPrecios::HayFilasMarcadas() const
{
    // The match is exact, so "si" or "SI " does not count; the blank row has an empty cell and
    // needs no special case.
    for (int f = 1; f < Rows(); ++f)
        if (TextMatrix(f, Aplicar) == QLatin1String("SI"))
            return true;
    return false;
}

} // namespace corvina::importassistant
