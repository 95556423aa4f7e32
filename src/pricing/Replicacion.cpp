/*
 * Carries row changes of a table from the main database to the databases of the points of sale and
 * of the company group, and names the key columns of a table. ReplicarAlConfirmar queues a change
 * in a table of the main database; EnviarReplicacionesPendientes reads that queue oldest first,
 * outside a transaction, and hands entries to ActualizaGEmpresas, which picks the targets and
 * calls servir for them. The queue keeps the table, the operation and the row condition, not the
 * values, so servir reads the current row when it sends. Two process-wide links are shared and
 * re-pointed: gDBRemoto tests whether a server answers, enlaceReplicacion does the writing.
 */
#include "pricing/Replicacion.h"

#include "common/Auditoria.h"
#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"
#include "common/Dll_Display.h"
#include "common/FechaServidor.h"
#include "common/PasosConAviso.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "platform/system/IniFile.h"
#include "pricing/ConsultaParametrizada.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvina::pricing {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// Removes the mark wherever it stands and in any letter case: "@ADMIN_MA_CUENTAS" becomes
// "MA_CUENTAS". Catalogue lookups, queue rows and the statements of servir work with the stripped
// name, since the marked one would match none of the tables below.
QString sinAdmin(QString t)
{
    t.remove(QStringLiteral("@ADMIN_"), CI);
    return t;
}

// ---- Key catalogue ---------------------------------------------------------------------------

struct Derivada {
    int prefijo;      // characters of the prefix
    bool quitaS;      // drop a final "S"
    const char* fijo; // a fixed key in place of the derived one, or nullptr
};

// Cuts the prefix, drops at most one final "S" and puts "ID" in front: V_TA_Bancos with {5, true}
// gives "Bancos", "Banco", "IDBanco". The letter case of the name passed in is kept, so callers
// pass the original name and not the upper-case lookup key. A fixed key returns first, and then
// the prefix length and the S flag play no part.
QString derivada(const QString& n, const Derivada& d)
{
    if (d.fijo)
        return QString::fromLatin1(d.fijo);
    QString resto = n.mid(d.prefijo);
    if (d.quitaS && resto.endsWith(QLatin1Char('S'), CI))
        resto.chop(1);
    return QStringLiteral("ID") + resto;
}

// Tables keyed by a column derived from their own name.
const QHash<QString, Derivada>& derivadas()
{
    // Built once, on the first call, and read-only afterwards. The names are stored in upper case,
    // so a lookup has to raise its name first; a mixed-case search finds nothing.
    static const QHash<QString, Derivada> t = [] {
        QHash<QString, Derivada> h;
        for (const char* n :
             {"V_TA_Cajas", "V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra", "V_TA_Deposito",
              "V_TA_Tecnicos", "V_TA_Tareas", "V_TA_Unidad", "V_TA_TipoArticulo", "V_TA_Rubros",
              "V_TA_MotivoStock", "V_TA_CPRA_VTA", "V_TA_CATEGORIA", "V_TA_DESTINO", "V_TA_ORIGEN"})
            h.insert(QString::fromLatin1(n).toUpper(), {5, true, nullptr});
        // These lines change the fixed key of entries the loop above has just inserted, so they
        // must follow it. Their derived keys would have been IDCPRA_VTA, IDTIPOARTICULO and
        // IDCAJA.
        h[QStringLiteral("V_TA_CPRA_VTA")].fijo = "IDCOND_CPRA_VTA";
        h[QStringLiteral("V_TA_TIPOARTICULO")].fijo = "IDTIPO";
        h[QStringLiteral("V_TA_CAJAS")].fijo = "IDCajas";
        for (const char* n :
             {"P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion", "P_TA_CentroMedico",
              "P_TA_FormasDePago", "P_MA_Empresas", "P_TA_ZONARESIDENCIA", "P_TA_ObraSocial",
              "P_TA_MotivoEgreso", "P_TA_Grupos", "P_TA_EstadoBusqueda", "P_TA_IDIOMAS", "P_TA_TITULOs",
              "P_TA_ESTADOPOSTULANTE", "P_TA_Parentesco", "P_TA_EstadoCivil"})
            h.insert(QString::fromLatin1(n).toUpper(), {5, true, nullptr});
        // These two keep their final S: the keys are IDAREAS and IDFUNCIONES, where the rule of
        // the loop above would give IDAREA and IDFUNCIONE.
        h.insert(QStringLiteral("P_TA_AREAS"), {5, false, nullptr});
        h.insert(QStringLiteral("P_TA_FUNCIONES"), {5, false, nullptr});
        for (const char* n : {"TA_Categoria", "TA_Deposito", "TA_MotivoStock", "TA_Rubros"})
            h.insert(QString::fromLatin1(n).toUpper(), {3, true, nullptr});
        h.insert(QStringLiteral("TA_TIPOARTICULO"), {3, true, "IDTIPO"});
        h.insert(QStringLiteral("V_MA_ARTICULOS"), {5, true, nullptr});
        return h;
    }();
    return t;
}

