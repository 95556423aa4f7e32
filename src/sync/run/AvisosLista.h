#pragma once
// What the run noticed about one list's file and rows, said in a few lines a person reads beside
// the list's counters without opening its report: how the file was read where it does not say
// (its code page, a column read with a decimal mark other than the usual one), and the report's
// lines grouped by cause and counted, with some of the values that caused them ("3 filas
// rechazadas: Precio no numerico (consultar, 30%, 12.50)"). The report keeps every line.

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace corvina::sync {

// What a no-number rejection adds after the cell's value when the other decimal mark would read it
// ("12.50" in a column read with ","): " (la columna se lee con "," como separador decimal)".
QString AclaracionMarca(QChar marca);

class AvisosLista {
public:
    // A note on how the file was read, said once and whole: a column read with a decimal mark other
    // than its source's usual one says with it how many of its cells changed value for that, and one.
    void nota(const QString& texto);
    // A line of the list's report that counted as an error: `fila`, the rejection of a source row.
    void rechazo(const QString& error, bool fila);
    // The rejections are again those of `antes` (a copy taken when a stretch of rows began, which
    // the database undid: its rows are applied by the next run); the notes stay.
    void rechazosComoEn(const AvisosLista& antes);

    // The notes, then the causes that rejected most, at most a few; one line counts the rest.
    QStringList lineas() const;
    // How many of lineas() are notes on how the file was read (they come first).
    int notas() const { return static_cast<int>(m_notas.size()); }

private:
    struct Grupo {
        QString texto;      // the cause
        QString aclaracion; // said after the values
        QStringList valores;
        bool conValores = false; // the cause names the cells' values
        bool masValores = false; // more values than are shown
        bool distintos = false;  // its lines differ (in their numbers): the first is shown
        bool fila = true;
        long cuenta = 0;
    };
    QStringList m_notas;
    std::vector<Grupo> m_grupos;
    QHash<QString, std::size_t> m_indice;
};

} // namespace corvina::sync
