#pragma once
// The family's data-access class: one connection per instance, the parameters it was opened
// from, statement execution with the "@Admin_" marker and the "SS_" synonyms, the Oracle
// dialect, recovery of a lost connection, table lookups, SQL literals and schema checks.
// gDB() is the program-wide instance that serves the main database.
//
// Errors: EjecutaConsultaSQL raises nothing; a statement the server rejects leaves its entries
// in gCnn.errors() for the caller to read. As ADO's Errors collection, a failing statement
// replaces the list and a successful one leaves it: the caller clears the list before the
// statement when it wants to know whether that statement failed. The lookups ExisteEnTabla, ExisteEnTablaST
// and DatosTabla, CierraRecordset and AbrirRecordset report errors in the class's own dialogs; SinMensajes
// silences every dialog of the instance.

#include "data/Sesion.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/Value.h"
#include "platform/koranet/KoraDialogo.h"
#include "platform/koranet/NumberedError.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace corvina {

class DB_Dll;

// What the login form gives back to the connection opening.
struct DatosAcceso {
    QString baseDatos;       // TxtDbName
    QString servidor;        // TxtServidor
    QString usuarioSistema;  // TxtUserId (the application user)
    QString passwordSistema; // TxtUserPassword
    int plataforma = 0;      // CboPlataformaDB: 0 SQL Server, higher Oracle
    // The database login and its password, when the form gives them; empty keeps the
    // instance's gUsuario / gUserPassWord.
    QString usuarioBase;
    QString passwordBase;
};

// The login form, installed by start-up. The form is shown filled with `inicial`; it returns
// the accepted values, or std::nullopt when cancelled.
class LoginPrompt {
public:
    virtual ~LoginPrompt() = default;
    virtual std::optional<DatosAcceso> pedirDatos(DB_Dll& db, const DatosAcceso& inicial) = 0;
};
// Installs the login form for every instance; returns the previous one. Without one, asking
// for the connection data fails with a clear message and the opening reports no connection.
std::shared_ptr<LoginPrompt> setLoginPrompt(std::shared_ptr<LoginPrompt> prompt);
LoginPrompt* loginPrompt();

class DB_Dll {
public:
    DB_Dll();
    ~DB_Dll();
    DB_Dll(const DB_Dll&) = delete;
    DB_Dll& operator=(const DB_Dll&) = delete;

    // --- State ------------------------------------------------------------------------------
    KoraDialogo CmdDlg;           // asks for an Access file (OpenLocalADODB)
    bool gOpenFlag = false;       // the last opening or reconnection left the connection open
    bool SinMensajes = false;     // no dialog of this instance is shown
    bool gIgnoraPassWord = false; // Access file with password: use gUserPassWord without asking
    ado::Connection gCnn;         // the connection
    std::shared_ptr<ado::Recordset> glrcs = std::make_shared<ado::Recordset>(); // spare, unused
    ado::Value gCursorLocation;                                                 // not read
    QString gProveedor;         // "SQLOLEDB", "OraOLEDB.Oracle.1", "SQLite", or an Access provider
    QString gDsn;               // not used
    QString gServidor;          // server (a "#" marks Oracle; "sqlite:<file>" names a SQLite file)
    QString gDBName;            // database; Oracle data source; Access or SQLite file path
    QString gUsuario;           // database login
    bool gEsAdmin = false;      // administrators bypass the "SS_" synonym rewrite
    QString gUserPassWord;      // database password (never logged)
    QString gConnString;        // the connection string last built or given
    QString gExtended;          // appended to a built SQL Server or Access string
    QString gLogErr;            // the class's error log; empty: "BXERR.LOG" in the data folder
    bool ParametrosSQL = false; // not read
    // Compatibility switch, off by default: the login form's database name is also taken as the
    // database login and password, as the family's older installations were set up.
    bool CredencialesPorNombreBase = false;

