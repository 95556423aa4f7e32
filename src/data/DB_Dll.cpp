/*
 * Opens, keeps alive and queries the database connection of a DB_Dll object; gDB() holds the
 * program-wide instance. Statements and lookups are checked or rewritten as text, run on gCnn, and
 * judged by the entries its errors list gained since a mark taken before the attempt. When those
 * entries or the connection's state show a lost link, the connection is opened again from its
 * connection string, the failed attempt's entries are dropped and the step is repeated a limited
 * number of times before the operator is asked. The existence and value lookups end a failure in a
 * dialog, while the searches for the highest and lowest code raise NumberedError. An opening comes
 * first, since it sets the string, the dialect and the administrator right that the rest works
 * with.
 */
#include "data/DB_Dll.h"

#include "data/CodigoDisposiciones.h"
#include "data/CodigoNuevo.h"

#include "data/DialectoOracle.h"
#include "data/Reconexion.h"
#include "data/Sinonimos.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ObjectNames.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"
#include "platform/system/ProcessControl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <utility>

namespace corvina {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString CRLF = QStringLiteral("\r\n");

// The holder is a static inside the function, so it is built on first use and can be asked for
// while other static objects are still being constructed. It is returned by reference so that
// setLoginPrompt can replace what it holds.
std::shared_ptr<LoginPrompt>& promptInstalado()
{
    static std::shared_ptr<LoginPrompt> p;
    return p;
}

// Milliseconds that DialogoReconexion hands to ReconectarEnSeries. There is one value for the
// whole program, not one per instance; it starts at 500.
int& pausaReconexion()
{
    static int ms = 500;
    return ms;
}

// A connection-string value that could end the attribute or open a quote is braced, so that
// typed text cannot add attributes; plain values keep the familiar shape.
// Opening a database never creates it: an embedded database named by a file that is not there
// is refused like an unreachable server (a typo would otherwise leave an empty database behind,
// and a login form's test would call it reachable). New databases come from the schema.
bool abrirSinCrear(ado::Connection& cnn, const QString& cadena)
{
    // A string that gives no destination skips the file check and goes to open as it stands. What
    // the parse put in this list is dropped, so the caller sees just the entries of the opening
    // itself.
    ado::ErrorList descartados;
    const std::optional<ado::ConnectionSpec> destino = ado::parseConnectionString(cadena, descartados);
    if (destino && destino->kind == ado::BackendKind::Sqlite) {
        const QString ruta = destino->sqlitePath;
        // Only a plain path can be looked up on disk. An empty path, ":memory:" and a "file:" name
        // mean something else to SQLite and go straight to open: "datos.db" is checked,
        // "file:datos.db" is not.
        const bool archivo = !ruta.isEmpty() && ruta != QLatin1String(":memory:") &&
                             !ruta.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
        if (archivo && !QFile::exists(ruta)) {
            // A refusal leaves the connection closed, even when it was open on another database;
            // otherwise a caller that looks at its state would go on working with the old one.
            if (cnn.isOpen())
                cnn.close();
            // The state 08001 puts a file that is not there in class 08, so errorDeEnlace takes it
            // for a broken link and AsegurarConexion offers to reconnect, as it does for a server
            // that does not answer.
            const ado::ErrorList::Operation operacion(cnn.errors());
            cnn.errors().add(ado::layerError(ado::kAdoFail, QStringLiteral("08001"),
                                             QStringLiteral("No existe la base de datos \"%1\".").arg(ruta)));
            return false;
        }
    }
    return cnn.open(cadena);
}

// Gives one attribute value ready to paste into a connection string. A blank at either end asks
// for quoting as much as a special character does: "ventas" stays as it is, while "a;b" and "
// ventas" go through quoteOdbcValue.
QString valorConexion(const QString& v)
{
    static const QString especiales = QStringLiteral(";{}\"'");
    bool necesita = v != v.trimmed();
    for (QChar c : v)
        necesita = necesita || especiales.contains(c);
    return necesita ? ado::quoteOdbcValue(v) : v;
}

// The server reported a connection exception (SQL state class 08) or a general network error
// (native 11) among the entries added since `desde`.
bool errorDeEnlace(const ado::ErrorList& lista, ado::ErrorMark desde)
{
    // All the entries after the mark are looked at, because the one that tells of the link need
    // not be the first. Entries before the mark belong to earlier work and do not count.
    for (int i = lista.indexSince(desde); i < lista.count(); ++i) {
        const ado::Error& e = lista.item(i);
        if (e.sqlState.startsWith(QLatin1String("08")) || e.nativeError == 11)
            return true;
    }
    return false;
}

// The instance has a connection string to open its connection again with.
bool reconectable(const DB_Dll& db)
{
    // Either string is enough, because ReintentaConectar takes gConnString and falls back on the
    // one the connection keeps.
    return !db.gConnString.isEmpty() || !db.gCnn.connectionString().isEmpty();
}

// A lost connection that a reconnection of `db` can restore: the failing connection is the
// instance's own, there is something to reopen, and the connection is no longer open or the
// server reported the link as broken. Reopening for any other failure would only close the
// instance's connection (and any transaction open on it) for nothing.
bool perdidaRecuperable(const DB_Dll& db, const ado::Connection& cn, ado::ErrorMark desde)
{
    // The connections are compared by address. AbrirRecordset may work on a connection its caller
    // passed, and ReintentaConectar could not restore that one: it reopens gCnn and nothing else.
    if (&cn != &db.gCnn || !reconectable(db))
        return false;
    return !cn.isOpen() || errorDeEnlace(cn.errors(), desde);
}

// Picks the error to report for a failed step: the first entry added since the mark, which is the
// nearest to the cause. `numero` and `descripcion` serve only when the step failed without leaving
// an entry, and an empty source is filled in so that the dialog can name one.
ErrorInfo errorDesde(const ado::ErrorList& lista, ado::ErrorMark desde, long numero,
                     const QString& descripcion)
{
    if (lista.addedSince(desde)) {
        const ado::Error& e = lista.firstSince(desde);
        return ErrorInfo{e.number, e.description, e.source.isEmpty() ? QStringLiteral("DB_Dll") : e.source};
    }
    return ErrorInfo{numero, descripcion, QStringLiteral("DB_Dll")};
}

ErrorInfo errorDe(const NumberedError& e)
{
    return e.info();
}

// Table and column names that callers pass are pasted into statements: only plain names are
// accepted (an owner or table prefix and [bracketed] names allowed).
bool nombrePlano(const QString& nombre)
{
    // Up to three parts joined by dots, each a bracketed name or a word that begins with a letter,
    // "_", "@" or "#". "dbo.V_MA_ARTICULOS", "[mi tabla]" and "Año" pass; "mi tabla", "a..b",
    // "1abc" and "a;b" do not. The letters are Unicode ones, hence the option.
    static const QRegularExpression patron(
        QStringLiteral("^(\\[[^\\[\\]]+\\]|[\\p{L}_@#][\\p{L}\\p{N}_@#$]*)(\\.(\\[[^\\[\\]]+\\]|[\\p{L}_@#]["
                       "\\p{L}\\p{N}_@#$]*)){0,2}$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return patron.match(nombre.trimmed()).hasMatch();
}

// Raises instead of answering, so a statement is never built around a refused name.
// SentenciaExiste and DatosTabla call it inside a try, which turns the error into the lookup
// dialog; ExisteCodigoEnTabla calls it before any try, so there the error reaches the caller.
void exigirNombre(const QString& nombre)
{
    if (!nombrePlano(nombre))
        throw NumberedError(ErrorNumber::InvalidArgument,
                            QStringLiteral("El nombre de tabla o campo \"%1\" no es válido.").arg(nombre),
                            QStringLiteral("DB_Dll"));
}

// The type code as a number; "'" counts as text (8).
long codigoTipo(const ado::Value& tipo)
{
    // Callers pass the type as a number or as text: "8" and "'" both give 8. A text without a
    // number and a Null give 0, which matches no case of the lookups' switches and so falls to
    // their default, literalLibre.
    if (tipo.isText()) {
        const QString t = tipo.toString().trimmed();
        if (t == QLatin1String("'"))
            return 8;
        return static_cast<long>(Val(t));
    }
    if (tipo.isNull())
        return 0;
    return static_cast<long>(tipo.toInt64());
}

// Text goes into the statements through the shared SQLValue, so the rules for quotes are kept in
// one place. The result already carries its quotes and is pasted without adding others.
QString literalTexto(const QString& v)
{
    return SQLValue(ado::Value(v), QStringLiteral("'"));
}

// The number form of a text: the number at its start, "." as the decimal point, no blanks.
QString formaNumero(const QString& v)
{
    // The text is turned into a number and back, so nothing but a number can reach the statement:
    // "12abc" gives 12. An empty text gives 0, so a numeric lookup of "" searches for 0.
    return TextoCampo(ado::Value(Val(v)));
}

// A value for a type code the lookups do not know: a plain number stays as written, anything
// else is written as a quoted text (never pasted as SQL).
QString literalLibre(const QString& v)
{
    // "-3.5" and "007" go out as written. "3,5", "1e3" and "+4" do not fit the pattern and become
    // quoted texts. The number is taken without its outer blanks, but a quoted text keeps them,
    // since they may be part of the value.
    static const QRegularExpression numero(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    const QString t = v.trimmed();
    return numero.match(t).hasMatch() ? t : literalTexto(v);
}

// Runs Oracle scripts on a connection.
class EjecutorConexion : public EjecutorOracle {
public:
    // Joins the script runner to a live connection. It keeps a reference and owns nothing, so it
    // must not outlive the connection; EjecutaScriptOracle builds one for each call.
    explicit EjecutorConexion(ado::Connection& cn) : m_cn(cn) {}
    bool iniciarTransaccion() override { return m_cn.beginTrans(); }
    bool confirmar() override { return m_cn.commitTrans(); }
    bool deshacer() override { return m_cn.rollbackTrans(); }
    bool ejecutar(const QString& sentencia, long& filas) override
    {
        // Success is judged by whether the statement added entries to the list, so entries from
        // before the call do not make it fail. When execute gives no row count, `n` keeps its -1
        // and is passed on as 0.
        const ado::ErrorMark antes = m_cn.errors().mark();
        long n = -1;
        m_cn.execute(sentencia, &n);
        filas = n < 0 ? 0 : n;
        return !m_cn.errors().addedSince(antes);
    }

private:
    ado::Connection& m_cn;
};

// Sets a flag for the length of a block. The destructor puts back the former value rather than
// false, so nested uses leave the outer one in force, and the flag is restored when the block is
// left by an exception too.
struct BanderaTemporal {
    bool& bandera;
    bool anterior;
    BanderaTemporal(bool& b, bool valor) : bandera(b), anterior(b) { bandera = valor; }
    ~BanderaTemporal() { bandera = anterior; }
};

// The step through 32 bits makes the value negative (-2147221503) whether `long` has 32 or 64
// bits. Without it a 64-bit `long` would hold a large positive number, which would not equal the
// same code kept as a signed 32-bit one.
constexpr long kSinConexion = static_cast<long>(static_cast<std::int32_t>(0x80040001u));

} // namespace

// Hands the former prompt back so that the caller can install it again later. Installing a null
// pointer leaves no prompt, and PedirParametros then refuses to ask.
std::shared_ptr<LoginPrompt> setLoginPrompt(std::shared_ptr<LoginPrompt> prompt)
{
    // The copy has to be taken before the assignment below, which overwrites the holder.
    std::shared_ptr<LoginPrompt> anterior = promptInstalado();
    promptInstalado() = std::move(prompt);
    return anterior;
}

// The pointer is borrowed: it is null when no prompt is installed, and it is good only as long as
// the installed prompt is not replaced.
LoginPrompt* loginPrompt()
{
    return promptInstalado().get();
}

// The prefix has 7 characters, the number ArmarCadenaConexion cuts off to reach the path. Both
// trim the server text first, so that the prefix is at the start.
bool EsServidorSqlite(const QString& servidor)
{
    return servidor.trimmed().startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive);
}

// Built on first call. Besides being the default connection, this is the instance whose opening
// fixes the main dialect, whose data the untrimmed lookups read and whose error dialog the schema
// checks use.
DB_Dll& gDB()
{
    static DB_Dll instancia;
    return instancia;
}

DB_Dll::DB_Dll() = default;
DB_Dll::~DB_Dll() = default;

// Takes effect with the next series of attempts, because DialogoReconexion reads the value when it
// starts one.
void DB_Dll::setPausaReconexion(int milliseconds)
{
    pausaReconexion() = milliseconds;
}

// ---------------------------------------------------------------------------------------------
// Connection opening

QString DB_Dll::ArmarCadenaConexion() const
{
    // The embedded SQLite family database: gProveedor "SQLite" with the file in gDBName, or a
    // server written "sqlite:<file>".
    if (EsServidorSqlite(gServidor)) {
        // " SQLite: /datos/a.db " gives "/datos/a.db". With nothing after the prefix, the file is
        // the one in gDBName.
        QString ruta = gServidor.trimmed().mid(7).trimmed();
        if (ruta.isEmpty())
            ruta = gDBName.trimmed();
        return QStringLiteral("Provider=SQLite;Data Source=") + valorConexion(ruta);
    }
    // Tested after the server prefix, so a path written in the server wins over gDBName. On this
    // branch the server text plays no part.
    if (gProveedor.trimmed().compare(QLatin1String("SQLite"), CI) == 0)
        return QStringLiteral("Provider=SQLite;Data Source=") + valorConexion(gDBName.trimmed());

    // A "#" anywhere in the server marks an Oracle connection; PedirParametros adds one when the
    // operator picks that platform. The data source is gDBName, and the server text itself does
    // not go into the string.
    if (gServidor.contains(QLatin1Char('#'))) {
        return QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + valorConexion(gDBName) +
               QStringLiteral(";User Id=") + valorConexion(gUsuario) + QStringLiteral(";Password=") +
               valorConexion(gUserPassWord) + QStringLiteral(";");
    }
    QString s = QStringLiteral("PROVIDER=") + pSQLOLEDB() + QStringLiteral(";") + QStringLiteral("Server=") +
                valorConexion(gServidor) + QStringLiteral(";") + QStringLiteral("Database =") +
                valorConexion(gDBName) + QStringLiteral(";") + QStringLiteral("UId=") +
                valorConexion(gUsuario) + QStringLiteral(";") + QStringLiteral("Pwd=") +
                valorConexion(gUserPassWord) + QStringLiteral(";");
    // ReintentaConectar looks for this same attribute, so a string built here does not get a
    // second time-out when the connection is reopened.
    if (!s.contains(QLatin1String("Connect Timeout="), CI))
        s += QStringLiteral("Connect Timeout=5;");
    // gExtended is added as it stands, without valorConexion, so it must consist of whole
    // attributes already written in connection-string form.
    return s + gExtended;
}

// Asks for the connection data and stores the answers in this instance. It neither opens anything
// nor touches gConnString: after a true the caller has to build the string again with
// ArmarCadenaConexion. A missing prompt and a cancelled one both give false with gOpenFlag down
// and the earlier data unchanged.
bool DB_Dll::PedirParametros()
{
    LoginPrompt* prompt = loginPrompt();
    if (!prompt) {
        gOpenFlag = false;
        if (!SinMensajes)
            dialogs().message(
                QStringLiteral("No se pueden pedir los datos de conexión: el formulario de acceso "
                               "no está disponible."),
                MsgStyle::OKOnly | MsgStyle::Critical, QStringLiteral(" Error de Conexion a Base de Datos"));
        return false;
    }
    DatosAcceso inicial;
    inicial.baseDatos = gDBName;
    inicial.servidor = gServidor;
    inicial.usuarioSistema = gUsuarioSistema;
    inicial.passwordSistema = gPasswordSistema;
    inicial.plataforma = 0;
    const std::optional<DatosAcceso> datos = prompt->pedirDatos(*this, inicial);
    if (!datos) {
        gOpenFlag = false;
        return false;
    }
    gOpenFlag = true;
    gDBName = datos->baseDatos;
    gServidor = datos->servidor;
    gUsuarioSistema = datos->usuarioSistema;
    gPasswordSistema = datos->passwordSistema;
    // The database login comes from the form when it gives one; taking the database name as
    // login and password is kept only behind its compatibility switch.
    if (!datos->usuarioBase.isEmpty()) {
        // When the form gives no database login and the switch is off, the login this instance
        // already had stays in force.
        gUsuario = datos->usuarioBase;
        gUserPassWord = datos->passwordBase;
    } else if (CredencialesPorNombreBase) {
        gUsuario = datos->baseDatos;
        gUserPassWord = datos->baseDatos;
    }
    // Worked out after the new server has been stored, so a "sqlite:" server typed in the form
    // counts. Without this test the last branch would put the SQL Server provider over an embedded
    // database's own.
    const bool sqlite = gProveedor.compare(QLatin1String("SQLite"), CI) == 0 || EsServidorSqlite(gServidor);
    if (datos->plataforma > 0) {
        // The "#" is what ArmarCadenaConexion recognises Oracle by. It is added just once, since
        // the operator may go through the form again with the server that already carries it.
        gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
        if (!gServidor.contains(QLatin1Char('#')))
            gServidor += QLatin1Char('#');
    } else if (!sqlite) {
        gProveedor = pSQLOLEDB();
    }
    return true;
}

// Opens gCnn and reports the outcome in gOpenFlag, as nothing is returned: the flag goes up at the
// start, and each way out with a failure takes it down, PedirParametros doing so for its own. Each
// turn of the loop is one attempt; a failed one ends the call or, when messages are allowed and
// the operator agrees, asks for new data and tries again. `ValidaAdmin` governs both the choice of
// the default database and the administrator check.
void DB_Dll::OpenServerADODB(bool PideParametrosSQL, long lCursor, const QString& ConnString,
                             bool ValidaAdmin, bool MuestraError)
{
    (void)lCursor; // recordsets are always client side
    gOpenFlag = true;
    if (gProveedor.isEmpty())
        gProveedor = QStringLiteral("SQLOLEDB");
    // A string given by the caller is used untouched. Once the form has been shown it no longer
    // counts, because the string is then built from the answers.
    gConnString = ConnString.trimmed().isEmpty() ? ArmarCadenaConexion() : ConnString;
    if (PideParametrosSQL) {
        if (!PedirParametros())
            return;
        gConnString = ArmarCadenaConexion();
    }

    bool yaCerrada = false; // the "already open" case is handled once per call
    for (;;) {
        const ado::ErrorMark desde = gCnn.errors().mark();
        gCnn.setConnectionTimeout(3);
        bool abierta = false;
        if (gCnn.isOpen() && !yaCerrada) {
            yaCerrada = true;
            gCnn.close();
        }
        abierta = abrirSinCrear(gCnn, gConnString);
        // The database the login named is where unqualified names go (a server login may have
        // another default database).
        ErrorInfo fallo{3706, QStringLiteral("No se pudo abrir la conexión con la base de datos."),
                        QStringLiteral("DB_Dll")};
        // An open connection that cannot use the named database counts as a failed attempt. It is
        // closed again so that its state does not pass for a good opening, and the message names
        // the database in case the refusal left no entry.
        if (abierta && ValidaAdmin && !gDBName.trimmed().isEmpty() &&
            !gCnn.setDefaultDatabase(gDBName.trimmed())) {
            abierta = false;
            fallo.description = QStringLiteral("No se pudo usar la base de datos \"%1\" en la conexión.")
                                    .arg(gDBName.trimmed());
            gCnn.close();
        }
        if (abierta)
            break;

        // Silent callers get no explanation beyond the lowered flag and the entries left in
        // gCnn.errors().
        if (!MuestraError || SinMensajes) {
            gOpenFlag = false;
            return;
        }
        // Only a failure that left an entry is offered for another try, because the question is
        // built from that entry.
        if (gCnn.errors().addedSince(desde)) {
            const ado::Error& e = gCnn.errors().firstSince(desde);
            const QString cr = QStringLiteral("\r");
            const QString texto =
                QStringLiteral(" Estado de Sql: ") + e.sqlState + cr + QStringLiteral("Numero de Error: ") +
                QString::number(e.number) + cr + QStringLiteral("Descripcion: ") +
                explainedError(e, QString(), ErrorLayout::OneLine) + cr + QStringLiteral("Codigo Nativo: ") +
                QString::number(e.nativeError) + cr + CRLF + QStringLiteral("Nombre de Proceso: ") +
                AppInfo::exeName() + cr + CRLF + CRLF +
                QStringLiteral("1. Verifique el Usuario, contrasena y base de datos") + CRLF +
                QStringLiteral(
                    "2. Verifique el nombre del servidor, quizas necesite agregarle el nombre de la "
                    "instancia, por ejemplo : ") +
                gDB().gServidor + QStringLiteral("\\KORANET") + CRLF +
                QStringLiteral("3. Verifique si el inicio de sesion para el usuario ") + gDB().gUsuario +
                QStringLiteral(" existe") + CRLF + CRLF + CRLF +
                QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
            const int r = dialogs().message(texto, MsgStyle::YesNo | MsgStyle::Critical,
                                            QStringLiteral(" Error de Conexion a Base de Datos"));
            if (r != AnswerYes) {
                gOpenFlag = false;
                return;
            }
            // The entries have been shown, so they go before the next attempt; the top of the loop
            // takes a fresh mark on the emptied list.
            gCnn.errors().clear();
            if (!PedirParametros())
                return;
            gConnString = ArmarCadenaConexion();
            continue;
        }
        // A failure that left no entry: its own message, and the opening reports no connection.
        dialogs().message(fallo.description, MsgStyle::OKOnly, QCoreApplication::applicationName());
        gOpenFlag = false;
        return;
    }

    // Only the main instance sets the program-wide dialect. The lookups fall back on it when their
    // own connection is closed and cannot say which dialect it speaks.
    if (this == &gDB())
        FijarDialectoPrincipal(gCnn.dialect());

    // Administrator check. A connection opened without it (statistics database, links) skips the
    // synonym rewrite; otherwise the right comes only from the user's row.
    if (!ValidaAdmin) {
        gEsAdmin = true;
        return;
    }
    // Without a database name there is no user table to ask, and gEsAdmin keeps the value it had.
    if (gDBName.trimmed().isEmpty())
        return;
    if (!MuestraError) {
        // Silently (the statistics database, links): this connection's own catalog, a lookup that
        // ignores its errors, and the errors list left as it was.
        const ado::ErrorList antes = gCnn.errors();
        // The names are compared here instead of calling ExisteTablaDB, which would show the error
        // dialog if the catalog could not be read. The lookup below runs only when the table
        // exists, so a database without users causes no error.
        bool hayUsuarios = false;
        for (const ado::TableInfo& t : gCnn.schemaTables())
            hayUsuarios = hayUsuarios || t.name.trimmed().compare(QLatin1String("TA_USUARIOS"), CI) == 0;
        if (hayUsuarios) {
            const QString valor =
                DatosTabla(QStringLiteral("ta_usuarios"), gUsuarioSistema, QStringLiteral("Administrador"),
                           QStringLiteral("nombre"), 8, QString(), true, true);
            // Only the value 1 gives the right. A user who is not found reads as an empty text,
            // which counts as 0, so the right is denied.
            gEsAdmin = Val(valor) == 1.0;
        }
        gCnn.errors().restore(antes);
        return;
    }
    if (gDB().ExisteTablaDB(QStringLiteral("TA_USUARIOS"))) {
        const QString valor =
            DatosTabla(QStringLiteral("ta_usuarios"), gUsuarioSistema, QStringLiteral("Administrador"),
                       QStringLiteral("nombre"), 8, QString(), true, false);
        // The lookup reports its errors here, unlike the silent path above, but the reading is the
        // same: a missing user, an empty field or a failed lookup gives an empty text and no
        // administrator right.
        gEsAdmin = Val(valor) == 1.0;
    }
}

// Opens an Access file, asking for whatever is missing: the file when gDBName is blank, the
// password when the file demands one. The first three failed openings can lead to a new turn; the
// fourth goes to the message. gConnString is written only after a success, so a failed call leaves
// the former string in place.
void DB_Dll::OpenLocalADODB(const QString& ConnString, const QString& CadenaID, const QString& CadenaPWD)
{
    QString clave; // the Access password text, after the file asked for one
    for (int vueltas = 0;; ++vueltas) {
        if (gDBName.trimmed().isEmpty()) {
            CmdDlg.TituloDialogo = QStringLiteral("Buscar Base de Datos");
            CmdDlg.Filtro = QStringLiteral("Base de Datos de Microsoft Access |*.MDB");
            CmdDlg.MostrarAbrir();
            if (CmdDlg.CodigoCancelacion() != 0)
                return;
            gDBName = CmdDlg.NombreArchivo;
        }
        // A string given by the caller replaces the whole construction, but the password text in
        // `clave` is still added behind it. The names of the login attributes come from the caller
        // in CadenaID and CadenaPWD.
        QString cadena = ConnString.isEmpty()
                             ? QStringLiteral("PROVIDER=") + gProveedor + QStringLiteral(";") +
                                   QStringLiteral("Data Source =") + valorConexion(gDBName) +
                                   QStringLiteral(";") + CadenaID + QStringLiteral("=") +
                                   valorConexion(gUsuario) + QStringLiteral(";") + CadenaPWD +
                                   QStringLiteral("=") + valorConexion(gUserPassWord) + QStringLiteral(";") +
                                   gExtended
                             : ConnString;
        cadena += clave;
        const ado::ErrorMark desde = gCnn.errors().mark();
        if (gCnn.open(cadena)) {
            gConnString = cadena;
            return;
        }
        if (gCnn.errors().addedSince(desde) && vueltas < 3) {
            const QString estado = gCnn.errors().firstSince(desde).sqlState;
            // For these states another file is needed. Clearing gDBName is what makes the next
            // turn open the file dialog.
            if (estado == QLatin1String("3024") || estado == QLatin1String("3051") ||
                estado == QLatin1String("3044")) {
                gDBName.clear();
                continue;
            }
            // The password text is replaced and not appended to, so a second wrong answer does not
            // pile up attributes. With gIgnoraPassWord the stored password is tried without a
            // question; cancelling the question ends the call with the connection closed.
            if (estado == QLatin1String("3031")) {
                if (gIgnoraPassWord) {
                    clave = QStringLiteral("Jet OLEDB:Database Password=") + valorConexion(gUserPassWord) +
                            QStringLiteral(";");
                } else {
                    const std::optional<QString> r = dialogs().input(QStringLiteral("ingrese el password:"),
                                                                     QStringLiteral("Password Access"));
                    if (!r)
                        return;
                    clave = QStringLiteral(" Jet OLEDB:Database Password=") + valorConexion(*r) +
                            QStringLiteral(";");
                }
                continue;
            }
        }
        const ErrorInfo e =
            errorDesde(gCnn.errors(), desde, 3706, QStringLiteral("No se pudo abrir la base de datos."));
        if (!SinMensajes)
            dialogs().message(QString::number(e.number) + QStringLiteral("  ") + explainedError(e),
                              MsgStyle::Critical, QCoreApplication::applicationName());
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Statements and recordsets

QString DB_Dll::SS_TSinonimos(const QString& sql) const
{
    // The rewrite depends on this instance's administrator right, so the same text can come out
    // differently before and after OpenServerADODB has settled gEsAdmin.
    return AplicarSinonimos(sql, gEsAdmin, gSSConfidencialidad);
}

// Works on the caller's own string: after the call it holds the text as it was sent, not as it was
// written.
void DB_Dll::EjecutaConsultaSQL(QString& SentenciaSQL, long* RecordsAffected,
                                std::shared_ptr<ado::Recordset>* LRCS)
{
    EjecutaInterno(SentenciaSQL, RecordsAffected, LRCS, false);
}

// For constant texts: the rewriting happens on a copy and the caller's statement stays as it was.
void DB_Dll::EjecutaConsultaSQL(const QString& SentenciaSQL, long* RecordsAffected,
                                std::shared_ptr<ado::Recordset>* LRCS)
{
    QString copia = SentenciaSQL;
    EjecutaInterno(copia, RecordsAffected, LRCS, false);
}

// The R variants make sure of the connection before running, except on Oracle, and do not repeat
// the statement if it fails. The plain variants do the opposite: they run at once and recover
// afterwards.
void DB_Dll::EjecutaConsultaRSQL(QString& SentenciaSQL, long* RecordsAffected,
                                 std::shared_ptr<ado::Recordset>* LRCS)
{
    EjecutaInterno(SentenciaSQL, RecordsAffected, LRCS, true);
}

void DB_Dll::EjecutaConsultaRSQL(const QString& SentenciaSQL, long* RecordsAffected,
                                 std::shared_ptr<ado::Recordset>* LRCS)
{
    QString copia = SentenciaSQL;
    EjecutaInterno(copia, RecordsAffected, LRCS, true);
}

// Only asks. The callers act on the answer: a No makes them end the process, a Yes makes them try
// to reconnect.
bool DB_Dll::PreguntaConexionPerdida()
{
    // Names this instance's database and server: the question is about the connection that failed.
    const QString texto = CRLF + CRLF + CRLF + QStringLiteral("Se perdio la conexion con la base de datos ") +
                          gDBName + CRLF + QStringLiteral(" Servidor ") + gServidor + CRLF + CRLF +
                          QStringLiteral("Elija SI para reintentar conectarse") + CRLF +
                          QStringLiteral("Elija NO para cerrar la aplicacion") + CRLF + CRLF + CRLF;
    return dialogs().message(texto, MsgStyle::YesNo | MsgStyle::Critical,
                             QStringLiteral("AVISO AL OPERADOR")) == AnswerYes;
}

// Runs one statement for the four public variants. The outcome is read from gCnn.errors(), not
// from a return value: when the statement is given up, its entries stay there for the caller. Only
// the plain variants go on to the recovery at the end of the loop, and only for a lost link.
void DB_Dll::EjecutaInterno(QString& SentenciaSQL, long* RecordsAffected,
                            std::shared_ptr<ado::Recordset>* LRCS, bool remota)
{
    if (SentenciaSQL.contains(QLatin1String("CREATE"), CI) &&
        SentenciaSQL.contains(QLatin1String("DROP"), CI) &&
        !SentenciaSQL.contains(QLatin1String("DELETE"), CI) &&
        !SentenciaSQL.contains(QLatin1String("@ADMIN_"), CI))
        SentenciaSQL = SS_TSinonimos(SentenciaSQL);
    else
        SentenciaSQL = QuitarMarcaAdmin(SentenciaSQL);

    // A text that mentions TRANS anywhere is run once and never repeated. A transaction dies with
    // its connection, so running the statement again on a new one would apply a part of the work
    // without the rest. A table name that contains those letters has the same effect.
    const bool conTransaccion = SentenciaSQL.contains(QLatin1String("TRANS"), CI);
    const QString cadena = gCnn.connectionString().isEmpty() ? gConnString : gCnn.connectionString();
    const bool oracle = cadena.contains(QLatin1String("ORACLE"), CI);

    if (remota && !oracle && !AsegurarConexion()) {
        if (!SinMensajes)
            dialogs().message(
                QStringLiteral("No hay conexion con el servidor. Intenta de nuevo en unos segundos."),
                MsgStyle::Exclamation, QCoreApplication::applicationName());
        return;
    }

    ado::ErrorList& errores = gCnn.errors();
    // One mark serves all the turns: ReintentaConectar puts the list back as it found it, and the
    // failed attempt's entries are dropped before each repeat.
    const ado::ErrorMark desde = errores.mark();
    int contador = 0;
    for (;;) {
        bool ok;
        if (oracle) {
            // A script gives back no recordset, so what LRCS points to is left as the caller had
            // it.
            ok = EjecutaScriptOracle(SentenciaSQL, RecordsAffected);
        } else {
            long filas = -1;
            std::shared_ptr<ado::Recordset> rs = gCnn.execute(SentenciaSQL, &filas);
            // Both results are written on each attempt, failed ones included, so they mean
            // something only when the errors list shows no new entry. A count of -1 says that none
            // was given.
            if (RecordsAffected)
                *RecordsAffected = filas;
            if (LRCS)
                *LRCS = rs;
            // The connection has to be open as well, because a link can drop without leaving an
            // entry.
            ok = !errores.addedSince(desde) && gCnn.isOpen();
        }
        // A truncation (native 8152) stays in the list: the server did not write the row, and the
        // caller must see that.
        if (ok || conTransaccion)
            return;

        if (remota) {
            if (errores.addedSince(desde)) {
                const ado::Error& e = errores.firstSince(desde);
                // Compared as signed 32-bit values, so a code matches whether it was stored in
                // `long` as a negative number or as its large positive counterpart.
                const auto n = static_cast<std::int32_t>(e.number);
                const bool conocido = n == static_cast<std::int32_t>(0x80004005u) ||
                                      n == static_cast<std::int32_t>(0x80040E2Fu) ||
                                      n == static_cast<std::int32_t>(0x80040E37u) ||
                                      n == static_cast<std::int32_t>(0x80040E14u);
                // The four codes listed are left to the caller without a dialog; any other is
                // shown first. In both cases the entry stays in the list.
                if (!conocido && !SinMensajes)
                    dialogs().message(explainedError(e), MsgStyle::Critical,
                                      QStringLiteral("Aviso al operador!!!"));
            }
            return;
        }
        if (!perdidaRecuperable(*this, gCnn, desde))
            return; // an ordinary SQL error, or never opened: its entries stay for the caller

        // The connection is gone: reconnect and run the statement again, a bounded number of times.
        bool repetir = false;
        // Counting from 0, the first and second reconnections made here repeat the statement and
        // the third returns with the entries still in the list. Without the limit, a statement
        // that itself breaks the link would be run for ever.
        if (ReintentaConectar()) {
            ++contador;
            repetir = contador < 3;
            if (!repetir)
                return;
        } else {
            // The attempt above failed: up to three more are made without asking. A success here
            // does not raise the counter, which in this loop counts failures.
            while (!repetir && contador < 3) {
                if (ReintentaConectar())
                    repetir = true;
                else
                    ++contador;
            }
            // From here on the operator decides, as often as needed: Yes tries once more, No ends
            // the process. In silent mode nobody can answer, so the call returns with the
            // failure's entries in the list.
            while (!repetir) {
                if (SinMensajes)
                    return;
                if (!PreguntaConexionPerdida())
                    ProcessControl::terminate(1);
                repetir = ReintentaConectar();
            }
        }
        // The repeated step must not leave the failed attempt's errors to the caller.
        errores.dropSince(desde);
    }
}

// The script runner splits and executes the text through EjecutorConexion and answers whether it
// went well. That answer is taken before the list is cleared below, so the clearing affects what
// the caller reads in the list and not the result.
bool DB_Dll::EjecutaScriptOracle(QString& Script, long* RecordsAffected)
{
    EjecutorConexion ejecutor(gCnn);
    long filas = 0;
    const bool ok = EjecutarScriptOracle(Script, filas, ejecutor);
    if (RecordsAffected)
        *RecordsAffected = filas;
    // A lone informational status of the provider is no error.
    if (gCnn.errors().count() == 1 && gCnn.errors().first().number == 265929)
        gCnn.errors().clear();
    return ok;
}

QString DB_Dll::FiltraSentenciaOracle(QString& Sentencia)
{
    return FiltrarSentenciaOracle(Sentencia);
}

QString DB_Dll::ORACLE_Dicc(const QString& Valor) const
{
    // Text for other databases comes back unchanged, so callers can pass a statement through here
    // without asking first. Only gConnString is looked at.
    if (!gConnString.contains(QLatin1String("ORACLE"), CI))
        return Valor;
    return TraducirOracle(Valor);
}

void DB_Dll::AbrirRecordset(const QString& SentenciaSQL, ado::Recordset& LRCS,
                            ado::Connection* Conexionactiva, long CursorType, long LockType, long Options,
                            bool ConvOracle)
{
    // The synonym rewrite changes the text it is given; the copy keeps the caller's statement as
    // it was.
    QString copia = SentenciaSQL;
    AbrirRecordset(copia, LRCS, Conexionactiva, CursorType, LockType, Options, ConvOracle);
}

// Opens LRCS and tells the outcome through it: after a failure that is ignored, abandoned or
// silenced the recordset is simply not open, so callers must test it before reading. Each turn
// makes sure of gCnn, opens the query and, if that fails, lets ClasificaErrorConexion decide
// between repeating, ending the process and showing the error. The cursor, lock and option
// arguments have no effect.
void DB_Dll::AbrirRecordset(QString& SentenciaSQL, ado::Recordset& LRCS, ado::Connection* Conexionactiva,
                            long CursorType, long LockType, long Options, bool ConvOracle)
{
    (void)CursorType;
    (void)LockType;
    (void)Options;
    // The recordset may still be open from an earlier use, and a half-made edit in it is dropped
    // here.
    CierraRecordset(LRCS);
    SentenciaSQL = SS_TSinonimos(SentenciaSQL);

    int repeticiones = 0; // repeats after reconnections within this call
    for (;;) {
        ado::Connection& cn = Conexionactiva ? *Conexionactiva : gCnn;
        const ado::ErrorMark desde = cn.errors().mark();
        ErrorInfo error;
        bool perdida = false;
        bool fallo = false;
        // It is gCnn that is made sure of, even when the query runs on a connection passed by the
        // caller.
        if (!AsegurarConexion()) {
            // AsegurarConexion already tried to recover: this is reported, not classified again.
            fallo = true;
            error = ErrorInfo{kSinConexion, QStringLiteral("No hay conexion con la base de datos."),
                              QStringLiteral("DB_Dll")};
        } else {
            const QString cadena = gCnn.connectionString().isEmpty() ? gConnString : gCnn.connectionString();
            const bool oracle = cadena.indexOf(QLatin1String("ORACLE"), 0, CI) > 0;
            const QString texto = oracle && ConvOracle ? ORACLE_Dicc(SentenciaSQL) : SentenciaSQL;
            if (!LRCS.open(texto, cn)) {
                fallo = true;
                perdida = perdidaRecuperable(*this, cn, desde);
                error = errorDesde(cn.errors(), desde, 3709, QStringLiteral("No se pudo abrir la consulta."));
            }
        }
        if (!fallo)
            break;

        // After three repeats the loss is no longer passed on as one, so the answer is 0 and the
        // error reaches the dialog instead of looping through reconnections.
        const int r = ClasificaErrorConexion(perdida && repeticiones < 3, mIntentosAbrir,
                                             QStringLiteral("AbrirRecordset"));
        if (r == 1) {
            ++repeticiones;
            cn.errors().dropSince(desde);
            continue;
        }
        if (r == 2)
            ProcessControl::terminate(1);
        // DatosTabla raises mSinDialogoError when its caller ignores errors. The entries stay in
        // the connection's list all the same.
        if (SinMensajes || mSinDialogoError)
            return;
        // A Retry is not counted, since the operator decides each one. Ignore leaves the loop by
        // the normal way out and any other answer returns at once; LRCS is closed in both cases.
        const int respuesta = MostrarError(error, 18, QStringLiteral("AbrirRecordset"));
        if (respuesta == AnswerRetry)
            continue;
        if (respuesta != AnswerIgnore)
            return;
        break;
    }
    // Pending window events are handled here, so other handlers can run before the caller gets
    // control back. Callers must not count on shared state staying the same across this call.
    QCoreApplication::processEvents();
}

// A null pointer and an already closed recordset are both accepted, so callers can close without
// testing first.
void DB_Dll::CierraRecordset(const std::shared_ptr<ado::Recordset>& LrcsTemp)
{
    if (LrcsTemp)
        CierraRecordset(*LrcsTemp);
}

void DB_Dll::CierraRecordset(ado::Recordset& LrcsTemp)
{
    if (LrcsTemp.state() == ado::adStateClosed)
        return;
    // A pending edit is dropped, not written: closing never saves half-made changes.
    if (LrcsTemp.editMode() != ado::adEditNone)
        LrcsTemp.cancelUpdate();
    LrcsTemp.close();
}

// ---------------------------------------------------------------------------------------------
// Connection-loss recovery and the error dialog

bool DB_Dll::AsegurarConexion()
{
    // An open connection passes at once. Otherwise it is opened from gConnString, and a failure
    // goes first to ClasificaErrorConexion and then to the error dialog. gOpenFlag ends up with
    // the same value that is returned. The counter limits the repeats in this call, while
    // mIntentosAsegurar is kept from one call to the next.
    int repeticiones = 0;
    for (;;) {
        if (gCnn.state() == ado::adStateOpen)
            break;
        const ado::ErrorMark desde = gCnn.errors().mark();
        if (abrirSinCrear(gCnn, gConnString))
            break;
        const ErrorInfo error =
            errorDesde(gCnn.errors(), desde, 3709, QStringLiteral("No hay conexion con la base de datos."));
        // An unreachable server is a lost connection; a refused connection string is not.
        const bool perdida =
            reconectable(*this) && (!gCnn.errors().addedSince(desde) || errorDeEnlace(gCnn.errors(), desde));
        // A failure that left no entry was counted as a loss above, like one of class 08. Once
        // three repeats have been used, it is treated as an ordinary error and shown.
        const int r = ClasificaErrorConexion(perdida && repeticiones < 3, mIntentosAsegurar,
                                             QStringLiteral("AsegurarConexion"));
        if (r == 1) {
            ++repeticiones;
            gCnn.errors().dropSince(desde);
            continue;
        }
        if (r == 2) {
            gOpenFlag = false;
            ProcessControl::terminate(1);
        }
        // Silent mode has nobody to ask for a Retry, so the first failure that was not recovered
        // is final.
        if (SinMensajes) {
            gOpenFlag = false;
            return false;
        }
        if (MostrarError(error, 18, QStringLiteral("AsegurarConexion")) == AnswerRetry)
            continue;
        gOpenFlag = false;
        return false;
    }
    gOpenFlag = gCnn.state() == ado::adStateOpen;
    return gOpenFlag;
}

// Makes one attempt to restore gCnn, with no question to the operator, and gives true only if the
// connection ends up open. The callers do the repeating. Any transaction open on the old
// connection is lost.
bool DB_Dll::ReintentaConectar()
{
    gOpenFlag = false;
    QString cadena = gConnString;
    // A connection with a broken link can still report itself open, so it is closed before it is
    // opened again.
    if (gCnn.state() != ado::adStateClosed)
        gCnn.close();
    if (cadena.isEmpty())
        cadena = gCnn.connectionString();
    if (cadena.isEmpty())
        return false;
    // The leading ";" separates the attribute from a string that does not end in one. `cadena` is
    // a copy, so gConnString does not collect these additions.
    if (!cadena.contains(QLatin1String("Connect Timeout="), CI))
        cadena += QStringLiteral(";Connect Timeout=5");
    // The attempt uses short time-outs; the command time-out the connection had before is put
    // back afterwards, so long statements keep their limit after a reconnection.
    const int tiempoComandos = gCnn.commandTimeout();
    gCnn.setConnectionTimeout(5);
    gCnn.setCommandTimeout(10);
    const ado::ErrorList antes = gCnn.errors();
    const bool ok = abrirSinCrear(gCnn, cadena);
    gCnn.setCommandTimeout(tiempoComandos);
    // A failed attempt is handled here: its entries do not replace what the caller's list held.
    gCnn.errors().restore(antes);
    gOpenFlag = ok && gCnn.state() == ado::adStateOpen;
    return gOpenFlag;
}

// Decides what follows a failure: 0 means it is not handled here and the caller reports its own
// error, 1 that the connection is back and the step can be repeated, 2 that the operator gave up
// and the caller must end the process. `Intentos` belongs to the caller and outlives the call:
// each call makes at most one attempt without asking, and after two failed ones later calls go
// straight to the question until a reconnection sets it back to 0.
int DB_Dll::ClasificaErrorConexion(bool perdida, int& Intentos, const QString& Rutina)
{
    if (!perdida)
        return 0;
    if (Intentos < 2) {
        ++Intentos;
        if (ReintentaConectar()) {
            Intentos = 0;
            return 1;
        }
    }
    // While the question is on screen, window events can run code that meets the same lost
    // connection. The flag keeps a second question from opening on top of the first; that inner
    // failure is answered with 0.
    if (SinMensajes || mPreguntando)
        return 0;
    int respuesta;
    {
        BanderaTemporal preguntando(mPreguntando, true);
        respuesta = dialogs().message(
            QStringLiteral("SE PERDIO LA CONEXION CON EL SERVIDOR. (") + gServidor + QStringLiteral(") ") +
                CRLF + CRLF + QStringLiteral("Queres que intentemos reconectar (Si) ") + CRLF +
                QStringLiteral("o cerrar la aplicacion (No)?"),
            MsgStyle::YesNo | MsgStyle::Critical, QStringLiteral("Conexion a la base de datos"));
    }
    // A No and a Yes whose series of attempts fails lead to the same answer, 2.
    if (respuesta == AnswerYes && DialogoReconexion(10, Rutina)) {
        Intentos = 0;
        return 1;
    }
    return 2;
}

bool DB_Dll::DialogoReconexion(int Intentos, const QString& Rutina)
{
    // Without a window there is no series of attempts. The false makes ClasificaErrorConexion
    // answer 2, on which its callers end the process.
    const std::unique_ptr<VistaReconexion> ventana = crearVistaReconexion();
    if (!ventana)
        return false;
    return ReconectarEnSeries(
        *ventana, Intentos, Rutina, [this] { return ReintentaConectar(); }, pausaReconexion());
}

int DB_Dll::TratamientoErrores(const ErrorInfo& CodErr, std::optional<int> Botones, const QString& Rutina)
{
    // Silent mode answers 0 before the dialog function is called, so neither the message nor the
    // log path comes into play.
    if (SinMensajes)
        return 0;
    // The log lives in the data folder (the program folder is read-only).
    const QString ruta =
        gLogErr.isEmpty() ? RutaConBarra(AppInfo::dataFolder()) + QStringLiteral("BXERR.LOG") : gLogErr;
    // 18 stands in for the buttons when the caller names none, the same value the other error
    // dialogs here pass.
    return showOperatorError(CodErr, Botones.value_or(18), Rutina, QStringLiteral("- 5 "), ruta);
}

// ---------------------------------------------------------------------------------------------
// SQL literals and type classes: the primitives hold the one implementation.

ado::Value DB_Dll::SQLValue(const ado::Value& Valor, const QString& Tipo) const
{
    // The qualified name is needed in this and the following forwards: inside the class the plain
    // name finds the method, which would call itself.
    return ado::Value(corvina::SQLValue(Valor, Tipo));
}

ado::Value DB_Dll::SQLValue2(const ado::Value& Valor, const QString& Tipo) const
{
    return ado::Value(corvina::SQLValue2(Valor, Tipo));
}

bool DB_Dll::adodate(const ado::Value& Qtype) const
{
    return corvina::adodate(static_cast<int>(Qtype.toInt64()));
}
QString DB_Dll::ADOComilla(const ado::Value& Qtype) const
{
    return corvina::ADOComilla(static_cast<int>(Qtype.toInt64()));
}
bool DB_Dll::ADOText(const ado::Value& Qtype) const
{
    return corvina::ADOText(static_cast<int>(Qtype.toInt64()));
}
bool DB_Dll::ADONumeric(const ado::Value& Qtype) const
{
    return corvina::ADONumeric(static_cast<int>(Qtype.toInt64()));
}
bool DB_Dll::ADOCurrency(const ado::Value& Qtype) const
{
    return corvina::ADOCurrency(static_cast<int>(Qtype.toInt64()));
}
bool DB_Dll::ADOBoolean(const ado::Value& Qtype) const
{
    return corvina::ADOBoolean(static_cast<int>(Qtype.toInt64()));
}

// ---------------------------------------------------------------------------------------------
// Table lookups

DB_Dll::Accion DB_Dll::ManejarErrorBusqueda(DB_Dll& duenio, bool perdida, int& contador,
                                            const ErrorInfo& error, bool comoDatosTabla)
{
    // Recovers a lost link for a lookup. `contador` belongs to the caller and runs through all its
    // turns, so the limits hold for the whole lookup. Two successful reconnections repeat the
    // query; a third falls through to the error dialog, as the query keeps losing the link. With
    // `comoDatosTabla` the counter also covers failed attempts, and a reconnection inside the loop
    // repeats at once.
    if (perdida) {
        bool aDialogo = false;
        if (duenio.ReintentaConectar()) {
            if (++contador < 3)
                return Accion::Repetir;
            aDialogo = true;
        }
        while (!aDialogo) {
            if (duenio.ReintentaConectar()) {
                if (comoDatosTabla || ++contador < 3)
                    return Accion::Repetir;
                aDialogo = true;
                break;
            }
            if (comoDatosTabla && ++contador < 3)
                continue;
            if (SinMensajes)
                return Accion::Salir;
            // Yes returns to the top of the loop for another attempt. No ends the process.
            if (!duenio.PreguntaConexionPerdida())
                ProcessControl::terminate(1);
        }
    }
    if (SinMensajes)
        return Accion::Salir;
    const int r = dialogs().message(explainedError(error), MsgStyle::AbortRetryIgnore | MsgStyle::Critical,
                                    QStringLiteral("Aviso al Operador"));
    if (r == AnswerRetry)
        return Accion::Repetir;
    // Both callers treat Continuar and Salir alike: they return the result they have, which is
    // false or an empty text if nothing was read.
    if (r == AnswerIgnore)
        return Accion::Continuar;
    return Accion::Salir;
}

QString DB_Dll::SentenciaExiste(bool sinTrim, const QString& Tabla, const QString& ValorBuscado,
                                const QString& Campo, const ado::Value& Tipodato, const QString& Condicion,
                                ado::Dialect dialecto) const
{
    // The table name is pasted into the statement whichever branch is taken, so it is checked
    // before any of them. The field is checked further down, where it is first used.
    exigirNombre(Tabla);
    const QString select =
        sinTrim ? QStringLiteral("SELECT * FROM ") : QStringLiteral("SELECT TOP 1 * FROM ");
    if (!Condicion.isEmpty()) {
        // A condition replaces the comparison by field: the value, the field and the type are not
        // looked at. "ACTIVO=1" gets a WHERE in front, while a text that already holds " WHERE "
        // with its blanks is added as it is.
        const QString union_ = Condicion.contains(QLatin1String(" WHERE "), CI) ? QStringLiteral(" ")
                                                                                : QStringLiteral(" WHERE ");
        return select + Tabla +
               (sinTrim ? QStringLiteral(" with(nolock)  ") : QStringLiteral(" with(nolock) ")) + union_ +
               Condicion;
    }
    exigirNombre(Campo);
    const QString p =
        sinTrim ? QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)   WHERE ")
                : QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE ");
    // The type decides how the value is written: 8 as text, 7 as a date, 3 to 5 as a number, and
    // any other as literalLibre sees fit.
    switch (codigoTipo(Tipodato)) {
    case 8:
        // The untrimmed comparison keeps blanks meaningful, so "14" does not find a stored "  14".
        // The other form trims both sides and does.
        if (sinTrim)
            return p + Campo + QStringLiteral(" =") + literalTexto(ValorBuscado);
        return QStringLiteral("SELECT TOP 1  * FROM ") + Tabla +
               QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") + Campo + QStringLiteral(")) =") +
               literalTexto(ValorBuscado.trimmed());
    case 7:
        // A date goes as an unambiguous literal of the connection's dialect.
        return p + Campo + QStringLiteral(" = ") + FechaSQL(ValorBuscado.trimmed(), dialecto) +
               QStringLiteral(" ");
    case 3:
    case 4:
    case 5:
        return p + Campo + QStringLiteral(" = ") + formaNumero(ValorBuscado);
    default:
        return p + Campo + QStringLiteral(" = ") + literalLibre(ValorBuscado);
    }
}

// Says whether a row matches. With `LRCS` the recordset is left open for the caller, who has to
// close it; without it a local one is opened and closed here. A failure that is not repeated gives
// false, the same answer as no row.
bool DB_Dll::ExisteEnTablaComun(bool sinTrim, const QString& Tabla, const QString& ValorBuscado,
                                const QString& Campo, ado::Recordset* LRCS, const ado::Value& Tipodato,
                                const QString& Condicion, bool SoloLectura)
{
    (void)SoloLectura; // client-side recordsets: one over a single table can always be edited
    // The untrimmed variant always reads the main database.
    DB_Dll& duenio = sinTrim ? gDB() : *this;
    ado::Connection& cn = duenio.gCnn;
    int contador = 0;
    bool resultado = false;
    for (;;) {
        const ado::ErrorMark desde = cn.errors().mark();
        ErrorInfo error;
        bool perdida = false;
        try {
            // The dialect matters for date literals. A closed connection cannot tell its own, so
            // the main one is taken.
            QString sql = SentenciaExiste(sinTrim, Tabla, ValorBuscado, Campo, Tipodato, Condicion,
                                          cn.isOpen() ? cn.dialect() : DialectoPrincipal());
            if (!sinTrim)
                sql = SS_TSinonimos(sql);
            if (LRCS) {
                if (LRCS->state() != ado::adStateClosed)
                    LRCS->close();
                // A recordset just opened stands on its first row; being before the beginning at
                // this point means it has no rows.
                if (LRCS->open(sql, cn))
                    return !LRCS->bof();
            } else {
                if (!sinTrim)
                    sql = ORACLE_Dicc(sql);
                ado::Recordset rs;
                if (rs.open(sql, cn)) {
                    resultado = !rs.bof();
                    rs.close();
                    return resultado;
                }
            }
            perdida = perdidaRecuperable(duenio, cn, desde);
            error = errorDesde(cn.errors(), desde, 3709, QStringLiteral("No se pudo abrir la consulta."));
        } catch (const NumberedError& e) {
            error = errorDe(e);
        }
        const Accion a = ManejarErrorBusqueda(duenio, perdida, contador, error, false);
        if (a == Accion::Repetir) {
            cn.errors().dropSince(desde);
            continue;
        }
        return resultado;
    }
}

bool DB_Dll::ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                           ado::Recordset* LRCS, const ado::Value& Tipodato, const QString& Condicion,
                           bool SoloLectura)
{
    return ExisteEnTablaComun(false, Tabla, ValorBuscado, Campo, LRCS, Tipodato, Condicion, SoloLectura);
}

