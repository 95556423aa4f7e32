#pragma once
// Saved form state: what a window's controls show (texts, check marks, chosen entries, column
// widths and order) and the window's position and size, kept per user as rows of
// TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, VALOR).
// Controls are found and typed as TemaControles.h describes. Sizes and positions are written
// in twips (15 per pixel), as the table has always held them.
//
// A data grid (type "BxDbGrid") offers its properties "PageSize" and "CamposSel" and holds its
// inner grid as a child table view named "MsFlexGrid".

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace corvina {

struct FilaConfigForm {
    QString FORMULARIO;
    QString USUARIO;
    QString TIPOOBJETO;
    QString NOMBRE;
    QString PROPIEDAD;
    QString DATAFIELD;
    QString VALOR;
    bool operator==(const FilaConfigForm&) const = default;
};

// Value groups per INSERT statement.
constexpr int kFilasPorInsert = 500;
constexpr int kTwipsPorPixel = 15;

// The rows the window gives, in order: its controls' rows, then (only with an empty suffix)
// "Top", "Left", "Width" and "Height" of the window. Only rows whose TIPOOBJETO or NOMBRE
// equals the name filter (ignoring case) when there is one; list boxes only when `listas`.
// The first six values are cut to their column lengths.
std::vector<FilaConfigForm> FilasConfigFormulario(const QWidget& ventana, const QString& sufijo,
                                                  const QString& filtro, bool listas, const QString& usuario);

// The statements that replace the window's saved rows: one DELETE of the window's (and the
// filter's) rows for that user, then INSERTs of at most 500 value groups each. Values are
// written as quoted literals with apostrophes doubled, so the stored text is the control's.
QStringList SentenciasConfigFormulario(const QString& claveVentana, const QString& usuario,
                                       const QString& filtro, const std::vector<FilaConfigForm>& filas);

// Saves the window's state for gUsuarioSistema (for every user when the suffix holds "@") on
// gDB(): the old rows are replaced in one transaction, so a failure keeps the previous state.
// Returns false when the database refused (its errors stay in gDB().gCnn.errors()); nothing is
// shown.
bool GuardarConfigFormulario(const QWidget& ventana, const QString& sufijo = QString(),
                             const QString& filtro = QString(), bool listas = false);

} // namespace corvina