    // --- Connection opening -----------------------------------------------------------------
    // Opens gCnn for SQL Server, SQLite or Oracle; callers read gOpenFlag afterwards. With
    // ValidaAdmin, gDBName becomes the connection's default database and the user's row decides
    // gEsAdmin. With MuestraError False nothing is shown: a failure leaves gOpenFlag False, and
    // the user's row is read silently (a database without TA_USUARIOS keeps gEsAdmin).
    void OpenServerADODB(bool PideParametrosSQL = false, long lCursor = 3,
                         const QString& ConnString = QString(), bool ValidaAdmin = true,
                         bool MuestraError = true);
    // Opens gCnn on an Access database file.
    void OpenLocalADODB(const QString& ConnString = QString(),
                        const QString& CadenaID = QStringLiteral("User Id"),
                        const QString& CadenaPWD = QStringLiteral("Password"));

    // --- Statements and recordsets ----------------------------------------------------------
    // Runs a statement (on Oracle a whole script). The caller's text is rewritten in place
    // ("@Admin_" removed; synonyms for scripts that drop and create). Raises nothing: errors stay
    // in gCnn.errors(). LRCS, when given, receives the returned recordset.
    // A value too long for its column (native error 8152, "String or binary data would be
    // truncated") stays reported like any other error, never cleared as a warning: the server
    // wrote nothing, and callers count such a row as failed.
    void EjecutaConsultaSQL(QString& SentenciaSQL, long* RecordsAffected = nullptr,
                            std::shared_ptr<ado::Recordset>* LRCS = nullptr);
    void EjecutaConsultaSQL(const QString& SentenciaSQL, long* RecordsAffected = nullptr,
                            std::shared_ptr<ado::Recordset>* LRCS = nullptr);
    // The twin used for the remote links: checks the connection first and shows unexpected errors.
    void EjecutaConsultaRSQL(QString& SentenciaSQL, long* RecordsAffected = nullptr,
                             std::shared_ptr<ado::Recordset>* LRCS = nullptr);
    void EjecutaConsultaRSQL(const QString& SentenciaSQL, long* RecordsAffected = nullptr,
                             std::shared_ptr<ado::Recordset>* LRCS = nullptr);
    // Opens LRCS (client side) on a query; the caller's text gets the synonym rewrite in place.
    // CursorType, LockType and Options are accepted as callers pass them; recordsets are client
    // side and a recordset over one table is always editable.
    void AbrirRecordset(QString& SentenciaSQL, ado::Recordset& LRCS,
                        ado::Connection* Conexionactiva = nullptr, long CursorType = 0, long LockType = 1,
                        long Options = -1, bool ConvOracle = true);
    void AbrirRecordset(const QString& SentenciaSQL, ado::Recordset& LRCS,
                        ado::Connection* Conexionactiva = nullptr, long CursorType = 0, long LockType = 1,
                        long Options = -1, bool ConvOracle = true);
    // Closes a recordset when open; a pending edit is cancelled first.
    void CierraRecordset(ado::Recordset& LrcsTemp);
    void CierraRecordset(const std::shared_ptr<ado::Recordset>& LrcsTemp);
    // The statement with "@Admin_" removed and, for users who are not administrators, the
    // protected tables pointed to their "SS_" synonyms.
    QString SS_TSinonimos(const QString& sql) const;

    // --- Oracle dialect ---------------------------------------------------------------------
    // The statement in the Oracle dialect when gConnString names Oracle, else unchanged.
    QString ORACLE_Dicc(const QString& Valor) const;

    // --- Connection-loss recovery and the class's error dialog ------------------------------
    // True when gCnn is open after the call (opened again from gConnString when needed).
    bool AsegurarConexion();
    // Closes and reopens gCnn; True when it is open again. The command time-out the connection
    // had is kept.
    bool ReintentaConectar();
    // The class's operator error dialog; 0 when nothing was shown. 4 retry, 5 continue.
    int TratamientoErrores(const ErrorInfo& CodErr, std::optional<int> Botones = std::nullopt,
                           const QString& Rutina = QString());
    QString ArchivoErrores() const { return gLogErr; }
    void setArchivoErrores(const QString& vNewValue) { gLogErr = vNewValue; }