bool DB_Dll::ExisteCodigoEnTabla(const QString& Tabla, const QString& Codigo, const QString& Campo, int Ancho,
                                 ado::Recordset* LRCS, const QString& Condicion)
{
    exigirNombre(Campo);
    // " WHERE " in front: the lookup then adds none of its own, whatever the code's text holds.
    QString condicion = QStringLiteral(" WHERE ") + CondicionCodigoTexto(Campo, Codigo, Ancho);
    // The brackets keep an OR in the caller's condition from widening the search: without them
    // "A=1 OR B=2" would accept rows that hold another code.
    if (!Condicion.trimmed().isEmpty())
        condicion += QStringLiteral(" AND (") + Condicion.trimmed() + QLatin1Char(')');
    condicion += OrdenCodigoPreferido(Campo, Codigo, Ancho);
    // The searched value is empty and the type is a formality, because SentenciaExiste uses
    // neither when a condition is present.
    return ExisteEnTablaComun(false, Tabla, QString(), Campo, LRCS, 8, condicion, true);
}

bool DB_Dll::ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                             ado::Recordset* LRCS, const ado::Value& Tipodato, const QString& Condicion,
                             bool SoloLectura)
{
    return ExisteEnTablaComun(true, Tabla, ValorBuscado, Campo, LRCS, Tipodato, Condicion, SoloLectura);
}

