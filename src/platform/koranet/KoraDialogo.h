#pragma once
// The file dialog object of the family's library (class KoraDialogo of the original), through
// the Dialogs service. Set the properties, call MostrarAbrir or MostrarGuardar, read
// NombreArchivo.

#include <QString>

namespace corvina {

class KoraDialogo {
public:
    // The error number of a cancel (the original's common-dialog cancel).
    static constexpr long kErrorCancelacion = 32755;

    QString TituloDialogo;        // kept as given
    QString Filtro;               // "description|patterns|..."; patterns split by ";"; "" = every file
    int IndiceFiltro = 1;         // 1-based
    bool ErrorAlCancelar = false; // a cancel raises NumberedError(kErrorCancelacion)
    QString CarpetaInicial;
    // Set: the proposed name (save). After a dialog: the chosen full path, "" after a cancel.
    QString NombreArchivo;

    // Modal. Return true when a file was chosen. Unattended runs get a cancel.
    bool MostrarAbrir();
    bool MostrarGuardar();
    // 0 after a choice; kErrorCancelacion after a cancel.
    long CodigoCancelacion() const { return m_codigoCancelacion; }

private:
    bool terminar(const QString& elegido);
    long m_codigoCancelacion = 0;
};

} // namespace corvina
