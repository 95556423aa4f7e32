#pragma once
// The master-data tests: a fresh family database as the main connection (gDB), the scripted
// message service and es-AR regional settings (from the common fixture), plus a few ways to
// fill and read reference tables.

#include "common/ConfiguracionFixture.h"

#include <QStringList>

namespace corvina::test {

class BaseMaestros : public BaseFamiliaTest {
protected:
    // One INSERT with a row per code: (code, "d" + position) into table(codeColumn, descripcion).
    void codigos(const QString& tabla, const QString& columna, const QStringList& lista)
    {
        if (lista.isEmpty())
            return;
        QStringList filas;
        for (int i = 0; i < lista.size(); ++i)
            filas << QStringLiteral("(%1, 'd%2')").arg(texto(lista.at(i))).arg(i);
        base.exec(QStringLiteral("INSERT INTO %1 (%2, descripcion) VALUES %3")
                      .arg(tabla, columna, filas.join(QLatin1Char(','))));
    }

    // The first column of the first row, as text with its blanks ("" when none).
    QString valor(const QString& sql) { return leer(sql); }
};

// "   1" .. "  12" style: a number right-aligned in `ancho` characters.
inline QString derecha(int n, int ancho)
{
    return QString::number(n).rightJustified(ancho, QLatin1Char(' '));
}

} // namespace corvina::test