// Gives the text of one field from the first matching row. An empty text can mean no row, an empty
// field or a failure, so callers that must tell these apart need the errors list. Unlike
// ExisteEnTabla, `Condicion` is added to the field comparison with AND and does not replace it.
QString DB_Dll::DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                           const QString& Campo, const ado::Value& Tipodato, const QString& Condicion,
                           bool UsaTrim, bool IgnoraError)
{
    int contador = 0;
    QString resultado;
    for (;;) {
        const ado::ErrorMark desde = gCnn.errors().mark();
        ErrorInfo error;
        bool perdida = false;
        try {
            exigirNombre(Tabla);
            exigirNombre(Campo);
            exigirNombre(CampoDevuelto);
            const QString p =
                QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE ");
            const QString a =
                (Condicion.trimmed().isEmpty() ? QString() : QStringLiteral(" AND ")) + Condicion;
            const ado::Dialect dialecto = gCnn.isOpen() ? gCnn.dialect() : DialectoPrincipal();
            QString sql;
            switch (codigoTipo(Tipodato)) {
            case 8:
                sql = UsaTrim ? QStringLiteral("SELECT TOP 1 * FROM ") + Tabla +
                                    QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") + Campo +
                                    QStringLiteral(")) =") + literalTexto(ValorBuscado.trimmed()) +
                                    QStringLiteral(" ") + a
                              : p + Campo + QStringLiteral(" =") + literalTexto(ValorBuscado) +
                                    QStringLiteral(" ") + a;
                break;
            case 7:
                sql = p + Campo + QStringLiteral(" = ") + FechaSQL(ValorBuscado.trimmed(), dialecto) +
                      QStringLiteral(" ") + a;
                break;
            case 3:
            case 4:
            case 5:
                sql = p + Campo + QStringLiteral(" = ") + formaNumero(ValorBuscado) + a;
                break;
            default:
                sql = p + Campo + QStringLiteral(" = ") + literalLibre(ValorBuscado) + a;
                break;
            }
            ado::Recordset rs;
            {
                // The flag covers just the opening, so later queries on this instance show their
                // errors again.
                BanderaTemporal sinDialogo(mSinDialogoError, IgnoraError);
                AbrirRecordset(sql, rs, &gCnn, 0, 1, -1, true);
            }
            // The flag is down when AsegurarConexion could not get the connection back.
            if (!gOpenFlag)
                return QString();
            // A failed open was reported by AbrirRecordset (or is ignored): nothing found.
            if (!rs.isOpen())
                return resultado;
            if (!rs.bof()) {
                // The query asks for all the columns, so the server does not notice a wrong name
                // in CampoDevuelto; it shows only here. The error goes to the catch below and is
                // shown or ignored like the others.
                if (rs.fieldIndex(CampoDevuelto) < 0) {
                    rs.close();
                    throw NumberedError(3265,
                                        QStringLiteral("No se encontró el campo \"%1\".").arg(CampoDevuelto),
                                        QStringLiteral("DB_Dll"));
                }
                resultado = TextoCampo(rs, CampoDevuelto);
            }
            rs.close();
            return resultado;
        } catch (const NumberedError& e) {
            error = errorDe(e);
        }
        // This covers the raised errors: invalid names and a missing field. Those of the opening
        // were already kept quiet by the flag above.
        if (IgnoraError)
            return QString();
        // AbrirRecordset has done its own recovery by now, so `perdida` is still false and this
        // call comes down to the dialog with its three answers.
        const Accion accion = ManejarErrorBusqueda(*this, perdida, contador, error, true);
        if (accion == Accion::Repetir) {
            gCnn.errors().dropSince(desde);
            continue;
        }
        return resultado;
    }
}

