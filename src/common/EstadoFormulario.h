#pragma once
// Saved form state: what a window's controls show (texts, check marks, chosen entries, column
// widths and order) and the window's position and size, kept per user as rows of
// TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, VALOR).
// The rows of a window are read by common/ui/EstadoFormularioVentana.h. Sizes and positions are written
// in twips (15 per pixel), as the table has always held them.
//
// A data grid (type "BxDbGrid") offers its properties "PageSize" and "CamposSel" and holds its
// inner grid as a child table view named "MsFlexGrid".

#include <QString>
#include <QStringList>
#include <vector>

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

// The statements that replace the window's saved rows: one DELETE of the window's (and the
// filter's) rows for that user, then INSERTs of at most 500 value groups each. Values are
// written as quoted literals with apostrophes doubled, so the stored text is the control's.
QStringList SentenciasConfigFormulario(const QString& claveVentana, const QString& usuario,
                                       const QString& filtro, const std::vector<FilaConfigForm>& filas);

// The user the rows are kept for: gUsuarioSistema, or every user ("") when the suffix holds "@".
QString UsuarioConfigFormulario(const QString& sufijo);

// Replaces the saved rows of the window (its name + suffix) for that user on gDB(): the old rows
// go in one transaction with the new ones, so a failure keeps the previous state. Returns false
// when the database refused (its errors stay in gDB().gCnn.errors()); nothing is shown.
bool GrabarFilasConfigFormulario(const QString& nombreVentana, const QString& sufijo, const QString& usuario,
                                 const QString& filtro, const std::vector<FilaConfigForm>& filas);

constexpr int kLargoFormulario = 100;
constexpr int kLargoColumna = 50;

} // namespace corvina