    // --- Table lookups ----------------------------------------------------------------------
    // Type codes: 8 text, 7 date, 3/4/5 number; "'" counts as 8. Tabla and Campo must be plain
    // names (letters, digits, "_", "@", "#", "$", owner prefix, [bracketed]); values are written
    // as safe literals. Condicion is program text appended as written.
    bool ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado,
                       const QString& Campo = QStringLiteral("Codigo"), ado::Recordset* LRCS = nullptr,
                       const ado::Value& Tipodato = 8, const QString& Condicion = QString(),
                       bool SoloLectura = true);
    // A row whose code column Campo holds Codigo in either stored layout (trimmed, or right-
    // aligned in Ancho: data/CodigoDisposiciones.h), the row holding the code as given first when
    // the code is stored twice; Condicion, when given, must hold too. The statement is
    // ExisteEnTabla's with a condition, with its errors and retries.
    bool ExisteCodigoEnTabla(const QString& Tabla, const QString& Codigo, const QString& Campo, int Ancho,
                             ado::Recordset* LRCS = nullptr, const QString& Condicion = QString());
    // Untrimmed comparison, no row limit, always on gDB()'s connection.
    bool ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado,
                         const QString& Campo = QStringLiteral("Codigo"), ado::Recordset* LRCS = nullptr,
                         const ado::Value& Tipodato = 8, const QString& Condicion = QString(),
                         bool SoloLectura = false);
    // The text of CampoDevuelto of the first row found; "" when none. Given a variable as
    // Tipodato, a "'" in it becomes 8, as the lookup reads it.
    QString DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                       const QString& Campo = QStringLiteral("Codigo"), const ado::Value& Tipodato = 8,
                       const QString& Condicion = QString(), bool UsaTrim = true, bool IgnoraError = false);
    QString DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                       const QString& Campo, ado::Value& Tipodato, const QString& Condicion = QString(),
                       bool UsaTrim = true, bool IgnoraError = false);
    // Highest / lowest value: a double read from the start of the value's text (the text itself
    // with Tipo 7 for BuscaMaximo). BuscaMaximo gives Null when no row matches; BuscaMinimo and
    // BuscaUltimoCodigo give 0 (the number of an empty text).
    // These pass errors to the caller: a failing statement or an invalid name raises
    // NumberedError with the failure's first entry, which also stays in gCnn.errors().
    // Given a variable as Condicion, BuscaMaximo writes back the condition it extended (the
    // article-code rule on "V_MA_ARTICULOS").
    ado::Value BuscaMaximo(const QString& QueTabla, const QString& QueCampo,
                           const ado::Value& Tipo = ado::Value(),
                           const std::optional<QString>& Condicion = std::nullopt);
    ado::Value BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const ado::Value& Tipo,
                           QString& Condicion);
    ado::Value BuscaMinimo(const QString& QueTabla, const QString& QueCampo,
                           const ado::Value& Tipo = ado::Value(),
                           const std::optional<QString>& Condicion = std::nullopt);
    ado::Value BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, const ado::Value& Tipo = 8,
                                 const QString& Condicion = QString());

    // --- SQL literals and ADO type classes (the one implementation lives in the primitives) --
    // The literal of a value (the one implementation in platform/koranet/SqlLiteral.h): the one
    // place that doubles apostrophes; callers never double them first.
    ado::Value SQLValue(const ado::Value& Valor, const QString& Tipo = QString()) const;
    ado::Value SQLValue2(const ado::Value& Valor, const QString& Tipo = QString()) const;
    bool adodate(const ado::Value& Qtype) const;
    QString ADOComilla(const ado::Value& Qtype) const;
    bool ADOText(const ado::Value& Qtype) const;
    bool ADONumeric(const ado::Value& Qtype) const;
    bool ADOCurrency(const ado::Value& Qtype) const;
    bool ADOBoolean(const ado::Value& Qtype) const;
    QString pJETOLEDB40() const { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    QString pJETOLEDB35() const { return QStringLiteral("Microsoft.Jet.OLEDB.3.51"); }
    QString pSQLOLEDB() const { return QStringLiteral("SQLOLEDB"); }

    // --- Schema checks and object-name helpers ----------------------------------------------
    bool ExisteTablaDB(const QString& Tabla);
    bool ExisteCampoDB(const QString& Tabla, const QString& Campo);
    // "ALTER TABLE dbo.<Tabla> ADD <Campo> <Tipo> Null|Not Null [ CONSTRAINT DF_.. DEFAULT (..)]"
    void AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                  const std::optional<ado::Value>& ValorDefault = std::nullopt);
    // Adds the column when the table exists and lacks it (and Agregar); always True.
    bool VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar = true,
                    const QString& Tipo = QString(), bool PermiteNulos = true,
                    const std::optional<ado::Value>& ValorDefault = std::nullopt);
    QString stSTF(QString& rsName, int rnPart) const;
    QString AddBrackets(const QString& rObjName) const;
    QString StripConnect(const QString& rsTblName) const;
    QString StripBrackets(const QString& rsObjName) const;
    QString StripOwner(QString& rsTblName) const;
    QString StripFileName(const QString& rsFileName) const;
    // Kept for the interface; they do nothing.
    void QConsulta(const QString& TB, const QString& Rsp, const QString& Cl1, const QString& Cl2,
                   const QString& CmpDisplay = QStringLiteral("Codigo"), const QString& SQLWHERE = QString());
    void QGridConsulta(const QString& Sentencia, const QString& CampoDevuelto1, const QString& gCnnString,
                       const QString& CampoDevuelto2 = QString(), const QString& CampoDevuelto3 = QString());

    // --- Tests ------------------------------------------------------------------------------
    // The pause between reconnection attempts of the reconnection window (500 ms).
    static void setPausaReconexion(int milliseconds);