QString DB_Dll::DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                           const QString& Campo, ado::Value& Tipodato, const QString& Condicion, bool UsaTrim,
                           bool IgnoraError)
{
    // The text form of the type is replaced by 8 in the caller's own variable, so a later call
    // with it starts from the number.
    if (Tipodato.isText() && Tipodato.toString().trimmed() == QLatin1String("'"))
        Tipodato = ado::Value(8);
    // std::as_const picks the overload that takes a constant type. Without it the call would
    // choose this same overload again and never end.
    return DatosTabla(Tabla, ValorBuscado, CampoDevuelto, Campo, std::as_const(Tipodato), Condicion, UsaTrim,
                      IgnoraError);
}

namespace {

// The lookups that pass their errors to the caller raise the first entry of the failure, which
// stays in the connection's errors list as well.
[[noreturn]] void lanzarError(const ado::ErrorList& lista, ado::ErrorMark desde)
{
    const ErrorInfo e = errorDesde(lista, desde, 3709, QStringLiteral("No se pudo abrir la consulta."));
    throw NumberedError(e.number, e.description, e.source);
}

// An invalid table or column name is such an error too: it goes into the list and is raised.
void exigirNombres(ado::Connection& cn, std::initializer_list<QString> nombres)
{
    for (const QString& n : nombres) {
        if (!nombrePlano(n)) {
            ado::Error e;
            e.number = ErrorNumber::InvalidArgument;
            e.description = QStringLiteral("El nombre de tabla o campo \"%1\" no es válido.").arg(n);
            e.source = QStringLiteral("DB_Dll");
            // The mark is taken before the entry is added, so lanzarError raises this entry and
            // not an older one still in the list.
            const ado::ErrorMark desde = cn.errors().mark();
            {
                ado::ErrorList::Operation operacion(cn.errors());
                cn.errors().add(e);
            }
            lanzarError(cn.errors(), desde);
        }
    }
}

// The value of `campo` in the first row of `sql`; nullopt when there is no row. A failing
// statement is raised.
std::optional<ado::Value> primerValor(ado::Connection& cn, const QString& sql, const QString& campo)
{
    ado::Recordset rs;
    const ado::ErrorMark desde = cn.errors().mark();
    if (!rs.open(sql, cn))
        lanzarError(cn.errors(), desde);
    // MAX and MIN without grouping give one row even over an empty table, so there the callers get
    // a Null value and not nullopt.
    if (rs.bof())
        return std::nullopt;
    rs.moveFirst();
    const ado::Value v = rs.value(campo);
    rs.close();
    return v;
}

} // namespace

