#pragma once
// The rules of the login form, without the window: what a chosen registered connection puts in
// the boxes, the test and registration of a new connection in "BASES.TXT", and the desktop
// shortcut that starts the program with the entered server, database and user.

#include <QString>

namespace corvina {

// The texts of the form's boxes.
struct CamposAcceso {
    QString usuario;    // TxtUserId
    QString password;   // TxtUserPassword
    QString baseDatos;  // TxtDbName
    QString servidor;   // TxtServidor
    QString puerto;     // TxtPuerto
    int plataforma = 0; // CboPlataformaDB
};

class ModeloAcceso {
public:
    // The entry `clave` shown in the boxes: server (cut at ":" and upper-cased when it carries a
    // port, the port remembered), database and remembered port; user and password emptied.
    // Nothing changes when the key is not registered.
    void AsignarDatosBase(const QString& clave, CamposAcceso& campos);

    // "Registrar": refuses a key already listed, tests the connection on a connection of its
    // own (the main connection is left alone) and appends the entry. Messages go through the
    // message service. True when an entry was appended. The boxes are trimmed in place.
    bool Registrar(CamposAcceso& campos);

    // The connection test: opens and closes a connection of its own on the server and database
    // with the login `usuario`/`password` (SQLite files need none).
    virtual bool ExisteBaseDeDatos(const QString& servidor, const QString& baseDatos, const QString& usuario,
                                   const QString& password);

    // The desktop shortcut: a ".desktop" file named after the application in `carpetaEscritorio`
    // (the user's desktop folder when empty). Messages as the family's: "El acceso directo ya
    // existe." and "Acceso directo creado correctamente en el escritorio.".
    void CrearAccesoDirecto(const CamposAcceso& campos, const QString& carpetaEscritorio = QString());
    // The start-up parameter string of the shortcut (no password, no list, no cash box).
    static QString ParametrosAccesoDirecto(const CamposAcceso& campos);

    int puerto() const { return m_puerto; }

    virtual ~ModeloAcceso() = default;

private:
    int m_puerto = 0; // 0: none remembered yet
};

} // namespace corvina
