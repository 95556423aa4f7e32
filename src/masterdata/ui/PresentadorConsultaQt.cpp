/*
 * Runs each lookup's dialog as a local object with exec(), so a call returns only after the dialog
 * has closed. The dialog keeps a reference to the consulta, which must therefore live through the
 * call.
 */
#include "masterdata/ui/PresentadorConsultaQt.h"

#include "masterdata/ConsultaArbol.h"
#include "masterdata/ConsultaLista.h"
#include "masterdata/ui/Lib_FrmCons3.h"
#include "masterdata/ui/Lib_FrmCons3Tree.h"

#include <QApplication>

namespace corvina {

void PresentadorConsultaQt::mostrarLista(ConsultaLista& consulta)
{
    Lib_FrmCons3 dialogo(consulta, QApplication::activeWindow());
    dialogo.exec();
}

void PresentadorConsultaQt::mostrarArbol(ConsultaArbol& consulta)
{
    Lib_FrmCons3Tree dialogo(consulta, QApplication::activeWindow());
    dialogo.exec();
}

std::shared_ptr<PresentadorConsulta> instalarPresentadorConsultaQt()
{
    return setPresentadorConsulta(std::make_shared<PresentadorConsultaQt>());
}

} // namespace corvina