private:
    // Kept between calls: silent reconnections already tried, and the question on screen.
    int mIntentosAbrir = 0;
    int mIntentosAsegurar = 0;
    bool mPreguntando = false;
    // DatosTabla with IgnoraError: a failing open shows no dialog.
    bool mSinDialogoError = false;

    enum class Accion { Repetir, Continuar, Salir };

    QString ArmarCadenaConexion() const;
    bool PedirParametros();
    void EjecutaInterno(QString& SentenciaSQL, long* RecordsAffected, std::shared_ptr<ado::Recordset>* LRCS,
                        bool remota);
    bool EjecutaScriptOracle(QString& Script, long* RecordsAffected);
    static QString FiltraSentenciaOracle(QString& Sentencia);
    bool DialogoReconexion(int Intentos, const QString& Rutina);
    int ClasificaErrorConexion(bool perdida, int& Intentos, const QString& Rutina);
    bool PreguntaConexionPerdida();
    Accion ManejarErrorBusqueda(DB_Dll& duenio, bool perdida, int& contador, const ErrorInfo& error,
                                bool comoDatosTabla);
    QString SentenciaExiste(bool sinTrim, const QString& Tabla, const QString& ValorBuscado,
                            const QString& Campo, const ado::Value& Tipodato, const QString& Condicion,
                            ado::Dialect dialecto) const;
    bool ExisteEnTablaComun(bool sinTrim, const QString& Tabla, const QString& ValorBuscado,
                            const QString& Campo, ado::Recordset* LRCS, const ado::Value& Tipodato,
                            const QString& Condicion, bool SoloLectura);
    ado::Value BuscaExtremo(const QString& sql, const QString& campo, bool comoTexto);
    ado::Value BuscaMaximoComun(const QString& QueTabla, const QString& QueCampo, const ado::Value& Tipo,
                                std::optional<QString>& condicion);
};

// A server text that names an embedded database file ("sqlite:<file>", without regard to case or
// the blanks around it): it has neither platform nor port.
bool EsServidorSqlite(const QString& servidor);

// The program-wide instance that serves the main database (created on first use).
DB_Dll& gDB();

} // namespace corvina
