#pragma once
// The lines of a sales or purchase document as the totals class reads them: a table of text cells
// addressed by row and column, row 0 the title row and rows 1 .. Rows() - 1 the lines, as the
// hosts' grids hold them. Hosts that show grids hand the totals an adapter over their item model;
// hosts without a window (and the tests) fill a TablaLineas.

#include <QString>
#include <vector>

namespace corvina::pricing {

class GrillaDocumento {
public:
    virtual ~GrillaDocumento() = default;
    virtual int Rows() const = 0;
    virtual int Cols() const = 0;
    // The row the user is on.
    virtual int Row() const = 0;
    // An address outside the table reads as empty text.
    virtual QString TextMatrix(int fila, int columna) const = 0;
    virtual void setTextMatrix(int fila, int columna, const QString& texto) = 0;
};

class TablaLineas : public GrillaDocumento {
public:
    explicit TablaLineas(int columnas = 120) : m_columnas(columnas), m_filas(1) {}

    int Rows() const override { return static_cast<int>(m_filas.size()); }
    int Cols() const override { return m_columnas; }
    int Row() const override { return m_filaActual; }
    void setRow(int fila) { m_filaActual = fila; }

    QString TextMatrix(int fila, int columna) const override
    {
        if (fila < 0 || fila >= Rows() || columna < 0 || columna >= m_columnas)
            return {};
        const auto& celdas = m_filas[static_cast<size_t>(fila)];
        return static_cast<size_t>(columna) < celdas.size() ? celdas[static_cast<size_t>(columna)]
                                                            : QString();
    }

    // Writing beyond the last row adds rows, as a host adds a line before filling it.
    void setTextMatrix(int fila, int columna, const QString& texto) override
    {
        if (fila < 0 || columna < 0 || columna >= m_columnas)
            return;
        if (fila >= Rows())
            m_filas.resize(static_cast<size_t>(fila) + 1);
        auto& celdas = m_filas[static_cast<size_t>(fila)];
        if (static_cast<size_t>(columna) >= celdas.size())
            celdas.resize(static_cast<size_t>(columna) + 1);
        celdas[static_cast<size_t>(columna)] = texto;
    }

    // Adds a line with the given cells (column → text) and returns its row.
    int agregar(const std::vector<std::pair<int, QString>>& celdas)
    {
        const int fila = Rows();
        m_filas.emplace_back();
        for (const auto& [columna, texto] : celdas)
            setTextMatrix(fila, columna, texto);
        return fila;
    }

private:
    int m_columnas;
    int m_filaActual = 1;
    std::vector<std::vector<QString>> m_filas;
};

} // namespace corvina::pricing