// Reads the result of a MAX or MIN statement as text or as a number. Only a query without rows
// gives a Null back.
ado::Value DB_Dll::BuscaExtremo(const QString& sql, const QString& campo, bool comoTexto)
{
    const std::optional<ado::Value> v = primerValor(gCnn, sql, campo);
    if (!v)
        return ado::Value();
    // A Null maximum (no row matched) reads as the number of an empty text: 0.
    const QString texto = TextoCampo(*v);
    return comoTexto ? ado::Value(texto) : ado::Value(Val(texto));
}

// A condition that the search extends is changed in a copy here; the overload with a plain
// reference hands the extended one back to its caller.
ado::Value DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const ado::Value& Tipo,
                               const std::optional<QString>& Condicion)
{
    std::optional<QString> condicion = Condicion;
    return BuscaMaximoComun(QueTabla, QueCampo, Tipo, condicion);
}

ado::Value DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const ado::Value& Tipo,
                               QString& Condicion)
{
    std::optional<QString> condicion = Condicion;
    const ado::Value resultado = BuscaMaximoComun(QueTabla, QueCampo, Tipo, condicion);
    // The caller gets the condition that was really used, with the article rule added if the
    // search had to start again, and can apply it to queries of its own.
    Condicion = condicion.value_or(QString());
    return resultado;
}

