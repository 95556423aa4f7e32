#include "platform/koranet/KoraDialogo.h"

#include "platform/koranet/NumberedError.h"
#include "platform/system/Dialogs.h"

#include <QDir>

namespace corvina {

bool KoraDialogo::terminar(const QString& elegido)
{
    if (elegido.isEmpty()) {
        // A cancel never leaves the previous choice or the proposed name behind.
        NombreArchivo.clear();
        m_codigoCancelacion = kErrorCancelacion;
        if (ErrorAlCancelar)
            throw NumberedError(kErrorCancelacion, QStringLiteral("Se eligió Cancelar."));
        return false;
    }
    NombreArchivo = elegido;
    m_codigoCancelacion = 0;
    return true;
}

bool KoraDialogo::MostrarAbrir()
{
    return terminar(dialogs().openFile(TituloDialogo, Filtro, CarpetaInicial));
}

bool KoraDialogo::MostrarGuardar()
{
    // The proposed name travels with the start folder, as the file dialog preselects it.
    QString start = CarpetaInicial;
    if (!NombreArchivo.isEmpty()) {
        if (QDir::isAbsolutePath(NombreArchivo) || start.isEmpty())
            start = NombreArchivo;
        else
            start = QDir(start).filePath(NombreArchivo);
    }
    return terminar(dialogs().saveFile(TituloDialogo, Filtro, start));
}

} // namespace corvina
