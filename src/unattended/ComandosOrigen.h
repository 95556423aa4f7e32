#pragma once
// The list editor's source file and script commands, as operations on the editor's fields:
// choosing the source (a PDF is first converted into a workbook by the configured converter),
// choosing, opening and trying the list's pre-process script. None of them saves the list.

#include <QString>

namespace corvina {

// The fields of the list editor these commands read and write (named as the list's columns).
struct CamposListaEditor {
    QString Proveedor;                // the list name
    QString Tabla;                    // the source file
    QString PreProceso;               // the pre-process script
    QString Usuario;                  // the source's user, for the scripts that ask for it
    QString Pasword;                  // the source's password, likewise
    bool ChkNombreAutomatico = false; // the script creates the source itself
    QString Notas;                    // the list's notes (the script assistant's first instruction)
};

// The PDF converter: [PreProceso] ConversorPdf of the settings file "corvina.ini" in the data
// folder, else "pliegor" in the program folder. It is run as <converter> --pdf <pdf> --out <xls>.
QString RutaConversorPdf();
// How long a conversion may take before the converter is stopped.
constexpr int kLimiteConversionPdfMs = 600000;

// Converts the PDF at `ruta`; on success `ruta` becomes the workbook's path (the same name with
// the extension "xls") and true is returned. Both outcomes are told through the message service.
bool ConvertirPdfAExcel(QString& ruta);

// "Buscar >" of the source: a file dialog; a chosen PDF is converted first. Cancelling empties
// the Tabla field.
void BuscarArchivoOrigen(CamposListaEditor& campos);

// "Buscar >" of the script: only a script inside the scripts folder is taken.
void BuscarScript(CamposListaEditor& campos);

// "Editar": opens the script with the desktop's program for it.
void EditarScript(const CamposListaEditor& campos);

// "Probar": runs the script once on the source (visible) and offers the produced file as the
// new source. Returns the exit code (kSalidaPreProcesoNoIniciado when nothing ran).
int ProbarScript(CamposListaEditor& campos);

} // namespace corvina
