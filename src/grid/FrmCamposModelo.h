#pragma once
// The column chooser of the data grid, without its window: the grid writes the offered columns
// and the previous choice into the public texts, the dialog builds its list from them, the user
// ticks and orders entries, and "Aplicar" / "Todos" write the choice back. The last offered
// column is the grid's key column: it is not listed and is appended to every choice.
//
// Every building loop advances through its input whatever the separators, so malformed input
// gives a partial list and loading always ends.

#include <QString>
#include <QStringList>
#include <vector>

namespace corvina {

struct EntradaColumna {
    QString texto;
    bool marcada = false;
    bool operator==(const EntradaColumna&) const = default;
};

class FrmCamposModelo {
public:
    // Interface texts (see the grid): in gCampos, gCamposSel, gOrdinalSel, gCamposCheck;
    // out gCamposOrden, gCamposSel, gOrdinalSel, Cancelar.
    QString gCampos;
    QString gCamposOrden;
    QString gCamposSel;
    QString gOrdinalSel;
    bool Cancelar = false;
    QString gCamposCheck;

    // Builds the list from the inputs (the dialog's loading).
    void Cargar();
    // "Aplicar": writes the ticked entries, their positions and the whole order.
    void Aplicar();
    // "Todos": ticks every entry, then applies.
    void Todos();
    // The close image.
    void Cancelar_();
    // Arrows over the selected entry; nothing without a selection or at the ends. The moved entry
    // loses its tick and stays selected.
    void Subir();
    void Bajar();

    std::vector<EntradaColumna> lista;
    int seleccion = -1; // 0-based; -1 none
    QString campoClave() const { return mCampoClave; }

private:
    QString mCampoClave;
};

} // namespace corvina
