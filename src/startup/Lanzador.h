#pragma once
// Starting another program of the family from the program folder with the current sign-in, so
// that it connects to the same server and database as the same user without asking; opening a
// page of the family's local web service; handing browser commands to the web-module sign-on.
//
// The started program gets an argument list (never a shell line): the start-up parameter string
// as one argument, with an empty "@Password" item. The application password travels in the
// child's environment (kVariableClaveSistema), which other users cannot read, never on its
// command line. Only programs inside the program folder are started.

#include <QString>
#include <QStringList>

namespace corvina {

struct Lanzamiento {
    enum class Tipo { Ninguno, Programa, Direccion, Navegador };
    Tipo tipo = Tipo::Ninguno;
    QString programa; // full path inside the program folder
    QStringList argumentos;
    QStringList entorno; // "K=V" added to the child's environment
    QString direccion;   // Direccion: the address to open; Navegador: the browser command
};

// What MenuExes would start for a target and an additional parameter (the first-blank rule
// applied), with the current sign-in. A program that is not in the program folder gives Ninguno.
Lanzamiento ArmarLanzamiento(const QString& destino, const QString& parametroAdicional);

// Starts the target. `resultado` is 0 when nothing was started, the process id after a program
// start, 1 after an address or the browser.
void MenuExes(QString& destino, QString& parametroAdicional, long& resultado);

// Makes "N&uevo" of the lookup dialog start the table's maintenance program through MenuExes.
// The program behind each role ("MaestroTablas", "MaestroArticulos", "MaestroClientesProveedores",
// "MaestroTecnicos", "MaestroVendedores") is named in "corvina.ini", section [Mantenimientos],
// key = the role; without a key the role's own name is looked for. A program that is not in
// the program folder gives MenuExes's "Opcion no Implementada!".
void InstalarLanzadorMantenimiento();

// Opens the address of a browser command ("msedge --app=<address>") in the desktop's browser.
bool AbrirEdge(const QString& comando);

} // namespace corvina