// Finds the highest code in two steps: MAX in the column's own order, then the highest number
// among the codes, and the larger counts. The result is a number, or the code as text when `Tipo`
// is 7. A Null maximum gives a Null result, where BuscaExtremo would give 0. Failures are raised.
ado::Value DB_Dll::BuscaMaximoComun(const QString& QueTabla, const QString& QueCampo, const ado::Value& Tipo,
                                    std::optional<QString>& condicion)
{
    exigirNombres(gCnn, {QueTabla, QueCampo});
    const bool comoTexto = !Tipo.isNull() && codigoTipo(Tipo) == 7;
    const QString reglaArticulo = QStringLiteral("substring(ltrim(idarticulo),1,1)<>'0'");
    const bool articulos = QueTabla.trimmed().compare(QLatin1String("V_MA_ARTICULOS"), CI) == 0;
    for (int vuelta = 0;; ++vuelta) {
        const QString sql = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") +
                            QueTabla +
                            (condicion ? QStringLiteral(" WHERE ") + condicion->trimmed() : QString());
        const std::optional<ado::Value> mayor = primerValor(gCnn, sql, QStringLiteral("MAYOR"));
        if (!mayor)
            return ado::Value();
        const QString texto = TextoCampo(*mayor);
        const bool nulo = mayor->isNull();
        // Article codes with leading zeros (long codes stored right-aligned) are not numbered
        // codes: the highest code not beginning with "0" is taken instead.
        if (vuelta == 0 && articulos && texto.trimmed().startsWith(QLatin1Char('0'))) {
            // With "  14" and "0779000000001" stored, text order puts the long code first, because
            // a blank sorts before "0". The added rule leaves it out and the second turn finds "
            // 14". The rule is added on the first turn only, so the search starts again at most
            // once.
            condicion = (!condicion || condicion->isEmpty())
                            ? QStringLiteral(" ") + reglaArticulo
                            : *condicion + QStringLiteral(" and ") + reglaArticulo;
            continue;
        }
        if (nulo)
            return ado::Value();
        // The text order puts "99" above "  500": the highest number any code stands for, in
        // either layout, counts as well.
        QStringList condiciones;
        if (condicion && !condicion->trimmed().isEmpty())
            condiciones << condicion->trimmed();
        // After a restart the rule is already part of `condicion`; stating it twice changes
        // nothing in the result. Without a restart this is where the number search gets it.
        if (articulos)
            condiciones << reglaArticulo;
        // Each condition gets its own brackets, so an OR in the caller's text cannot slip past the
        // article rule.
        const QString donde =
            condiciones.isEmpty()
                ? QString()
                : QLatin1Char('(') + condiciones.join(QStringLiteral(") AND (")) + QLatin1Char(')');
        const std::optional<qint64> numero = MayorNumeroCodigo(gCnn, QueTabla, QueCampo, donde);
        const double leido = Val(texto);
        // With "99" and "  500" stored, `leido` is 99 and `numero` is 500, so the search goes on
        // with 500. When no code is a plain number, or none is higher than the one read, the first
        // result stands.
        if (!numero || static_cast<double>(*numero) <= leido)
            return comoTexto ? ado::Value(texto) : ado::Value(leido);
        if (!comoTexto)
            return ado::Value(static_cast<double>(*numero));
        // The code as stored that holds that number.
        const std::optional<ado::Value> guardado = primerValor(
            gCnn,
            QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla +
                QStringLiteral(" WHERE ") + (donde.isEmpty() ? QString() : donde + QStringLiteral(" AND ")) +
                ExpresionNumeroCodigo(QueCampo) + QStringLiteral(" = ") + QString::number(*numero),
            QStringLiteral("MAYOR"));
        // If the number is stored in both layouts, MAX picks "500" over "  500", since the digit
        // sorts after the blank.
        return ado::Value(guardado ? TextoCampo(*guardado) : QString::number(*numero));
    }
}

