#pragma once
// The review grid's rows, with no window: sixteen text columns, a title row 0, and a blank
// row 1 after every reset that the first incoming row fills. Each data row carries a whole
// number (1: its units per bundle want review).

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace corvina::importassistant {

class GrillaPrecios {
public:
    static constexpr int kColumnas = 16;
    enum Columna {
        Aplicar,
        Estado,
        CodigoProveedor,
        CodigoBarra,
        DescripcionRecibida,
        IdArticulo,
        DescripcionKora,
        Clase,
        PrecioActual,
        PrecioRecibido,
        UdsXBl,
        PrecioNuevo,
        Diferencia,
        DiferenciaPct,
        Score,
        Exento
    };
    static const QStringList& Titulos();
    // Widths in twips; "Exento" has width 0.
    static const std::array<int, kColumnas>& Anchos();

    GrillaPrecios() { InicializarGrilla(); }

    // Titles and one blank data row.
    void InicializarGrilla();
    // Rows counting the title row (2 after a reset).
    int Rows() const { return static_cast<int>(m_filas.size()); }
    QString TextMatrix(int fila, int columna) const;
    void setTextMatrix(int fila, int columna, const QString& texto);
    int RowData(int fila) const;
    void setRowData(int fila, int valor);
    // The row the next incoming row goes to: row 1 while it is still the reset's blank row,
    // else a new last row.
    int NuevaFila();
    // Takes back the last row NuevaFila gave (a row that could not be written whole).
    void QuitarUltimaFila();
    // The row's article as its article row holds it (the stored code as read, leading blanks
    // included): what every later statement for the row looks the article up by. Column
    // "IdArticulo" shows it trimmed. A code written into that column directly is its own key.
    QString ClaveArticulo(int fila) const;
    void setArticulo(int fila, const QString& guardado);
    // A data row is marked "SI" in "Aplicar".
    bool HayFilasMarcadas() const;
    // Data rows written since the reset (0 while only the blank row is there).
    int FilasDatos() const { return m_primeraEnBlanco ? 0 : Rows() - 1; }

private:
    struct Fila {
        std::array<QString, kColumnas> celdas;
        QString clave;
        int dato = 0;
    };
    std::vector<Fila> m_filas;
    bool m_primeraEnBlanco = true;
};

} // namespace corvina::importassistant
