/*
 * Turns the grid's column texts into a list of ticked and unticked entries, and back again. Cargar
 * lists the earlier choice first and the other offered columns after it, then sets the last one
 * aside as the key; the arrows reorder the list, and Aplicar joins it into texts that a later
 * Cargar can read. Loading uses up gCampos, so it has to be filled again before another load.
 */
#include "grid/FrmCamposModelo.h"

namespace corvina {

namespace {

// The text before the first separator, and the rest after it (empty when there is none).
QString tomar(QString& texto, QChar separador)
{
    const qsizetype p = texto.indexOf(separador);
    QString pieza;
    if (p < 0) {
        pieza = texto;
        texto.clear();
    } else {
        pieza = texto.left(p);
        texto = texto.mid(p + 1);
    }
    return pieza;
}

QString sinCorchetes(QString s)
{
    return s.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}

} // namespace

void FrmCamposModelo::Cargar()
{
    Cancelar = false;
    lista.clear();
    seleccion = -1;

    QString posiciones = gOrdinalSel;
    QString eleccion = gCamposSel;
    if (!eleccion.trimmed().isEmpty()) {
        // One position is used up per name and the key has none, so the key is what stays in
        // `eleccion`: "[A], [C], [K]" with "1|3|" lists A and C and leaves " [K]".
        while (!posiciones.trimmed().isEmpty() && !eleccion.trimmed().isEmpty()) {
            const QString pieza = tomar(eleccion, QLatin1Char(','));
            lista.push_back({sinCorchetes(pieza).trimmed(), true});
            tomar(posiciones, QLatin1Char('|'));
        }
    }
    if (gOrdinalSel.trimmed().isEmpty() && !gCamposSel.trimmed().isEmpty()) {
        const QStringList piezas = gCamposSel.split(QLatin1Char('|'));
        for (qsizetype i = 0; i + 1 < piezas.size(); ++i)
            lista.push_back({sinCorchetes(piezas[i]).trimmed(), true});
    }
    while (!gCampos.trimmed().isEmpty()) {
        const QString pieza = tomar(gCampos, QLatin1Char('|'));
        // Columns of the earlier choice are already listed and are skipped, except the key left
        // over above: it has to come in last so that the end of this method can take it off.
        if (pieza.trimmed() == eleccion.trimmed() || !gCamposSel.contains(pieza))
            lista.push_back({sinCorchetes(pieza), false});
    }
    gCampos.clear();
    if (!gCamposCheck.isEmpty()) {
        const QStringList nombres = sinCorchetes(gCamposCheck).split(QLatin1Char(','));
        if (nombres.size() >= 2) {
            for (auto& e : lista) {
                if (nombres.contains(e.texto.trimmed()))
                    e.marcada = true;
            }
        }
    }
    if (!lista.empty()) {
        mCampoClave = lista.back().texto;
        lista.pop_back();
    }
}

void FrmCamposModelo::Aplicar()
{
    Cancelar = false;
    gCamposSel.clear();
    gOrdinalSel.clear();
    gCamposOrden.clear();
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const QString nombre = QLatin1Char('[') + lista[i].texto + QLatin1Char(']');
        if (lista[i].marcada) {
            gCamposSel += (gCamposSel.isEmpty() ? QString() : QStringLiteral(", ")) + nombre;
            // Positions count from 1 over the whole list, unticked entries included: A and C
            // ticked out of A, B, C give "1|3|".
            gOrdinalSel += (gOrdinalSel.isEmpty() ? QString() : QStringLiteral("|")) + QString::number(i + 1);
        }
        gCamposOrden += (gCamposOrden.isEmpty() ? QString() : QStringLiteral(", ")) + nombre;
    }
    const QString clave = QLatin1Char('[') + mCampoClave + QLatin1Char(']');
    // With nothing ticked the choice stays empty instead of holding the key alone.
    if (!gCamposSel.trimmed().isEmpty())
        gCamposSel += QStringLiteral(", ") + clave;
    gCamposOrden += (gCamposOrden.isEmpty() ? QString() : QStringLiteral(", ")) + clave;
    if (!gOrdinalSel.isEmpty())
        gOrdinalSel += QLatin1Char('|');
}

void FrmCamposModelo::Todos()
{
    for (auto& e : lista)
        e.marcada = true;
    Aplicar();
}

void FrmCamposModelo::Cancelar_()
{
    Cancelar = true;
}

void FrmCamposModelo::Subir()
{
    if (seleccion < 1 || seleccion >= static_cast<int>(lista.size()))
        return;
    const QString texto = lista[seleccion].texto;
    lista.erase(lista.begin() + seleccion);
    lista.insert(lista.begin() + seleccion - 1, {texto, false});
    --seleccion;
}

void FrmCamposModelo::Bajar()
{
    if (seleccion < 0 || seleccion + 1 >= static_cast<int>(lista.size()))
        return;
    const QString texto = lista[seleccion].texto;
    lista.erase(lista.begin() + seleccion);
    // The erase has shortened the list by one, so for the next-to-last entry this position is the
    // end, which insert accepts.
    lista.insert(lista.begin() + seleccion + 1, {texto, false});
    ++seleccion;
}

} // namespace corvina