// Gives the number read from the column's MIN, whatever `Tipo` says, and 0 when no row matches. A
// condition that is given must not be empty, because WHERE is written in front of it.
ado::Value DB_Dll::BuscaMinimo(const QString& QueTabla, const QString& QueCampo, const ado::Value& Tipo,
                               const std::optional<QString>& Condicion)
{
    (void)Tipo;
    exigirNombres(gCnn, {QueTabla, QueCampo});
    const QString sql = Condicion
                            ? QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ") +
                                  QueTabla + QStringLiteral("  with(nolock)  WHERE ") + Condicion->trimmed()
                            : QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ") +
                                  QueTabla + QStringLiteral("  with(nolock) ");
    return BuscaExtremo(sql, QStringLiteral("MENOR"), false);
}

// Differs from BuscaMaximo in three ways: the result is a number whatever `Tipo` says, articles
// get no rule about leading zeros, and an empty table gives 0 instead of Null. An empty condition
// is accepted and means all the rows.
ado::Value DB_Dll::BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, const ado::Value& Tipo,
                                     const QString& Condicion)
{
    (void)Tipo;
    exigirNombres(gCnn, {QueTabla, QueCampo});
    const QString sql = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") +
                        QueTabla +
                        (Condicion.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + Condicion);
    const ado::Value leido = BuscaExtremo(sql, QStringLiteral("MAYOR"), false);
    if (leido.isNull())
        return leido;
    // As BuscaMaximo: the highest number a code stands for in either layout counts too.
    const std::optional<qint64> numero =
        MayorNumeroCodigo(gCnn, QueTabla, QueCampo, Condicion.trimmed().isEmpty() ? QString() : Condicion);
    // When no code is all digits there is no second number to compare, and the value read from the
    // text maximum stands.
    return numero && static_cast<double>(*numero) > leido.toDouble()
               ? ado::Value(static_cast<double>(*numero))
               : leido;
}