// Tables with a fixed list of key columns.
const QHash<QString, QStringList>& exactas()
{
    static const QHash<QString, QStringList> t = [] {
        // A row pairs one or more table names with the key columns they share, in key order.
        // CamposClaveTabla has room for eight columns, which MV_APLICACION and MV_ASIENTOS fill
        // completely; a ninth would be dropped there. A column name with a blank carries its own
        // brackets.
        const std::vector<std::pair<QStringList, QStringList>> filas = {
            {{"V_TA_CategoriaArticulo"}, {"IdCategoria"}},
            {{"s_ta_equiv"}, {"IDARTICULO", "IDUNIDAD", "IDUNIDAD_EQUIV"}},
            {{"V_MA_ARTCATREL"}, {"IDARTICULO", "IDCATEGORIA"}},
            {{"V_TA_TREVALO"}, {"Proveedor"}},
            {{"AC_VENTASDIARIA", "AC_VENTASMES"}, {"UNEGOCIO", "FECHA", "IDARTICULO"}},
            {{"ta_cai"}, {"cuenta", "cai", "vencimiento", "tc", "Sucursal", "Letra"}},
            {{"V_TA_Cpte"}, {"CODIGO", "TALONARIO"}},
            {{"V_TA_PERCEPCION"}, {"IDPERCEPCION"}},
            {{"V_TA_RETENCIONES"}, {"IDRETENCION"}},
            {{"V_ta_PoliticaPrecios"}, {"codigo"}},
            {{"V_TA_TarifaFlete"}, {"IdTarifaFlete"}},
            {{"V_TA_UnidadNegocio"}, {"Codigo"}},
            {{"V_TA_FAMILIAS"}, {"IdFamilia"}},
            {{"V_TA_FAMILIAS_USUARIOS"}, {"GrupoUser", "IdFamilia"}},
            {{"P_SINDICATOS"}, {"IdSindicato"}},
            {{"P_MA_Clientes"}, {"IDCLIENTE"}},
            {{"TA_Cpte"}, {"CODIGO", "DESCRIPCION"}},
            {{"MA_ARTICULOS"}, {"IDARTICULO", "DESCRIPCION"}},
            {{"MA_MODELOS"}, {"TIPO_REG", "NOMBRE", "SECUENCIA"}},
            {{"MA_CHOFERES"}, {"CODIGO", "NOMBRES"}},
            {{"MA_DESTINATARIOS"}, {"CODIGO", "NOMBRE"}},
            {{"MA_VEHICULOS"}, {"PATENTE", "MODELO"}},
            {{"MA_CONTACTOS_CUENTAS"}, {"IDCONTACTO", "CUENTA"}},
            {{"MA_CONTACTOS"}, {"IDCONTACTO"}},
            {{"MV_EJERCICIOS"}, {"PERIODO"}},
            {{"TA_USUARIOS"}, {"NOMBRE", "GRUPO"}},
            {{"MV_APLICACION"},
             {"CUENTA", "TC", "SUCURSAL", "NUMERO", "LETRA", "TCO_ORIGEN", "IDCOMPROBANTE_ORIGEN",
              "IDCOMPROBANTE_PRINT"}},
            {{"MV_ASIENTOS"},
             {"CUENTA", "SECUENCIA", "TC", "SUCURSAL", "NUMERO", "LETRA", "[NUMERO ASIENTO]",
              "MES_OPERATIVO"}},
            {{"MV_ASIENTOSCCOSTO"},
             {"PERIODO", "MES_OPERATIVO", "[NUMERO ASIENTO]", "CUENTA", "SECUENCIA", "CCOSTO", "TIPO_REG"}},
            {{"MA_CUENTASCCOSTO"}, {"CODIGO", "CCOSTO"}},
            {{"MA_CUENTASCCOSTO_UNEG"}, {"CODIGO", "CCOSTO", "UNEGOCIO"}},
            {{"MA_CUENTAS_CCDIST"}, {"ID"}},
            {{"TA_REPORTES"}, {"NOMBRE"}},
            {{"v_ta_input_compras"}, {"IdMotivoCpra", "CondIva"}},
            {{"v_ta_input_ventas"}, {"IdMotivoVta", "CondIva"}},
            {{"v_ta_colores"}, {"Color"}},
            {{"v_ta_ctrl_chequeras"}, {"idbanco", "Serie", "Talonario"}},
            {{"v_ta_cuentascomision"}, {"id"}},
            {{"v_ta_interfaces"}, {"nombre"}},
            {{"V_TA_Interfaces_Detalle"}, {"INTERFACE", "NOMBRE_CAMPO"}},
            {{"V_TA_Interfaces_asignacionCampos"},
             {"INTERFACE", "CAMPO_ORIGEN", "CAMPO_TABLA", "TABLA_ORIGEN", "CAMPO"}},
            {{"V_TA_Interfaces_EquiSueldo"}, {"TIPO", "SECUENCIA"}},
            {{"V_TA_Interfaces_Equivalencia"}, {"INTERFACE", "CAMPO_ORIGEN", "CAMPO"}},
            {{"V_TA_INTERFACES_FILTROS"}, {"NOMBRE_INTERFACE", "CAMPO"}},
            {{"v_ta_vendedores", "v_ta_vendedorescm"}, {"idvendedor"}},
            {{"P_MA_FAMILIAR"}, {"IDEMPRESA", "LEGAJO", "APELLIDO", "NOMBRE"}},
            {{"P_MA_LEGAJOS"}, {"IDEMPRESA", "LEGAJO"}},
            {{"V_MA_INSUMOS"}, {"IDARTICULO", "IDARTICULOINSUMO"}},
            {{"V_MA_PRECIOS"}, {"IDLISTA", "TipoLista", "IDARTICULO"}},
            {{"V_MA_PRECIOSCAB"}, {"IDLISTA", "TIPOLISTA"}},
            {{"V_MV_STATUS"}, {"TC", "IDCOMPROBANTE", "IDTAREA", "FECHAHORA"}},
            {{"V_MV_CPTE"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO"}},
            {{"V_MV_CPTE_ELECTRONICOS"}, {"TC", "IDCOMPROBANTE", "IDREQUERIMIENTO"}},
            {{"V_MV_CPTE_OBSERV"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SECUENCIA"}},
            {{"V_MV_CPTEACCIONES"},
             {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "TIPO_ACCION", "FECHAHORA", "SYSTEMUSER"}},
            {{"V_MV_CPTEDOC"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "DOCUMENTO"}},
            {{"V_MV_CPTEENCOMISION"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "CUENTA", "IMPORTE"}},
            {{"V_MV_CPTEINSUMOS"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDARTICULO", "SECUENCIA"}},
            {{"V_MV_CPTETAREAS"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDTAREA", "SECUENCIA"}},
            {{"V_MV_CPTETERCEROS"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "CUENTA", "DETALLE"}},
            {{"C_MV_CPTE"}, {"TC", "IDCOMPROBANTE", "CUENTA"}},
            {{"C_MV_CPTE_OBSERV"}, {"TC", "IDCOMPROBANTE", "CUENTA", "TIPO_OBS", "SECUENCIA"}},
            {{"C_MV_CPTEINSUMOS"}, {"TC", "IDCOMPROBANTE", "CUENTA", "IDARTICULO", "CANTIDAD"}},
            {{"C_MV_CPTETAREAS"}, {"TC", "IDCOMPROBANTE", "CUENTA", "IDTAREA", "HORAS"}},
            {{"P_MV_CTROLHORARIOS"}, {"IDEMPRESA", "LEGAJO", "FECHAOPERATIVA"}},
            {{"P_MV_LIQUIDACIONES"}, {"EMPRESA", "NRO_LiQ", "LEGAJO", "PRIORIDAD", "CONCEPTO"}},
            {{"P_MV_LIQUIDACIONESCAB"}, {"EMPRESA", "NRO_LiQ", "LEGAJO"}},
            {{"V_MV_COMANDA"}, {"COMANDA", "IDCOMPROBANTE", "IDCOMPROBANTEG"}},
            {{"V_AV_AZECIOSHIS"}, {"FECHAHORA", "IDARTICULO", "USUARIO"}},
            {{"V_MV_STOCK"},
             {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SECUENCIA", "IDARTICULO", "CUENTAPROVEEDOR"}},
        };
        QHash<QString, QStringList> h;
        // Gives every name of a row its own entry, so AC_VENTASDIARIA and AC_VENTASMES both lead
        // to the same three columns. The table name is raised to upper case for the lookup; the
        // column names keep the spelling written above.
        for (const auto& [nombres, claves] : filas)
            for (const QString& n : nombres)
                h.insert(n.toUpper(), claves);
        return h;
    }();
    return t;
}

// Names under the "TA_" and "MA_" prefix rules with keys of their own.
const QHash<QString, QStringList>& excepcionesPrefijo()
{
    static const QHash<QString, QStringList> t = [] {
        // Read by clavesPorPrefijo alone, and there just in the "TA_" branch, in the "MA_CUE"
        // branch and at the end of the "MA_" branch. An entry whose name starts with a family
        // answered earlier, such as MA_PRO or MA_CLI, would have no effect here and belongs in
        // exactas.
        const std::vector<std::pair<QString, QStringList>> filas = {
            {"ta_configuracion", {"Clave"}},
            {"ta_cotizacion", {"FECHA_HORA"}},
            {"ta_config_form", {"Formulario", "Usuario", "TipoObjeto", "Nombre"}},
            {"TA_LOGOS", {"IDLOGO"}},
            {"ta_cuentasiva", {"CFI_IVARI"}},
            {"ta_menu", {"Menu", "Clave"}},
            {"TA_RANGOS_DATOS_ADIC", {"DESCRIPCION"}},
            {"TA_TAREAS", {"USUARIO", "SISTEMA", "TAREA"}},
            {"TA_MONEDAS_BILLETE", {"CUENTA", "DENOMINACION"}},
            // Their second key was set twice; the later one is the one that held.
            {"TA_CONFIG_IMP_CPTE", {"tc", "usuario"}},
            {"TA_VISTAS", {"Nombre", "TipoVista"}},
            {"MA_CUENTAS_USUARIOS", {"GrupoUser", "Cuenta"}},
            {"MA_CUENTAS", {"codigo"}},
            {"MA_CUENTASSUC", {"CODIGO", "SUCURSAL"}},
            {"MA_CUENTAS_AUTOCPTES", {"CUENTA", "SUCURSALCUENTA"}},
            {"MA_CUENTAS_SALDOS", {"CUENTA", "IDVENDEDOR"}},
            {"MA_ClavePIN", {"CUENTA", "MOTIVO", "FECHASOLICITUD"}},
            {"MA_SUBDIARIOSCOMPROBANTES", {"SUBDIARIO", "TC"}},
            {"MA_CALENDARIO", {"FECHA"}},
            {"MA_CASH_CONTROL", {"ID"}},
            {"MA_CASH-DETALLE", {"ID"}},
            {"MA_CASH_PROYECTADO", {"ID"}},
            {"MA_CASH_CTAS_PRINCIPALES", {"ID"}},
            {"MA_CASH-GRUPO", {"CODIGO_CASH"}},
        };
        QHash<QString, QStringList> h;
        for (const auto& [n, claves] : filas)
            h.insert(n.toUpper(), claves);
        return h;
    }();
    return t;
}

// The last resort of CamposClaveTabla, for names in neither catalogue. The table's own exception
// wins over the general key of its prefix: TA_MENU gives Menu and Clave, TA_PAISES falls back to
// CODIGO. A name that fits no rule gives an empty list, which the caller sees as eight empty keys.
QStringList clavesPorPrefijo(const QString& n)
{
    const QString u = n.toUpper();
    const QString seis = u.left(6);
    const auto propia = excepcionesPrefijo().constFind(u);
    if (u.startsWith(QLatin1String("TA_")))
        return propia != excepcionesPrefijo().cend() ? *propia : QStringList{QStringLiteral("CODIGO")};
    if (u.startsWith(QLatin1String("MA_"))) {
        // The families are told apart by the first six characters and are tested before the
        // general "Codigo", so the order of these tests decides: MA_CLIENTES stops at "MA_CLI"
        // with two keys and never reaches the last line of this branch.
        if (seis == QLatin1String("MA_PRO") || seis == QLatin1String("MA_VEN") ||
            seis == QLatin1String("MA_TRA") || seis == QLatin1String("MA_AGE"))
            return {QStringLiteral("Codigo"), QStringLiteral("Razon_Social")};
        if (seis == QLatin1String("MA_CLI"))
            return {QStringLiteral("Codigo"), QStringLiteral("Codigo_sucursal")};
        if (seis == QLatin1String("MA_CON"))
            return {QStringLiteral("id")};
        if (seis == QLatin1String("MA_CUE"))
            return propia != excepcionesPrefijo().cend() ? *propia : QStringList{QStringLiteral("CODIGO")};
        if (seis == QLatin1String("MA_EST"))
            return {QStringLiteral("ID")};
        return propia != excepcionesPrefijo().cend() ? *propia : QStringList{QStringLiteral("Codigo")};
    }
    // A bracketed name keeps its bracket in the comparison, so the six characters are the bracket
    // and the first five of the name. Bracketed names starting with MA_CA get two keys; other
    // bracketed MA names get none.
    if (u.startsWith(QLatin1String("[MA")))
        return seis == QLatin1String("[MA_CA")
                   ? QStringList{QStringLiteral("Codigo"), QStringLiteral("nombre")}
                   : QStringList{};
    if (u.startsWith(QLatin1String("MV_"))) {
        if (seis == QLatin1String("MV_PRO"))
            return {QStringLiteral("ID"), QStringLiteral("ASUNTO")};
        if (seis == QLatin1String("MV_AGE"))
            return {QStringLiteral("ID")};
    }
    return {};
}

// ---- Table classes ---------------------------------------------------------------------------

enum class Clase { Articulos, Precios, Cuentas, Tablas, Configuracion, Ninguna };

// The class decides which points of sale receive a table. The names are written here in upper case
// and the searched name is raised to match. A table that is not listed gets Ninguna, which
// tomaClase refuses for all points of sale, so a new table has to be added here to reach them; the
// company group's database does not depend on this list.
Clase claseDe(const QString& tabla)
{
    static const QHash<QString, Clase> t = [] {
        QHash<QString, Clase> h;
        for (const char* n : {"V_MA_ARTICULOS", "V_MA_INSUMOS", "S_TA_EQUIV", "V_MA_ARTCATREL"})
            h.insert(QString::fromLatin1(n), Clase::Articulos);
        for (const char* n : {"V_MA_PRECIOS", "V_MA_PRECIOSCAB", "V_MA_PRECIOS_BORRADOR"})
            h.insert(QString::fromLatin1(n), Clase::Precios);
        for (const char* n : {"MA_CUENTAS", "VT_CLIENTES", "VT_PROVEEDORES", "MA_CUENTASADIC", "MA_CLAVEPIN"})
            h.insert(QString::fromLatin1(n), Clase::Cuentas);
        for (const char* n : {"TA_CCOSTO",       "TA_CONDIVA",     "TA_CUENTASIVA",      "TA_ESTADOS",
                              "TA_MONEDAS",      "TA_PAISES",      "TA_TAREAS",          "TA_TIPODOCUMENTO",
                              "TA_TIPOVEHICULO", "TA_USUARIOS",    "V_TA_BANCOS",        "V_TA_CAJAS",
                              "V_TA_CATEGORIA",  "V_TA_COLORES",   "V_TA_CPRA_VTA",      "V_TA_CPRA_VTADIAS",
                              "V_TA_DEPOSITO",   "V_TA_FAMILIAS",  "V_TA_INPUT_COMPRAS", "V_TA_INPUT_VENTAS",
                              "V_TA_MOTIVOCPRA", "V_TA_MOTIVOVTA", "V_TA_MOTIVOSTOCK",   "V_TA_PERCEPCION",
                              "V_TA_ORIGEN",     "V_TA_RUBROS",    "V_TA_STATUS",        "V_TA_TAREAS",
                              "V_TA_TECNICOS",   "V_TA_UNIDAD",    "V_TA_UNIDADNEGOCIO", "V_TA_VENDEDORES"})
            h.insert(QString::fromLatin1(n), Clase::Tablas);
        h.insert(QStringLiteral("TA_CONFIGURACION"), Clase::Configuracion);
        return h;
    }();
    return t.value(tabla.toUpper(), Clase::Ninguna);
}

// A null flag counts as not set. As the flags read through here are exclusions, a point of sale
// whose column was never filled in takes the tables of that class.
bool marcado(const ado::Recordset& rs, const char* columna)
{
    const ado::Value v = rs.value(QString::fromLatin1(columna));
    return !v.isNull() && v.toBool();
}

// Whether the point of sale at the recordset's row takes tables of the class.
bool tomaClase(const ado::Recordset& tpv, Clase clase)
{
    // The columns name what a point of sale leaves out, hence the negations. Configuration has no
    // such column and goes to all the points of sale that the query of ActualizaGEmpresas returns.
    switch (clase) {
    case Clase::Articulos:
        return !marcado(tpv, "OL_ExceptoArticulos");
    case Clase::Precios:
        return !marcado(tpv, "OL_ExceptoPrecios");
    case Clase::Cuentas:
        return !marcado(tpv, "OL_ExceptoCuentas");
    case Clase::Tablas:
        return !marcado(tpv, "OL_ExceptoTablas");
    case Clase::Configuracion:
        return true;
    case Clase::Ninguna:
        break;
    }
    return false;
}

// ---- Links -----------------------------------------------------------------------------------

// The host part of a server text: after the first "/", before the first ":". A SQLite file is
// named whole.
QString hostDe(const QString& servidor)
{
    // A SQLite server text is a file path, which may hold both "/" and ":", so it has to be
    // recognised before the cuts below. For other texts, "red/srv1:1433" becomes "srv1:1433" and
    // then "srv1"; a text with neither sign comes back whole.
    if (EsServidorSqlite(servidor))
        return servidor.trimmed();
    QString s = servidor;
    const auto barra = s.indexOf(QLatin1Char('/'));
    if (barra >= 0)
        s = s.mid(barra + 1);
    const auto dos = s.indexOf(QLatin1Char(':'));
    return dos >= 0 ? s.left(dos) : s;
}

struct Credenciales {
    QString usuario;
    QString clave;
};

// Logins are configured per database name, not per server: for the base "Ventas" the entries are
// Usuario_Ventas and Clave_Ventas in the section [Replicacion]. Without a user name there is no
// login and the result is empty. The password is kept in the file in its stored form and decoded
// here.
std::optional<Credenciales> credenciales(const QString& base)
{
    const QString ini = AppInfo::dataFolder() + QStringLiteral("/corvina.ini");
    const QString usuario =
        IniFile::read(ini, QStringLiteral("Replicacion"), QStringLiteral("Usuario_") + base.trimmed());
    if (usuario.isEmpty())
        return std::nullopt;
    return Credenciales{usuario, DesencriptarClave(IniFile::read(ini, QStringLiteral("Replicacion"),
                                                                 QStringLiteral("Clave_") + base.trimmed()))};
}

// Points a link at a target. False, with the reason in `motivo`, when no login is configured for
// a SQL Server target or the link did not open. Nothing is shown and nothing waits: a failed open
// gets no login form.
// `propias`: the login to use in place of the configured one (the remote statistics server's).
bool abrirEnlace(DB_Dll& enlace, const QString& servidor, const QString& base, QString* motivo,
                 const Credenciales* propias = nullptr)
{
    // The two links are reused for one target after another, so the previous connection is closed
    // first. The flag is lowered by hand because the test after the open relies on it: left raised
    // from the last target, it would report a failed open as a success.
    if (enlace.gOpenFlag || enlace.gCnn.isOpen())
        enlace.gCnn.close();
    enlace.gOpenFlag = false;
    enlace.SinMensajes = true;
    // These two fields do more than open the link: servir and informarFalla later take the server
    // and database names for their messages from them, and ActualizaGEmpresas passes gServidor on
    // to servir.
    enlace.gServidor = servidor;
    enlace.gDBName = base.trimmed();
    if (!EsServidorSqlite(servidor)) {
        // A login handed in by the caller replaces the configured one completely, so corvina.ini
        // is not asked for it. Without any login the function stops before the open and leaves the
        // link closed.
        const auto c = propias ? std::optional<Credenciales>(*propias) : credenciales(base);
        if (!c) {
            if (motivo)
                *motivo = QStringLiteral("No hay usuario configurado para la base \"%1\" del servidor \"%2\" "
                                         "(corvina.ini, sección [Replicacion]).")
                              .arg(base.trimmed(), servidor.trimmed());
            return false;
        }
        enlace.gProveedor = enlace.pSQLOLEDB();
        enlace.gUsuario = c->usuario;
        enlace.gUserPassWord = c->clave;
        // The link carries a login: the driver is asked to encrypt it.
        enlace.gExtended = QStringLiteral("Encrypt=yes;");
    } else {
        // Clears what an earlier SQL Server target left in these fields, since the same link
        // object may now be pointed at a file.
        enlace.gProveedor.clear();
        enlace.gUsuario.clear();
        enlace.gUserPassWord.clear();
        enlace.gExtended.clear();
    }
    // Handles waiting events before an open that can take long. Code run from those events may
    // itself queue a change; the guard in EnviarReplicacionesPendientes turns a nested sending
    // away.
    QCoreApplication::processEvents();
    enlace.OpenServerADODB(false, 3, QString(), false, false);
    if (!enlace.gOpenFlag) {
        if (motivo)
            *motivo = QStringLiteral("No se pudo conectar a la base \"%1\" del servidor \"%2\".")
                          .arg(base.trimmed(), servidor.trimmed());
        return false;
    }
    enlace.gCnn.setCommandTimeout(360);
    return true;
}

void avisar(const QString& texto, int estilo, const QString& titulo)
{
    gCartel().CartelCerrar();
    dialogs().message(texto, estilo, titulo);
}

// ---- Serving one target ----------------------------------------------------------------------

void informarFalla(DB_Dll& enlace, const QString& sql)
{
    // This is a reference to the link's live error list, and it is read again for the message
    // further down. No other statement may run on the link in between, or the message would
    // describe that one. The failure is both logged, under a process name such as "corvina/srv1",
    // and shown to the operator.
    const ado::ErrorList& errores = enlace.gCnn.errors();
    const QString descripcion = errores.count() > 0 ? errores.first().description : QString();
    const long nativo = errores.count() > 0 ? errores.first().nativeError : 0;
    QString proceso =
        QFileInfo(AppInfo::exeName()).completeBaseName() + QStringLiteral("/") + enlace.gServidor;
    RegistrarErrorAux(sql, proceso, nativo, descripcion);
    avisar(explainedFirstError(errores) + QStringLiteral("\r\nNo se pudo actualizar la base de datos ") +
               enlace.gDBName + QStringLiteral(" Server: ") + enlace.gServidor,
           MsgStyle::OKOnly | MsgStyle::Critical, QStringLiteral("Atencion"));
}

// Runs a statement with bound values on the link; false when the target rejected it.
bool ejecutarEnDestino(DB_Dll& enlace, const QString& sql, const Valores& valores)
{
    // Clearing first makes the count afterwards belong to this statement alone. Success means that
    // no error was reported, not that a row was touched: a DELETE that matches nothing also
    // returns true.
    enlace.gCnn.errors().clear();
    enlace.gCnn.execute(sql, nullptr, valores);
    return enlace.gCnn.errors().count() == 0;
}

// ADO's "item not found in the collection": a column asked of a row by a name it lacks.
constexpr long kErrorSinColumna = 3265;

// Serves one target. `paso` is the routine's error dialog: a step the operator leaves raises
// RutinaAbandonada, and the targets not yet served are not served.
void servir(const QString& tabla, OperacionReplicacion operacion, const CondicionFila& condicion,
            const QString& servidor, const QString& base, const QString& permisos, PasosConAviso& paso,
            bool enlaceAbierto = false)
{
    // For a delete one statement is enough. Otherwise the target decides: with no row under the
    // condition the main row is inserted, with one the differing columns are updated. `permisos`
    // holds one digit per action, in the order insert, update, delete, so "110" lets rows in and
    // changes them but removes none; a missing digit refuses. With `enlaceAbierto` the link is
    // used as it stands, and `servidor` and `base` are not read.
    DB_Dll& enlace = enlaceReplicacion();
    QString motivo;
    if (!enlaceAbierto && !abrirEnlace(enlace, servidor, base, &motivo)) {
        avisar(motivo, MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al operador"));
        return;
    }
    QString tipos;
    // The columns an INSERT will fill, taken from the target's schema without the five names
    // given. Those are left to the target, which supplies its own default, identity value or null.
    // The same text later selects from the main table, so both sides agree on columns and order.
    const QString lista =
        VerificaCampos(tabla, enlace,
                       {QStringLiteral("ID"), QStringLiteral("IMAGEN"), QStringLiteral("TRANSMISION"),
                        QStringLiteral("RECEPCION"), QStringLiteral("OBSERVACIONES")},
                       false, &tipos);
    // Names reach the statements only when the target has such a table and such columns.
    const QStringList todas =
        VerificaCampos(tabla, enlace, {}, false).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // An empty list also results when the schema could not be read and the operator passed over
    // the error. Either way no statement can be built, and the target is left alone.
    if (todas.isEmpty()) {
        avisar(QStringLiteral("La base %1 del servidor %2 no tiene la tabla %3.")
                   .arg(enlace.gDBName, enlace.gServidor, tabla),
               MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Atencion"));
        return;
    }
    // Column names cannot be bound as parameters, so they are matched against the target's real
    // columns, while the values travel as parameters. The two lists grow in step: CODIGO 5 and
    // SUCURSAL 1 give " WHERE CODIGO = ? AND SUCURSAL = ?" with the values 5 and 1 in that order.
    QStringList terminos;
    Valores valoresCondicion;
    for (const auto& [columna, valor] : condicion) {
        if (!todas.contains(columna, CI)) {
            avisar(QStringLiteral("La tabla %1 de la base %2 no tiene la columna \"%3\".")
                       .arg(tabla, enlace.gDBName, columna),
                   MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Atencion"));
            return;
        }
        // The target's own spelling of the name goes into the statement.
        for (const QString& nombre : todas)
            if (nombre.compare(columna, CI) == 0) {
                terminos << nombre + QStringLiteral(" = ?");
                break;
            }
        valoresCondicion.push_back(valor);
    }
    // Needs at least one term, or the text would end in a bare WHERE. ActualizaGEmpresas
    // guarantees it by turning an empty condition away before any target is served.
    const QString donde = QStringLiteral(" WHERE ") + terminos.join(QStringLiteral(" AND "));

    // A delete is settled before the main database is consulted, because there the row may already
    // be gone.
    if (operacion == OperacionReplicacion::Borrar) {
        if (permisos.mid(2, 1) != QLatin1String("1"))
            return;
        const QString sql = QStringLiteral("DELETE FROM ") + tabla + donde;
        if (!ejecutarEnDestino(enlace, sql, valoresCondicion))
            informarFalla(enlace, TextoConValores(sql, valoresCondicion));
        return;
    }

    // The operation does not say whether a saved row is new to this target; a target that missed
    // earlier changes may lack a row that is old in the main database. So its presence is looked
    // up here. The first matching row is the one compared below, while the UPDATE reaches whatever
    // the condition matches, so the condition should identify a single row.
    ado::Recordset destino;
    enlace.gCnn.errors().clear();
    destino.open(QStringLiteral("SELECT * FROM ") + tabla + donde, enlace.gCnn, valoresCondicion);
    const bool tiene = destino.isOpen() && !destino.eof();
    ado::Recordset principal;
    if (!tiene) {
        if (permisos.left(1) != QLatin1String("1") || lista.isEmpty())
            return;
        AbrirConValores(QStringLiteral("SELECT ") + lista + QStringLiteral(" FROM ") + tabla + donde,
                        valoresCondicion, principal);
        // The main row can have disappeared between the change and its sending, as the queue keeps
        // no values. Then there is nothing to copy.
        if (!principal.isOpen() || principal.eof())
            return;
        // With several rows the last one read supplies the values.
        Valores valores;
        for (; !principal.eof(); principal.moveNext()) {
            QCoreApplication::processEvents();
            valores.clear();
            for (int i = 0; i < principal.fieldCount(); ++i)
                valores.push_back(principal.value(i));
        }
        // One placeholder per value read: three columns give "VALUES (?,?,?)". The values follow
        // the order of `lista`, which names the columns in both the SELECT and the INSERT.
        QStringList marcas;
        for (std::size_t i = 0; i < valores.size(); ++i)
            marcas << QStringLiteral("?");
        const QString sql = QStringLiteral("INSERT INTO ") + tabla + QStringLiteral("(") + lista +
                            QStringLiteral(")  VALUES (") + marcas.join(QLatin1Char(',')) +
                            QStringLiteral(")");
        if (!ejecutarEnDestino(enlace, sql, valores))
            avisar(explainedError(enlace.gCnn.errors().first(), QStringLiteral("Error en base de datos")),
                   MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Atencion"));
        return;
    }
    if (permisos.mid(1, 1) != QLatin1String("1"))
        return;
    // Selects everything instead of `lista`, because the loop below matches columns by name; their
    // order and number may differ between the two databases.
    AbrirConValores(QStringLiteral("SELECT * FROM  ") + tabla + donde, valoresCondicion, principal);
    if (!principal.isOpen() || principal.eof())
        return;
    QStringList asignaciones;
    Valores valores;
    // Walks the target's columns, so a column that exists in the main table alone is passed over
    // silently, while one that exists in the target alone is put to the operator. The names
    // skipped here are a separate list from the one for the insert: TRANSMISION and RECEPCION, for
    // instance, are compared and updated.
    for (int i = 0; i < destino.fieldCount(); ++i) {
        const QString nombre = destino.columns()[static_cast<std::size_t>(i)].name;
        if (EnLista(nombre, {QStringLiteral("ID"), QStringLiteral("IMAGE"), QStringLiteral("OBSERVACIONES"),
                             QStringLiteral("DescripcionAdicional")}))
            continue;
        const int j = principal.fieldIndex(nombre);
        if (j < 0) {
            // The main row lacks a column the target has: the operator decides (Ignore leaves the
            // column out, anything but Retry leaves the replication).
            paso([&] {
                if (principal.fieldIndex(nombre) < 0)
                    throw NumberedError(kErrorSinColumna,
                                        QStringLiteral("La tabla %1 de la base principal no tiene la columna "
                                                       "\"%2\" que tiene la base %3.")
                                            .arg(tabla, nombre, enlace.gDBName));
            });
            continue;
        }
        const ado::Value nuevo = principal.value(j);
        // Values that differ only in letter case count as equal.
        if (TextoCampo(destino.value(i)).compare(TextoCampo(nuevo), CI) == 0)
            continue;
        asignaciones << nombre + QStringLiteral("=?");
        valores.push_back(nuevo);
    }
    // No column differs, so no UPDATE is sent. This is what makes sending the same change twice
    // cheap.
    if (asignaciones.isEmpty())
        return;
    // Placeholders are filled by position and those of WHERE come after those of SET, so the
    // condition's values must be appended last. "SET NOMBRE=?, ZONA=? WHERE CODIGO = ?" takes
    // name, zone and code in that order.
    for (const ado::Value& v : valoresCondicion)
        valores.push_back(v);
    const QString sql = QStringLiteral("UPDATE ") + tabla + QStringLiteral(" SET ") +
                        asignaciones.join(QStringLiteral(", ")) + donde;
    if (!ejecutarEnDestino(enlace, sql, valores))
        informarFalla(enlace, TextoConValores(sql, valores));
}

// ---- The remote statistics server -------------------------------------------------------------

// What the program's settings file says of the remote statistics server ("corvina.ini" in the data
// folder, section [Estadisticas]): ServidorRemoto and ServidorRemoto2, the addresses used when the
// statistics database names none (first and second attempt); ServidoresRetirados, host names the
// first setting may still hold that stand for ServidorRemoto ("," between them); ClaveRemota, the
// default password in the stored form of EncriptarClave ("PORMENORIZAR" when absent).
struct DefectosEstadisticas {
    // Indexed by the attempt number that intentoEstadisticas receives; empty when the settings
    // file names no server.
    QString servidor[2];
    QStringList retirados;
    QString clave;
};

DefectosEstadisticas defectosEstadisticas()
{
    const QString ini = AppInfo::dataFolder() + QStringLiteral("/corvina.ini");
    const QString seccion = QStringLiteral("Estadisticas");
    DefectosEstadisticas d;
    d.servidor[0] = IniFile::read(ini, seccion, QStringLiteral("ServidorRemoto")).trimmed();
    d.servidor[1] = IniFile::read(ini, seccion, QStringLiteral("ServidorRemoto2")).trimmed();
    // Blank pieces are dropped, so "srvA, ,srvB" yields two names. An empty name in the list could
    // otherwise match a server setting that is simply blank.
    for (const QString& n :
         IniFile::read(ini, seccion, QStringLiteral("ServidoresRetirados")).split(QLatin1Char(',')))
        if (!n.trimmed().isEmpty())
            d.retirados << n.trimmed();
    const QString clave = IniFile::read(ini, seccion, QStringLiteral("ClaveRemota"));
    d.clave = clave.isEmpty() ? QStringLiteral("PORMENORIZAR") : DesencriptarClave(clave);
    return d;
}

// A setting of the statistics database written with its default. A write the database refuses is
// an error of the road (the operator dialog); with the statistics database closed there is nothing
// to write to, which is no error (3704, passed over).
void grabarDefecto(const QString& clave, const QString& valor)
{
    DB_Dll& bx = gDBEstadisticas();
    if (!bx.gCnn.isOpen())
        throw NumberedError(3704, QStringLiteral("La base de estadisticas no esta abierta."));
    if (!GrabaCfgBX(clave, ado::Value(valor.trimmed()), QString(), false, QStringLiteral("DATOS"), true)) {
        const QString causa =
            explainedFirstError(bx.gCnn.errors(), QString(), QString(), ErrorLayout::OneLine);
        throw NumberedError(ErrorNumber::InvalidArgument,
                            QStringLiteral("No se pudo grabar \"%1\" en la configuracion de la base de "
                                           "estadisticas.%2")
                                .arg(clave, causa.isEmpty() ? QString() : QStringLiteral(" ") + causa));
    }
}

// One attempt (0 the first settings, 1 the second): reads the four settings, writes and uses the
// defaults of the blank ones, and opens the link. True when it is open.
bool intentoEstadisticas(DB_Dll& remoto, int intento, const DefectosEstadisticas& d, PasosConAviso& paso)
{
    // The second attempt reads the same settings with a "1" at the end: grServer, then grServer1.
    // The three arrays below run in parallel, with 0 the server, 1 the database, 2 the user and 3
    // the password; the loops and the login further down rely on those positions.
    const QString sufijo = intento == 0 ? QString() : QStringLiteral("1");
    const QString claves[4] = {QStringLiteral("grServer") + sufijo, QStringLiteral("grdbname") + sufijo,
                               QStringLiteral("gruser") + sufijo, QStringLiteral("grpass") + sufijo};
    const QString defectos[4] = {d.servidor[intento], QStringLiteral("PORMENORIZAR"),
                                 QStringLiteral("PORMENORIZAR"), d.clave};
    QString valores[4];
    // Each setting is read as a step of its own, so passing over one error leaves that value blank
    // and goes on with the next. With the statistics database closed all four stay blank, and the
    // attempt continues with the defaults.
    for (int i = 0; i < 4; ++i)
        paso([&] {
            if (!gDBEstadisticas().gCnn.isOpen())
                throw NumberedError(3704, QStringLiteral("La base de estadisticas no esta abierta."));
            valores[i] = CfgBX(claves[i]).trimmed();
        });
    // Replaces a retired host name, in the first attempt alone and only when a successor is
    // configured. It comes before the loop for blanks, which then finds this value filled and
    // leaves it.
    if (intento == 0 && EnLista(valores[0], d.retirados) && !d.servidor[0].isEmpty()) {
        valores[0] = d.servidor[0];
        paso([&] { grabarDefecto(claves[0], valores[0]); });
    }
    for (int i = 0; i < 4; ++i) {
        if (!valores[i].isEmpty())
            continue;
        valores[i] = defectos[i];
        // No address is built in; a password is never written into the shared table in the clear.
        if (i == 3 || valores[i].isEmpty())
            continue;
        paso([&] { grabarDefecto(claves[i], valores[i]); });
    }
    // With neither a setting nor a default address there is nothing to connect to; the attempt
    // fails quietly and the caller goes on to the next.
    if (valores[0].isEmpty())
        return false;
    bool abierto = false;
    paso([&] {
        remoto.gCnn.setCommandTimeout(gDB().gCnn.commandTimeout());
        const Credenciales propias{valores[2], valores[3]};
        abierto = abrirEnlace(remoto, hostDe(valores[0]), valores[1], nullptr, &propias);
    });
    return abierto;
}

// The road of an empty server text: the remote statistics server that the statistics database
// names, tried with its first and then its second settings. Errors go to the operator dialog
// "Conexion Base Remota" (Retry, Cancel); an operation on a closed connection is passed over.
bool conectarEstadisticasRemotas(DB_Dll& remoto)
{
    // The handler's answer steers the step that failed. Error 3704 is answered with Ignore without
    // showing anything, which is how a closed statistics database lets the attempt run on; other
    // errors are put to the operator.
    PasosConAviso paso([](const NumberedError& e) {
        if (e.number() == 3704)
            return int(AnswerIgnore);
        return AvisoError(e, MsgStyle::RetryCancel | MsgStyle::Critical,
                          QStringLiteral("Conexion Base Remota"));
    });
    try {
        const DefectosEstadisticas d = defectosEstadisticas();
        // The second settings are tried when the first attempt returned false. An abandoned step
        // leaves through the exception instead, so it ends both attempts and the result is false.
        for (int intento = 0; intento < 2; ++intento) {
            if (intentoEstadisticas(remoto, intento, d, paso))
                return true;
        }
    } catch (const RutinaAbandonada&) {
    }
    return false;
}

} // namespace

// One link for the whole process, built on first use. ConectarServidorRemoto closes and re-points
// it, and ActualizaGEmpresas closes it after its test, so a caller must not count on a connection
// here outliving a replication.
DB_Dll& gDBRemoto()
{
    static DB_Dll enlace;
    return enlace;
}

// The link that servir writes through, one target at a time. It is separate from gDBRemoto, so
// testing a server does not disturb it. ConectarGrupoEmpresas leaves it open for a servir call
// that follows directly.
DB_Dll& enlaceReplicacion()
{
    static DB_Dll enlace;
    return enlace;
}

// The rules apply in order and later ones override earlier ones: the general switch, the list of
// tables, the two tables that always count as enabled, and last the checks that can withdraw the
// accounts tables. The switch must read exactly "0"; any other text, an empty one included,
// disables the group.
bool GrupoHabilitadoParaTabla(const QString& Tabla)
{
    QString aux;
    const QString deshabilitado = Cfg(QStringLiteral("GRP_Deshabilitado"));
    Cfg(QStringLiteral("GRP_Tablas"), &aux);
    if (deshabilitado != QLatin1String("0"))
        return false;
    bool habilitada = false;
    if (!aux.trimmed().isEmpty()) {
        // Names are searched with a bar on both sides, so that "MA_CUENTAS" does not match inside
        // "|MA_CUENTASADIC|". The leading bar is supplied here; the one after the last name has to
        // be in the setting.
        QString lista = aux;
        if (!lista.startsWith(QLatin1Char('|')))
            lista.prepend(QLatin1Char('|'));
        // The last two tests are for parts of a name: once the list holds anything at all,
        // V_MV_CPTEINSUMOS and V_MV_CPTETAREAS are enabled too without being listed.
        habilitada = lista.contains(QStringLiteral("|") + sinAdmin(Tabla) + QStringLiteral("|"), CI) ||
                     Tabla.contains(QLatin1String("V_MV_STATUS"), CI) ||
                     Tabla.contains(QLatin1String("V_MV_CPTE"), CI);
    }
    if (Tabla.compare(QLatin1String("ma_contactos_cuentas"), CI) == 0 ||
        Tabla.compare(QLatin1String("ma_cuentas_servicios"), CI) == 0)
        habilitada = true;
    if (Tabla.compare(QLatin1String("MA_CUENTASADIC"), CI) == 0 ||
        Tabla.compare(QLatin1String("MA_CUENTAS"), CI) == 0) {
        // One character of the setting decides: the first when gParametroAdicional is "1",
        // otherwise the third. With "110" the accounts tables stay enabled in the first case and
        // are withdrawn in the second. A setting too short to have the character withdraws
        // nothing.
        const QString marcas = Cfg(QStringLiteral("GRP_CHECKS")).trimmed();
        const int posicion = gParametroAdicional == QLatin1String("1") ? 0 : 2;
        if (marcas.size() > posicion && marcas.at(posicion) == QLatin1Char('0'))
            habilitada = false;
    }
    return habilitada;
}

// The catalogues are asked from the most specific to the most general, and the order matters:
// TA_Rubros gets IDRubro from the first, where the prefix rule would have said CODIGO. Unused
// places stay empty, so the first empty text ends the key and eight empty ones mean that no key is
// known.
std::array<QString, 8> CamposClaveTabla(const QString& Tabla)
{
    std::array<QString, 8> claves;
    const QString n = sinAdmin(Tabla);
    const QString u = n.toUpper();
    QStringList lista;
    if (const auto d = derivadas().constFind(u); d != derivadas().cend())
        lista = {derivada(n, *d)};
    else if (const auto e = exactas().constFind(u); e != exactas().cend())
        lista = *e;
    else
        lista = clavesPorPrefijo(n);
    // Yields the two columns exactas lists for this table, except that the first now follows the
    // letter case of the name passed in: "MA_Articulos" gives IDArticulo.
    if (u == QLatin1String("MA_ARTICULOS"))
        lista = {derivada(n, {3, true, nullptr}), QStringLiteral("DESCRIPCION")};
    for (qsizetype i = 0; i < lista.size() && i < 8; ++i)
        claves[static_cast<std::size_t>(i)] = lista.at(i);
    return claves;
}

// Gives the table's columns on that link as one comma-separated text: ID, CODIGO and NOMBRE with
// ID excluded become "CODIGO,NOMBRE". `tipos`, when given, receives the type numbers of the same
// columns in the same order. A table without columns gives the empty text, which servir takes as a
// missing table.
QString VerificaCampos(const QString& Tabla, DB_Dll& enlace, const QStringList& excluidas, bool corchetes,
                       QString* tipos)
{
    QString resultado;
    if (tipos)
        tipos->clear();
    // The schema read under the operator error dialog: a link that is not connected, or a read
    // that fails, is shown (Retry reads again, Ignore or any other answer gives the empty text).
    std::vector<ado::ColumnInfo> columnas;
    PasosConAviso paso(QStringLiteral("VerificaCampos"), PasosConAviso::AlSalir::SaltarPasos);
    paso([&] {
        // The mark separates errors added by this read from older ones on the link, which are
        // neither cleared nor mistaken for a failure here. With it, an unrelated earlier error
        // does not stop the replication.
        const ado::ErrorMark desde = enlace.gCnn.errors().mark();
        columnas = enlace.gCnn.schemaColumns(Tabla);
        if (enlace.gCnn.errors().addedSince(desde)) {
            const ado::Error& e = enlace.gCnn.errors().firstSince(desde);
            throw NumberedError(e.number != 0 ? e.number : e.nativeError, explainedError(e));
        }
    });
    for (const ado::ColumnInfo& c : columnas) {
        if (EnLista(c.name, excluidas))
            continue;
        const QString nombre = corchetes ? QStringLiteral("[") + c.name + QStringLiteral("]") : c.name;
        resultado += (resultado.trimmed().isEmpty() ? QString() : QStringLiteral(",")) + nombre;
        if (tipos)
            *tipos += (tipos->isEmpty() ? QString() : QStringLiteral(",")) +
                      QString::number(static_cast<int>(c.type));
    }
    return resultado;
}

bool ConectarServidorRemoto(const QString& servidor, const QString& base, const QString& codigoTPV,
                            const QString& puerto)
{
    // This port is refused before anything is touched: a connection already open on gDBRemoto
    // stays as it was, and V_TA_TPV is not marked.
    if (puerto.trimmed() == QLatin1String("3306"))
        return false;
    DB_Dll& remoto = gDBRemoto();
    if (servidor.isEmpty())
        return conectarEstadisticasRemotas(remoto);
    const bool abierto = abrirEnlace(remoto, hostDe(servidor.trimmed()), base, nullptr);
    // Records the outcome on the point of sale's row; the detection time is written on failure
    // alone. The main connection's errors are cleared before and after, so a failed marking
    // neither changes the result nor is left for the next check of that list. The road of an empty
    // server returns earlier and marks nothing.
    if (!codigoTPV.isEmpty()) {
        DB_Dll& db = gDB();
        db.gCnn.errors().clear();
        if (abierto)
            EjecutarConValores(QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 1 WHERE CODIGO = ?"),
                               {CodigoLeido(codigoTPV)});
        else
            EjecutarConValores(
                QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 0, ULTIMA_DETECCION = ? WHERE CODIGO = ?"),
                {FechaServidor(), CodigoLeido(codigoTPV)});
        db.gCnn.errors().clear();
    }
    return abierto;
}

// The three parameters are filled in place when blank, so the caller can name the server and
// database actually used in its messages. `usuario` is only handed back: the login comes from
// credenciales for the database. On success enlaceReplicacion stays open.
bool ConectarGrupoEmpresas(QString& servidor, QString& base, QString& usuario)
{
    if (servidor.isEmpty())
        servidor = Cfg(QStringLiteral("GRP_Server"));
    if (base.isEmpty())
        base = Cfg(QStringLiteral("GRP_Base"));
    if (usuario.isEmpty())
        usuario = Cfg(QStringLiteral("GRP_User"));
    const QString host =
        EsServidorSqlite(servidor) ? servidor.trimmed() : servidor.section(QLatin1Char(':'), 0, 0);
    return abrirEnlace(enlaceReplicacion(), host, base, nullptr);
}

void ActualizaGEmpresas(const QString& Tabla, OperacionReplicacion Operacion, const CondicionFila& condicion)
{
    const QString tabla = sinAdmin(Tabla);
    // servir depends on this refusal, since it builds its WHERE from the condition and has no
    // check of its own for an empty one.
    if (condicion.empty()) {
        avisar(
            QStringLiteral("No se replica la tabla %1: el cambio no indica qué fila (se alcanzarían todas).")
                .arg(tabla),
            MsgStyle::OKOnly | MsgStyle::Critical, QStringLiteral("Atencion"));
        return;
    }
    const Clase clase = claseDe(tabla);
    // Unattended, a point of sale's fault is logged and the others are still served: the pending
    // change is gone once this call returns.
    PasosConAviso paso(PasosConAviso::IgnorarDesatendido(
        [](const NumberedError& e) { return AvisoError(e, 18, QStringLiteral("ActualizaGEmpresas")); }));
    // Declared outside the try block so that the handler below can close it too.
    ado::Recordset tpv;
    try {
        // Takes the points of sale with both flags at 0; a null in either leaves the row out. The
        // hint reads without waiting for locks, so the list may include changes another session
        // has not committed.
        AbrirConValores(
            QStringLiteral(
                "SELECT * FROM V_TA_TPV  with(nolock)  WHERE INTERNET = 0 AND BAJA = 0 ORDER BY CODIGO "),
            {}, tpv);
        for (; tpv.isOpen() && !tpv.eof(); tpv.moveNext()) {
            if (!tomaClase(tpv, clase))
                continue;
            const QString servidor = TextoCampo(tpv.value(QStringLiteral("Server")));
            const QString base = TextoCampo(tpv.value(QStringLiteral("Dbname")));
            const QString descripcion = TextoCampo(tpv.value(QStringLiteral("Descripcion")));
            if (servidor.isEmpty()) {
                // No server at all: the point of sale answers through the remote statistics
                // server, and its database is reached on the company group's server.
                if (!ConectarServidorRemoto(servidor, base,
                                            TextoCampo(tpv.value(QStringLiteral("CODIGO"))))) {
                    avisar(QStringLiteral("No se pudo conectar al Punto de ventas ") + descripcion,
                           MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al operador"));
                    continue;
                }
                // The remote link was opened just to learn whether the server answers. It is
                // closed and its flag lowered before the real work, which runs over
                // enlaceReplicacion.
                gDBRemoto().gCnn.close();
                gDBRemoto().gOpenFlag = false;
                // The server is empty in this branch, so hostDe gives an empty text and
                // ConectarGrupoEmpresas takes GRP_Server. The database is the point of sale's own,
                // or GRP_Base when that is empty as well.
                QString destino = hostDe(servidor.trimmed());
                QString baseDestino = base;
                QString usuario = TextoCampo(tpv.value(QStringLiteral("Usuario")));
                if (!ConectarGrupoEmpresas(destino, baseDestino, usuario)) {
                    avisar(QStringLiteral(
                               "No se pudo conectar a la base \"%1\" del servidor \"%2\" para el Punto "
                               "de ventas %3: no se le envía el cambio.")
                               .arg(baseDestino.trimmed(), destino.trimmed(), descripcion),
                           MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al operador"));
                    continue;
                }
                // The link is already open and pointed at the target, hence the final true. Points
                // of sale get all three permissions; the digits of GRP_Tipos apply to the group's
                // database further down.
                servir(tabla, Operacion, condicion, enlaceReplicacion().gServidor, baseDestino,
                       QStringLiteral("111"), paso, true);
                continue;
            }
            // A text of blanks is not the empty text handled above, so it does not take the
            // statistics road; it is reported and passed over.
            if (servidor.trimmed().isEmpty()) {
                avisar(QStringLiteral("El Punto de ventas %1 no tiene servidor: no se le envía el cambio.")
                           .arg(descripcion),
                       MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al operador"));
                continue;
            }
            // Checked before connecting, so the operator learns the real reason:
            // ConectarServidorRemoto drops the explanation and would merely report a failure. The
            // point of sale is not marked as disconnected for it either.
            if (!EsServidorSqlite(servidor) && !credenciales(base)) {
                avisar(QStringLiteral("No hay usuario configurado para la base \"%1\" del Punto de ventas %2 "
                                      "(corvina.ini, sección [Replicacion]): no se le envía el cambio.")
                           .arg(base.trimmed(), descripcion),
                       MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al operador"));
                continue;
            }
            if (!ConectarServidorRemoto(servidor, base, TextoCampo(tpv.value(QStringLiteral("CODIGO"))))) {
                avisar(QStringLiteral("No se pudo conectar al Punto de ventas ") + descripcion,
                       MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al operador"));
                continue;
            }
            gDBRemoto().gCnn.close();
            gDBRemoto().gOpenFlag = false;
            servir(tabla, Operacion, condicion, hostDe(servidor.trimmed()), base, QStringLiteral("111"),
                   paso);
        }
        gDB().CierraRecordset(tpv);
        // The group's database comes after the points of sale and does not look at the table's
        // class, so a table of class Ninguna can still go there. Here GRP_Tipos decides which of
        // the three actions are allowed.
        if (GrupoHabilitadoParaTabla(tabla)) {
            const QString permisos = Cfg(QStringLiteral("GRP_Tipos"));
            QString servidor = Cfg(QStringLiteral("GRP_Server"));
            QString base = Cfg(QStringLiteral("GRP_Base"));
            servir(tabla, Operacion, condicion,
                   EsServidorSqlite(servidor) ? servidor.trimmed() : servidor.section(QLatin1Char(':'), 0, 0),
                   base, permisos, paso);
        }
    } catch (const RutinaAbandonada&) {
        // Leaving a step ends the whole round: the remaining points of sale and the group are not
        // served. The exception stops here, so the caller cannot tell, and
        // EnviarReplicacionesPendientes removes the change from the queue all the same.
        gDB().CierraRecordset(tpv);
    }
}

// ---- Changes waiting for the main database's commit ------------------------------------------

namespace {

const QString kTablaPendiente = QStringLiteral("V_AV_ReplicacionPendiente");

// Changes this program queued since the last sending.
bool& hayPendientesEnSesion()
{
    // A hint that spares a query, not the queue itself: the rows live in the main database, where
    // other sessions may have left some too. The reference lets callers both read and set it.
    static bool hay = false;
    return hay;
}

bool enSqlite()
{
    return gDB().gCnn.isOpen() && gDB().gCnn.dialect() == ado::Dialect::SqlServerOnSqlite;
}

bool existeTablaPendiente()
{
    // The caller's error list is saved and put back, so this question leaves no trace on the main
    // connection. Failure is recognised by a grown count, because older errors are not cleared
    // first. A query that fails counts as a missing table.
    ado::Connection& cn = gDB().gCnn;
    const ado::ErrorList antes = cn.errors();
    const ado::BatchResult r =
        enSqlite()
            ? cn.executeNative(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                              "name = 'V_AV_ReplicacionPendiente' COLLATE NOCASE"))
            : cn.executeBatch(
                  QStringLiteral("SELECT CASE WHEN OBJECT_ID('dbo.V_AV_ReplicacionPendiente','U') "
                                 "IS NULL THEN 0 ELSE 1 END"));
    const bool existe = cn.errors().count() == antes.count() && r.rows && r.rows->rows.size() == 1 &&
                        r.rows->rows.front().front().toInt64() > 0;
    cn.errors().restore(antes);
    return existe;
}

// Creates the pending table when it is missing; false when it is not there afterwards.
bool crearTablaPendiente()
{
    if (existeTablaPendiente())
        return true;
    // Errors of the creation are discarded; the second look at the end gives the verdict. If
    // another session created the table in the meantime, the failed CREATE here still ends in
    // true.
    DB_Dll& db = gDB();
    const ado::ErrorList antes = db.gCnn.errors();
    if (enSqlite())
        // The conditional block is not taken by the translator: its CREATE on its own.
        db.gCnn.executeBatch(SentenciaCrearTablaReplicacion().split(QStringLiteral("\r\n")).at(2));
    else
        db.gCnn.executeBatch(SentenciaCrearTablaReplicacion());
    db.gCnn.errors().restore(antes);
    return existeTablaPendiente();
}

// Writes the condition as a JSON array of pairs, for example [["CODIGO","5"],["FECHA",null]].
// Values are kept as text, so their original type is lost, but a null stays distinct from an empty
// text. condicionDeTexto reads this same form back.
QString condicionComoTexto(const CondicionFila& condicion)
{
    QJsonArray pares;
    for (const auto& [columna, valor] : condicion)
        pares.append(QJsonArray{columna, valor.isNull() ? QJsonValue() : QJsonValue(valor.toString())});
    return QString::fromUtf8(QJsonDocument(pares).toJson(QJsonDocument::Compact));
}

// Reads the text of condicionComoTexto. Anything but an array of two-element pairs with a text
// name first gives no result at all, so a half-read condition, which could reach more rows than
// meant, is never returned. An empty array is valid and gives an empty condition.
std::optional<CondicionFila> condicionDeTexto(const QString& texto)
{
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    CondicionFila condicion;
    for (const QJsonValue& par : doc.array()) {
        const QJsonArray a = par.toArray();
        if (a.size() != 2 || !a.at(0).isString())
            return std::nullopt;
        condicion.emplace_back(a.at(0).toString(),
                               a.at(1).isNull() ? ado::Value() : ado::Value(a.at(1).toString()));
    }
    return condicion;
}

} // namespace

QString SentenciaCrearTablaReplicacion()
{
    // Four lines joined by line breaks: IF, BEGIN, CREATE TABLE, END. crearTablaPendiente picks
    // the third by its position when it runs on SQLite, so the CREATE must stay in third place and
    // must not contain a line break of its own.
    return QStringList{
        QStringLiteral("IF OBJECT_ID('dbo.V_AV_ReplicacionPendiente','U') IS NULL"), QStringLiteral("BEGIN"),
        QStringLiteral(
            "CREATE TABLE dbo.V_AV_ReplicacionPendiente (Id INT IDENTITY(1,1) NOT NULL CONSTRAINT "
            "PK_V_AV_ReplicacionPendiente PRIMARY KEY, Tabla NVARCHAR(128) NOT NULL, Operacion INT "
            "NOT NULL, Condicion NVARCHAR(4000) NOT NULL, FechaHora DATETIME NOT NULL CONSTRAINT "
            "DF_V_AV_ReplicacionPendiente_FechaHora DEFAULT (GETDATE()))"),
        QStringLiteral("END")}
        .join(QStringLiteral("\r\n"));
}

void ReplicarAlConfirmar(const QString& Tabla, OperacionReplicacion Operacion, const CondicionFila& condicion)
{
    DB_Dll& db = gDB();
    ado::Connection& cn = db.gCnn;
    // Neither case can be queued: without a condition ActualizaGEmpresas refuses the change and
    // tells the operator, and without the table the change is served directly.
    if (condicion.empty() || !crearTablaPendiente()) {
        ActualizaGEmpresas(Tabla, Operacion, condicion);
        return;
    }
    // The queue row is written on the main connection, within whatever transaction is open there:
    // a rollback removes it together with the change it describes, and a commit makes both
    // permanent. The errors found before are put back afterwards, so the caller's own error check
    // sees nothing of this insert.
    const ado::ErrorList antes = cn.errors();
    cn.errors().clear();
    EjecutarConValores(QStringLiteral("INSERT INTO V_AV_ReplicacionPendiente (Tabla, Operacion, Condicion) "
                                      "VALUES (?, ?, ?)"),
                       {sinAdmin(Tabla), static_cast<int>(Operacion), condicionComoTexto(condicion)});
    const QString error = explainedFirstError(cn.errors());
    cn.errors().restore(antes);
    if (!error.isEmpty()) {
        // Outside a transaction the change goes at once, as it always did; inside one it could
        // reach the points of sale before a commit that may never come, so it is not sent.
        if (cn.transactionLevel() == 0) {
            ActualizaGEmpresas(Tabla, Operacion, condicion);
        } else {
            avisar(
                QStringLiteral("No se pudo anotar el cambio de la tabla %1 para los puntos de venta; no se "
                               "les envia.\r\n%2")
                    .arg(sinAdmin(Tabla), error),
                MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al operador"));
        }
        return;
    }
    // Within a transaction the work ends here, and EnviarReplicacionesPendientes has to be called
    // after the commit for the change to leave. Outside one the row is already permanent and is
    // sent at once.
    hayPendientesEnSesion() = true;
    if (cn.transactionLevel() == 0)
        EnviarReplicacionesPendientes(true);
}

int EnviarReplicacionesPendientes(bool soloEstaSesion, QString* falla)
{
    // Guards against a nested call, not against other threads. Serving handles window events and
    // shows dialogs, so a new change can be queued in the middle of it; the nested call returns 0
    // and the loop already running picks that row up.
    static bool enviando = false;
    DB_Dll& db = gDB();
    ado::Connection& cn = db.gCnn;
    // Nothing is sent while a transaction is open, since the queue could then hold rows that are
    // still to be rolled back. Here and in the next return `falla` is left untouched, so a caller
    // that reads it should pass it in empty.
    if (enviando || !cn.isOpen() || cn.transactionLevel() > 0)
        return 0;
    // The parameter decides whether to start, not what is sent: once started, the loop empties the
    // whole queue, with rows left by other sessions or earlier runs. With false, the queue is read
    // even if this program has added nothing.
    if (soloEstaSesion && !hayPendientesEnSesion())
        return 0;
    // Lowered before the loop, so that a change queued during the sending raises it again and is
    // not forgotten. If the loop has served that change as well, the next call merely finds an
    // empty queue.
    hayPendientesEnSesion() = false;
    if (!existeTablaPendiente()) {
        if (falla)
            falla->clear();
        return 0;
    }
    enviando = true;
    // Lowers the mark on every way out, an exception included. If it stayed raised, this process
    // would never send again.
    struct Fin {
        bool& marca;
        ~Fin() { marca = false; }
    } fin{enviando};
    int enviados = 0;
    QString detenido;
    const ado::ErrorList antes = cn.errors();
    // One change at a time, oldest first: each is read again after the last was served, so that a
    // change queued while one is being served waits its turn.
    for (;;) {
        // ActualizaGEmpresas works on this same connection and may leave errors behind; without
        // clearing them, the check below would take them for a failure to read the queue.
        cn.errors().clear();
        const ado::BatchResult r = cn.executeBatch(QStringLiteral(
            "SELECT TOP 1 Id, Tabla, Operacion, Condicion FROM V_AV_ReplicacionPendiente ORDER BY Id"));
        if (r.failedStatements > 0 || !cn.errors().empty()) {
            detenido = explainedFirstError(cn.errors(), QString(),
                                           QStringLiteral("No se pudo leer la cola de cambios pendientes."),
                                           ErrorLayout::OneLine);
            break;
        }
        if (!r.rows || r.rows->rows.empty())
            break;
        // The cells are read by position, in the order of the SELECT: Id, Tabla, Operacion,
        // Condicion. An operation number other than that of Borrar is treated as Grabar.
        const auto& fila = r.rows->rows.front();
        const std::int64_t id = fila[0].toInt64();
        const std::optional<CondicionFila> condicion = condicionDeTexto(fila[3].toString());
        const auto operacion = fila[2].toInt64() == static_cast<int>(OperacionReplicacion::Borrar)
                                   ? OperacionReplicacion::Borrar
                                   : OperacionReplicacion::Grabar;
        // A row whose condition cannot be read, or is empty, is not served but is still deleted
        // below. As the oldest row it would otherwise come up on each turn and hold back the rest.
        if (condicion && !condicion->empty())
            ActualizaGEmpresas(fila[1].toString(), operacion, *condicion);
        cn.errors().clear();
        // The row goes after the serving, not before, so a program that ends in between sends the
        // change again instead of losing it. The repeat does little: servir compares the row
        // again, and a repeated delete matches nothing.
        EjecutarConValores(QStringLiteral("DELETE FROM V_AV_ReplicacionPendiente WHERE Id = ?"), {id});
        if (cn.errors().count() > 0) {
            // It would be read again and again: the sending stops here, and the change (served
            // already, and served again then) waits with the rest for the next sending.
            detenido = explainedError(cn.errors().first(), QString(), ErrorLayout::OneLine);
            break;
        }
        // Counts rows taken off the queue whose condition could be read. It does not say how many
        // targets accepted the change; their failures were reported while serving.
        if (condicion)
            ++enviados;
    }
    cn.errors().restore(antes);
    // The next commit of this session tries again.
    if (!detenido.isEmpty())
        hayPendientesEnSesion() = true;
    if (falla)
        *falla = detenido;
    return enviados;
}

} // namespace corvina::pricing