// ---------------------------------------------------------------------------------------------
// Schema checks and object-name helpers

namespace {
// Whether `nombre` (trimmed, any case) is among the names a catalog read gives. A failing read
// goes to the program-wide instance's error dialog: Retry reads again, any other answer gives
// False.
bool nombreEnCatalogo(ado::Connection& cn, const QString& nombre, const std::function<QStringList()>& leer)
{
    // The reader gives a list in any case, so an empty one does not tell a failed read from a
    // catalog without names. The entries added since the mark do.
    for (;;) {
        const ado::ErrorMark desde = cn.errors().mark();
        const QStringList nombres = leer();
        if (!cn.errors().addedSince(desde)) {
            for (const QString& n : nombres) {
                if (n.trimmed().compare(nombre.trimmed(), CI) == 0)
                    return true;
            }
            return false;
        }
        const int r = gDB().TratamientoErrores(errorDesde(cn.errors(), desde, 3709, QString()), std::nullopt,
                                               QStringLiteral("VerificaCampos"));
        if (r != AnswerRetry)
            return false;
    }
}
} // namespace

// False also stands for a catalog that could not be read, once the operator has seen the error and
// not chosen Retry.
bool DB_Dll::ExisteTablaDB(const QString& Tabla)
{
    return nombreEnCatalogo(gCnn, Tabla, [this] {
        QStringList nombres;
        for (const ado::TableInfo& t : gCnn.schemaTables())
            nombres << t.name;
        return nombres;
    });
}

bool DB_Dll::ExisteCampoDB(const QString& Tabla, const QString& Campo)
{
    // On Oracle the field is taken to exist without looking, so VerCampoDB adds none there. The
    // provider asked is that of the main instance.
    if (gDB().gProveedor.contains(QLatin1String("ORACLE"), CI))
        return true;
    return nombreEnCatalogo(gCnn, Campo, [this, &Tabla] {
        QStringList nombres;
        for (const ado::ColumnInfo& c : gCnn.schemaColumns(Tabla.trimmed()))
            nombres << c.name;
        return nombres;
    });
}

void DB_Dll::AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                      const std::optional<ado::Value>& ValorDefault)
{
    // Accepts a type name with an optional length or precision: "int", "varchar(50)",
    // "varchar(max)" and "decimal(10, 2)" pass. The type is pasted into the statement, so anything
    // else, such as a text with ";" or a quote, is refused.
    static const QRegularExpression tipoSql(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_ ]*(\\(\\s*([0-9]+|max)\\s*(,\\s*[0-9]+\\s*)?\\))?$"),
        QRegularExpression::CaseInsensitiveOption);
    // Unlike the lookups by code, a refused name is shown in the main instance's dialog and not
    // raised; the table is left unchanged.
    if (!nombrePlano(Tabla) || !nombrePlano(Campo) || !tipoSql.match(Tipo.trimmed()).hasMatch()) {
        gDB().TratamientoErrores(
            ErrorInfo{ErrorNumber::InvalidArgument,
                      QStringLiteral("No se puede agregar el campo \"%1\" a \"%2\": nombre o tipo no válido.")
                          .arg(Campo, Tabla),
                      QStringLiteral("DB_Dll")},
            std::nullopt, QStringLiteral("errAddField"));
        return;
    }
    // SQL Server refuses to add a Not Null column without a default to a table that has rows, so a
    // caller that forbids nulls there has to give `ValorDefault`.
    const QString nulos = PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null ");
    QString porDefecto;
    if (ValorDefault) {
        const ado::Value& v = *ValorDefault;
        // A default is a number, or a text written as a literal.
        const QString texto = v.isNumber() || v.isNull() ? TextoCampo(v) : literalLibre(v.toString());
        // For table T and field Precio with the number 0 this gives " CONSTRAINT DF_T_Precio
        // DEFAULT (0)". A Null value writes DEFAULT (NULL), which differs from passing no value,
        // where the clause is left out.
        porDefecto = QStringLiteral(" CONSTRAINT DF_") + Tabla.trimmed() + QStringLiteral("_") +
                     Campo.trimmed() + QStringLiteral(" DEFAULT (") +
                     (v.isNull() ? QStringLiteral("NULL") : texto) + QStringLiteral(")");
    }
    long filas = 0;
    // The owner is written here, so `Tabla` has to come without one. Nothing is returned: a
    // refused statement shows only in the errors list of gCnn.
    EjecutaConsultaSQL(QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo +
                           QStringLiteral(" ") + Tipo + nulos + porDefecto,
                       &filas);
}

// Adds the field if it is missing and `Agregar` asks for it. The answer is true in all cases, also
// when the table does not exist or the field could not be added; ExisteCampoDB tells what is there
// afterwards.
bool DB_Dll::VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar, const QString& Tipo,
                        bool PermiteNulos, const std::optional<ado::Value>& ValorDefault)
{
    // The table is asked for first, because one that does not exist has no columns either and
    // would look like a table that lacks the field.
    if (ExisteTablaDB(Tabla) && !ExisteCampoDB(Tabla, Campo) && Agregar)
        AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    return true;
}

QString DB_Dll::stSTF(QString& rsName, int rnPart) const
{
    return corvina::stSTF(rsName, rnPart);
}
QString DB_Dll::AddBrackets(const QString& rObjName) const
{
    return corvina::AddBrackets(rObjName);
}
QString DB_Dll::StripConnect(const QString& rsTblName) const
{
    return corvina::StripConnect(rsTblName);
}
QString DB_Dll::StripBrackets(const QString& rsObjName) const
{
    return corvina::StripBrackets(rsObjName);
}
QString DB_Dll::StripOwner(QString& rsTblName) const
{
    return corvina::StripOwner(rsTblName);
}
QString DB_Dll::StripFileName(const QString& rsFileName) const
{
    return corvina::StripFileName(rsFileName);
}

void DB_Dll::QConsulta(const QString&, const QString&, const QString&, const QString&, const QString&,
                       const QString&)
{
}
void DB_Dll::QGridConsulta(const QString&, const QString&, const QString&, const QString&, const QString&) {}

} // namespace corvina
