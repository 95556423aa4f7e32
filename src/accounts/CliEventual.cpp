/*
 * Holds the state and rules of a form that enters a customer or supplier account, leaving the
 * drawing to a view that listens to its signals. The boxes are described by kCampos and their
 * texts live in m_textos under the same index. CampoValida checks one box and reports through
 * mHayError; DatosValidos runs it over all of them before a supplier is saved. New accounts end in
 * insertarCuenta, which writes both account tables in one transaction. The chosen, found or
 * created account travels in gCodigo, which several checks and searches also change, so the order
 * of calls matters. The mode flags esCliente and EsDesdeMaestro must be set before Cargar.
 */
#include "accounts/CliEventual.h"

#include "accounts/ModCuitAFIP.h"
#include "accounts/ModUpdateGenerico.h"
#include "common/Auditoria.h"
#include "common/AvisoError.h"
#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"
#include "common/Dll_Display.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "masterdata/BusquedaCuentas.h"
#include "masterdata/ConsultaLike.h"
#include "masterdata/ConsultaStock.h"
#include "masterdata/DocumentoCuit.h"
#include "masterdata/Lib_ClsCons3.h"
#include "masterdata/NivelesCuentas.h"
#include "platform/ado/Command.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Dialogs.h"

#include <algorithm>
#include <utility>

namespace corvina {

namespace {

const std::array<CampoCliEventual, kCamposCliEventual> kCampos{{
    {0, "RAZON_SOCIAL", "", 150, 2, "R.SOCIAL", ""},
    {1, "CALLE", "", 150, 4, "Domicilio", "Calle"},
    {2, "LOCALIDAD", "", 150, 5, "Localidad", "Localidad"},
    {3, "IVA", "TA_CONDIVA", 4, 8, "Cond. de IVA:", "Condición de I.V.A."},
    {4, "NUMERO_DOCUMENTO", "", 13, 1, "CUIT / DNI", "Número de Documento"},
    {5, "DOCUMENTOTIPO", "TA_TIPODOCUMENTO", 4, 9, "Tipo Doc.", ""},
    {6, "PROVINCIA", "TA_ESTADOS", 4, 7, "Codigo Prov.", ""},
    {7, "CONTACTO", "", 150, 3, "Fantasia", ""},
    {8, "CPOSTAL", "ta_codigospostales", 4, 6, "CP", ""},
    {9, "MAIL", "", 150, 10, "E - MAIL", "EMAIL"},
    {10, "FAX", "", 150, 11, "Tel ", "Celular"},
    {11, "CUENTA", "VT_PROVEEDORES", 13, 0, "CODIGO", "Codigo de cuenta"},
}};

const QString kAvisoOperador = QStringLiteral("Aviso al operador");
const QString kTituloPrograma = QStringLiteral("Corvina");
const QString kNoPermitidoHabitual =
    QStringLiteral("segun configuracion NO PERMITIDO ALTA DE CLIENTE HABITUAL");

// Settings count as on only for the word SI, in either case and with blanks around it; an empty
// setting or "1" is off.
bool esSi(const QString& valor)
{
    return valor.trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

bool iguales(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "consumidor FINAL" -> "Consumidor Final".
QString nombrePropio(const QString& texto)
{
    QString s = texto.toLower();
    bool inicio = true;
    for (QChar& c : s) {
        if (c.isLetter() || c.isDigit()) {
            // Only the first letter or digit after a separator is raised, so "SAN JUAN (CAP)"
            // gives "San Juan (Cap)". A digit uses up the start of the word: "3RA" gives "3ra".
            if (inicio)
                c = c.toUpper();
            inicio = false;
        } else {
            inicio = true;
        }
    }
    return s;
}

// A purchase or sale default: trimmed; empty or "0" becomes "1"; laid out in four characters.
QString codigoDefecto(const QString& clave)
{
    QString v = Cfg(clave).trimmed();
    if (v.isEmpty() || v == QLatin1String("0"))
        v = QStringLiteral("1");
    return FmtCodigo(v, 4);
}

QString oDefecto(const QString& texto, const QString& defecto, bool enBlanco)
{
    // With enBlanco a text of only blanks takes the default; without it the blanks are kept as a
    // value. A text that is kept comes back untrimmed.
    const bool vacio = enBlanco ? texto.trimmed().isEmpty() : texto.isEmpty();
    return vacio ? defecto : texto;
}

QString primerError()
{
    // Describes the first error held by the connection. Callers take this text before rolling
    // back, so it does not depend on what the rollback leaves in the list.
    const ado::ErrorList& errores = gDB().gCnn.errors();
    return explainedFirstError(errores);
}

// The column of MA_CUENTASADIC a box of the account's additional data lives in: its own name,
// but the document type lives in DOCUMENTO_TIPO.
QString columnaAdicional(const char* dataField)
{
    const QString campo = QLatin1String(dataField);
    return campo.compare(QLatin1String("DOCUMENTOTIPO"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("DOCUMENTO_TIPO")
               : campo;
}

} // namespace

const std::array<CampoCliEventual, kCamposCliEventual>& CamposCliEventual()
{
    return kCampos;
}

CliEventual::CliEventual(QObject* parent) : QObject(parent), mTablaCuentas(QStringLiteral("VT_PROVEEDORES"))
{
    // Each object keeps its own copy of the limits because cargarTexto may widen them, while
    // kCampos is constant.
    for (const CampoCliEventual& c : kCampos)
        m_largos[static_cast<std::size_t>(c.indice)] = c.largoMaximo;
}

QString CliEventual::texto(int indice) const
{
    // An index out of range reads as empty; textoCampo relies on this when IndiceCampo answers -1
    // for an unknown name.
    return indice >= 0 && indice < kCamposCliEventual ? m_textos[static_cast<std::size_t>(indice)]
                                                      : QString();
}

void CliEventual::setTexto(int indice, const QString& texto)
{
    // Path for values chosen in a search or cleared: cut to the current limit, so "S2000ABC" in a
    // box of 4 stays as "S200". It sends no signal; the caller emits campoCambiado.
    if (indice >= 0 && indice < kCamposCliEventual)
        m_textos[static_cast<std::size_t>(indice)] = texto.left(m_largos[static_cast<std::size_t>(indice)]);
}

void CliEventual::cargarTexto(int indice, const QString& texto)
{
    if (indice < 0 || indice >= kCamposCliEventual)
        return;
    // What the program loads is never cut: a stored value longer than the box's own limit (a
    // postal code "S2000ABC" in a box of 4) widens the box, so that it is shown and kept whole.
    const auto i = static_cast<std::size_t>(indice);
    // Computed from the declared limit and not from the current one, so the box shrinks back:
    // after "S2000ABC" the limit is 8, and after loading "1" it is 4 again.
    m_largos[i] = std::max(kCampos[i].largoMaximo, static_cast<int>(texto.size()));
    m_textos[i] = texto;
}

int CliEventual::largoMaximo(int indice) const
{
    return indice >= 0 && indice < kCamposCliEventual ? m_largos[static_cast<std::size_t>(indice)] : 0;
}

int CliEventual::IndiceCampo(const QString& dataField)
{
    // Case does not matter, so "Provincia" and "Numero_Documento" find their boxes.
    for (const CampoCliEventual& c : kCampos)
        if (iguales(QLatin1String(c.dataField), dataField.trimmed()))
            return c.indice;
    return -1;
}

QString CliEventual::textoCampo(const QString& dataField) const
{
    return texto(IndiceCampo(dataField));
}

void CliEventual::asignarCampo(const QString& dataField, const QString& texto)
{
    // Loads and signals but does not validate. A caller that needs the description in `detalle`
    // refreshed must run CampoValida afterwards. An unknown name is ignored without a signal.
    const int i = IndiceCampo(dataField);
    if (i < 0)
        return;
    cargarTexto(i, texto);
    emit campoCambiado(i);
}

// ---- Lifecycle ------------------------------------------------------------------------------

void CliEventual::Cargar()
{
    mTablaCuentas = QStringLiteral("VT_PROVEEDORES");
    asignarCampo(QStringLiteral("IVA"), QStringLiteral("1"));
    // Checking the initial VAT condition also fills its description and, through that check, the
    // document type that goes with it.
    CampoValida(IndiceCampo(QStringLiteral("IVA")));
    // EsDesdeMaestro wins over esCliente: opened from there, the form hides the
    // occasional-customer command whatever the other flag says.
    if (EsDesdeMaestro) {
        captionAceptar = QStringLiteral("[F2] Aceptar");
        captionEventual = QStringLiteral("[F3] Cliente Eventual");
        eventualHabilitado = false;
        eventualVisible = false;
    } else if (esCliente) {
        captionAceptar = QStringLiteral("[F2] Cliente Habitual");
        captionEventual = QStringLiteral("[F3] Cliente Eventual");
        eventualHabilitado = true;
        eventualVisible = true;
        serviciosVisible = false;
        // When the setting allows occasional customers alone, the regular command is disabled and
        // the reason is left in `proceso` for the view to show.
        if (esSi(Cfg(QStringLiteral("AltaClientesSoloEventuales")))) {
            aceptarHabilitado = false;
            proceso = kNoPermitidoHabitual;
        }
    } else {
        captionAceptar = QStringLiteral("Nuevo Proveedor ");
        captionEventual = QStringLiteral("Proveedor Eventual");
        eventualHabilitado = true;
        eventualVisible = true;
        serviciosVisible = true;
    }
    caption = (EsDesdeMaestro || esCliente) ? QStringLiteral("Cliente | Cliente Eventual")
                                            : QStringLiteral("Carga de Datos de Proveedores");
    emit estadoCambiado();
}

void CliEventual::Activar()
{
    // Reads the setting again on activation. This method can disable the command but never enables
    // it again.
    if (esSi(Cfg(QStringLiteral("AltaClientesSoloEventuales")))) {
        aceptarHabilitado = false;
        proceso = kNoPermitidoHabitual;
        emit estadoCambiado();
    }
}

void CliEventual::focoRecibido(int indice)
{
    if (indice < 0 || indice >= kCamposCliEventual)
        return;
    // Remembered because Consultar works on the box that last had the focus, not on an index it
    // receives.
    mIndiceActual = indice;
    const CampoCliEventual& c = kCampos[static_cast<std::size_t>(indice)];
    // NUMERO_DOCUMENTO has no tag, yet it can be searched: Consultar has a branch of its own for
    // it.
    consultarHabilitado =
        *c.tag != '\0' || iguales(QLatin1String(c.dataField), QStringLiteral("NUMERO_DOCUMENTO"));
    emit estadoCambiado();
}

bool CliEventual::confirmarCampo(int indice)
{
    // A NumberedError raised during the check is shown and turned into mHayError, so a check that
    // could not be completed counts as a refusal and DatosValidos stops on it.
    try {
        CampoValida(indice);
    } catch (const NumberedError& e) {
        AvisoError(e, MsgStyle::OKOnly | MsgStyle::Critical, QStringLiteral("CampoValida"));
        mHayError = true;
    }
    return !mHayError;
}

// ---- Field checks ---------------------------------------------------------------------------

void CliEventual::fallar(const QString& texto)
{
    // Common exit for a refused value: the flag, a message and the same text in `proceso`. It does
    // not throw, so the check that calls it has to return by itself.
    mHayError = true;
    gCartel().CartelCerrar();
    dialogs().message(texto, MsgStyle::OKOnly | MsgStyle::Critical, kAvisoOperador);
    proceso = texto;
    emit estadoCambiado();
}

void CliEventual::mostrarProceso(const QString& texto, bool repintar)
{
    proceso = texto;
    emit estadoCambiado(repintar);
}

void CliEventual::CampoValida(int indice)
{
    if (indice < 0 || indice >= kCamposCliEventual)
        return;
    const QString valor = texto(indice).trimmed();
    // Reset on every check, so the flag speaks only for the box checked last; whoever checks
    // several must look at it after each one.
    mHayError = false;
    const QString campo = QLatin1String(kCampos[static_cast<std::size_t>(indice)].dataField);
    DB_Dll& db = gDB();

    if (iguales(campo, QStringLiteral("CUENTA"))) {
        if (valor.isEmpty()) {
            // Leaving the box empty is an error, but DatosValidos lets it through because
            // AgregarProveedor can propose a code.
            if (!mValidandoTodo)
                fallar(QStringLiteral("Debe informar un codigo de cuenta"));
            return;
        }
        QString codigo = valor;
        std::shared_ptr<ado::Recordset> rs;
        const bool existe = ExisteCliPro(mTablaCuentas, codigo, rs, true, 0);
        // While saving, a code held as new that now exists is refused; otherwise the form would go
        // on with an account that belongs to somebody else.
        if (mValidandoTodo && mCuentaNueva && existe) {
            fallar(QStringLiteral(
                " El Codigo informado ya fue utilizado, por favor cambie el mismo y vuelva a grabar!"));
            return;
        }
        if (existe) {
            mRsCuenta = rs;
            // The code as stored, which may differ in blanks from what was typed;
            // CmdSoloAceptar_Click hands this form back to the caller.
            mCuentaGuardada = CodigoLeido(TextoCampo(*rs, QStringLiteral("CODIGO")));
            codigo = codigo.trimmed();
            cargarTexto(indice, codigo);
            emit campoCambiado(indice);
            // A title account groups others and cannot be used here. The box already shows the
            // code found, so the operator sees which account was refused.
            if (ado::Value(rs->value(QStringLiteral("Titulo"))).toBool()) {
                fallar(
                    QStringLiteral("No puede utilizar una cuenta titulo, verificar en el plan de cuentas "));
                return;
            }
            if (!iguales(TextoCampo(rs->value(QStringLiteral("TipoVista"))).trimmed(),
                         QStringLiteral("PR"))) {
                fallar(QStringLiteral("El Codigo Ingresado no Corresponde a un Proveedor "));
                return;
            }
            // A closed account is a warning and not a failure, and it is not repeated while
            // everything is being checked for saving.
            if (ado::Value(rs->value(QStringLiteral("Dada_De_Baja"))).toBool() && !mValidandoTodo)
                dialogs().message(QStringLiteral("La Cuenta Fue dada de Baja... "),
                                  MsgStyle::OKOnly | MsgStyle::Question,
                                  QStringLiteral("Aviso al Operador!!!"));
            mCuentaNueva = false;
            // During the save check the stored data must not be loaded again: AsignarDatos would
            // overwrite what the operator has just edited.
            if (!mValidandoTodo) {
                AsignarDatos();
                gCodigo = mCuentaGuardada;
            }
        } else {
            QString otro = valor;
            std::shared_ptr<ado::Recordset> rsCuenta;
            bool porOpcional = false;
            // Not being a supplier does not make the code free: it may belong to another kind of
            // account, so the whole chart of accounts is searched too.
            if (ExisteCuenta(otro, rsCuenta, true, porOpcional)) {
                fallar(QStringLiteral(" El Codigo informado ya fue utilizado en el plan de cuentas!"));
                return;
            }
            // This flag is what allows AgregarProveedor to insert; with it off, that method writes
            // nothing.
            mCuentaNueva = true;
            mCuentaGuardada.clear();
        }
        // Runs for codes on file and new ones alike. DisplayErrorLongitud shows its own
        // explanation, so mHayError is set directly and fallar is not called.
        if (!LongitudCtaCli_Pro_Valida(texto(indice))) {
            DisplayErrorLongitud(Cfg(QStringLiteral("TituloProveedores")));
            mHayError = true;
        }
        return;
    }

    if (iguales(campo, QStringLiteral("NUMERO_DOCUMENTO"))) {
        const QString cuenta = textoCampo(QStringLiteral("CUENTA")).trimmed();
        // With an account code of five characters or fewer and gCodigo still empty, the number is
        // treated as the start of a new entry and goes to the CUIT lookup, which fills the other
        // boxes. In the remaining cases a number that is not empty is checked for duplicates
        // below.
        if (cuenta.size() <= 5 && !valor.isEmpty()) {
            if (gCodigo.isEmpty()) {
                CmdValidaCuit_Click();
                return;
            }
        } else if (valor.isEmpty()) {
            return;
        }
        // BuscarCodigoProveedor needs somewhere to put the supplier's data, but this check uses
        // only the returned code.
        QString n, td, nd, dir, loc, cp, prov, iva, msg;
        const QString codigo =
            BuscarCodigoProveedor(QString(), valor, n, td, nd, dir, loc, cp, prov, iva, msg);
        // Finding the number under the very account being edited is not a duplicate; any other
        // account is.
        if (!codigo.trimmed().isEmpty() && !iguales(codigo.trimmed(), cuenta))
            fallar(QStringLiteral("EL CUIT ") + valor +
                   QStringLiteral(" INFORMADO YA EXISTE PARA LA CUENTA ") + codigo +
                   QStringLiteral(" SI NECESITA UNA NUEVA CUENTA, DEBE DARLO DE ALTA DESDE PROVEEDORES"));
        return;
    }

    // The three coded fields: province, VAT condition, document type.
    struct Codificado {
        const char* campo;
        const char* tabla;
        // Position in `detalle` of the description this field fills: 0 document type, 1 province,
        // 2 VAT condition.
        int etiqueta;
        const char* error;
    };
    static const Codificado codificados[] = {
        {"Provincia", "TA_ESTADOS", 1, "La Provincia ingresada no existe"},
        {"IVA", "TA_CONDIVA", 2, "La condicion de Iva ingresada no existe"},
        {"DOCUMENTOTIPO", "TA_TIPODOCUMENTO", 0, "El tipo de documento ingresado no existe"},
    };
    // A box that matches no row here, such as CALLE or MAIL, leaves the loop with mHayError still
    // false and is accepted as typed.
    for (const Codificado& c : codificados) {
        if (!iguales(campo, QLatin1String(c.campo)))
            continue;
        const auto etiqueta = static_cast<std::size_t>(c.etiqueta);
        if (valor.isEmpty()) {
            // An empty province leaves its description as it was.
            if (c.etiqueta != 1) {
                detalle[etiqueta] = QStringLiteral("...");
                emit estadoCambiado();
            }
            return;
        }
        ado::Recordset rs;
        if (!db.ExisteEnTabla(QLatin1String(c.tabla), valor, QStringLiteral("Codigo"), &rs, 8)) {
            detalle[etiqueta] = QStringLiteral("...");
            fallar(QLatin1String(c.error));
            return;
        }
        // A VAT condition goes on to load the document type: "3" brings type "3", another code
        // brings the CUIT type. That only loads the box; its description changes when
        // DOCUMENTOTIPO itself is checked.
        detalle[etiqueta] = TextoCampo(rs.value(QStringLiteral("Descripcion")));
        // While ACEPTAR checks every field, a document type the operator typed is checked as
        // typed (an unknown one is refused there), never replaced by the VAT condition's.
        if (c.etiqueta == 2 &&
            !(mValidandoTodo && !textoCampo(QStringLiteral("DOCUMENTOTIPO")).trimmed().isEmpty()))
            asignarCampo(QStringLiteral("DOCUMENTOTIPO"),
                         valor == QLatin1String("3") ? QStringLiteral("3") : CodigoTipoDocCuit().trimmed());
        emit estadoCambiado();
        return;
    }
}

// Accepts a code whose length matches the end of level 3 or deeper in the chart of accounts.
// PosicionNivel is the total length up to a level: with 1, 2, 4, 6 and 9, a code of 9 characters
// passes, one of 2 is too shallow and one of 7 ends at no level. If two levels share a length, the
// upper one decides.
bool CliEventual::LongitudCtaCli_Pro_Valida(const QString& Cuenta)
{
    CargarDigitosNiveles();
    CargarPosicionesNiveles();
    const int largo = static_cast<int>(Cuenta.trimmed().size());
    for (int nivel = 1; nivel <= 6; ++nivel)
        if (largo == PosicionNivel[static_cast<std::size_t>(nivel)])
            return nivel >= 3;
    return false;
}

// Explains the expected shape from the title under which suppliers hang. The title's length tells
// its level, and the digits of the next level give the number of zeros to show. The caller sets
// mHayError, as this method only informs.
void CliEventual::DisplayErrorLongitud(const QString& Titulo)
{
    CargarDigitosNiveles();
    CargarPosicionesNiveles();
    int n = 0;
    const int largo = static_cast<int>(Titulo.size());
    // Without digits for the first two levels the chart is not set up, so n stays 0 and the short
    // notice below is used.
    if (DigitosNivel[1] != 0 && DigitosNivel[2] != 0) {
        if (largo == PosicionNivel[3])
            n = DigitosNivel[4];
        else if (largo == PosicionNivel[4])
            n = DigitosNivel[5];
        else if (largo == PosicionNivel[5])
            n = DigitosNivel[6];
        else if (largo == PosicionNivel[6]) {
            dialogs().message(
                QStringLiteral("No hay niveles Inferiores Disponibles para cuenta imputables!!!"),
                MsgStyle::OKOnly | MsgStyle::Critical, QStringLiteral("DisplayErrorLongitud"));
            return;
        }
    }
    if (n <= 0) {
        // The title gives no level below it (the setting holds no code prefix, or the levels are
        // not set up): there is no shape to show, only that the code was refused.
        mostrarProceso(QStringLiteral("El codigo de cuenta no tiene la longitud de una cuenta de proveedor"),
                       false);
        return;
    }
    // With the title "2110", four characters at level 3, and three digits in level 4, the zeros
    // are "000" and the example reads "2110000".
    const QString ceros(n, QLatin1Char('0'));
    const QString texto =
        QStringLiteral("El formato de la Cuenta del Proveedor debe ser informado de la siguiente "
                       "manera : \r\r los primeros (") +
        QString::number(largo) +
        QStringLiteral(") caracteres corresponden al titulo informado para los Proveedores y los ") +
        QString::number(n) + QStringLiteral(" (") + ceros +
        QStringLiteral(") restantes pertenecen al numero de cuenta\r\rEjemplo: \r") +
        QString(14, QLatin1Char(' ')) + Titulo + ceros;
    dialogs().message(texto, MsgStyle::OKOnly | MsgStyle::Question, QStringLiteral("Aviso al Operador"));
}

void CliEventual::AsignarDatos()
{
    const QString generica =
        Cfg(esCliente ? QStringLiteral("CUENTACONSUMIDORFINAL") : QStringLiteral("CUENTAPROVEEDORESVARIOS"))
            .trimmed();
    // The generic account is shared by many occasional parties, so its stored data is not loaded
    // over the boxes.
    if (iguales(textoCampo(QStringLiteral("CUENTA")).trimmed(), generica))
        return;
    // An unopened recordset stands in when no account was found, so the tests below need no check
    // for a null pointer.
    if (!mRsCuenta)
        mRsCuenta = std::make_shared<ado::Recordset>();
    const bool fila = mRsCuenta->isOpen() && !mRsCuenta->eof() && !mRsCuenta->bof();
    for (const CampoCliEventual& c : kCampos) {
        // Loaded from the column "Modificar" writes, so that the box shows what is stored and the
        // two compare like with like.
        const QString columna = columnaAdicional(c.dataField);
        // A box whose column is missing from the row keeps its text. One whose column exists is
        // emptied when there is no current row.
        if (!mRsCuenta->isOpen() || mRsCuenta->fieldIndex(columna) < 0)
            continue;
        cargarTexto(c.indice, fila ? TextoCampo(mRsCuenta->value(columna)) : QString());
        emit campoCambiado(c.indice);
    }
    // A second pass, once the boxes are loaded, turns the codes into descriptions. The message
    // returned is not used here because an unknown code already shows its own.
    for (const CampoCliEventual& c : kCampos) {
        if (*c.tag == '\0')
            continue;
        QString mensaje;
        MostrarDescripcionCodigo(QLatin1String(c.dataField), mensaje);
    }
}

// Fills the description of a coded box by finding its tag in kTablasDetalle; the position there is
// also the slot in `detalle`. That list must therefore keep the order CampoValida uses for its
// labels, or the two methods would write a description in different places.
void CliEventual::MostrarDescripcionCodigo(const QString& dataField, QString& mensaje)
{
    const int caja = IndiceCampo(dataField);
    if (caja < 0)
        return;
    for (std::size_t i = 0; i < kTablasDetalle.size(); ++i) {
        const QString tabla = QLatin1String(kTablasDetalle[i]);
        if (!iguales(QLatin1String(kCampos[static_cast<std::size_t>(caja)].tag), tabla))
            continue;
        const QString codigo = texto(caja).trimmed();
        // Clears to "..." here even for the province, whereas CampoValida leaves the province
        // description alone when the box is empty.
        if (codigo.isEmpty()) {
            detalle[i] = QStringLiteral("...");
            emit estadoCambiado();
            continue;
        }
        ado::Recordset rs;
        if (gDB().ExisteEnTabla(tabla, codigo, QStringLiteral("CODIGO"), &rs, 8)) {
            detalle[i] = nombrePropio(TextoCampo(rs.value(QStringLiteral("DESCRIPCION"))));
            detalleTooltip[i] = detalle[i];
            emit estadoCambiado();
        } else {
            // The old description stays in place; the failure is carried by mHayError, `mensaje`
            // and the dialog.
            mensaje = QStringLiteral("CODIGO INCORRECTO");
            mHayError = true;
            dialogs().message(mensaje + QStringLiteral(" Tabla:") + tabla,
                              MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("aviso al operador"));
            return;
        }
    }
}

void CliEventual::Inicializa()
{
    // With twelve boxes the loop ends at index 9, so FAX (10) and CUENTA (11) keep their texts.
    // Emptying through setTexto leaves a limit widened by cargarTexto as it was.
    for (int i = 0; i <= kCamposCliEventual - 3; ++i) {
        setTexto(i, QString());
        emit campoCambiado(i);
    }
}

// ---- Lookups --------------------------------------------------------------------------------

void CliEventual::Consultar()
{
    const int caja = mIndiceActual;
    if (caja < 0 || caja >= kCamposCliEventual)
        return;
    const CampoCliEventual& c = kCampos[static_cast<std::size_t>(caja)];
    const QString tabla = QLatin1String(c.tag);
    try {
        Lib_ClsCons3& consulta = gConsulta();
        if (iguales(QLatin1String(c.dataField), QStringLiteral("NUMERO_DOCUMENTO"))) {
            consulta.CampoDevuelto = QStringLiteral("NUMERO_DOCUMENTO");
            // The search object is shared, so the previous answer is cleared first; otherwise
            // leaving the search without choosing could look like a choice.
            consulta.ValorDevuelto = QVariant();
            consulta.ConsultaSearch(
                esCliente ? QStringLiteral("SELECT RAZON_SOCIAL,NUMERO_DOCUMENTO FROM VT_PROVEEDORES ")
                          : QStringLiteral("SELECT RAZON_SOCIAL,NUMERO_DOCUMENTO FROM VT_CLIENTES "));
            const QString elegido = consulta.ValorDevuelto.toString();
            if (elegido.isEmpty())
                return;
            setTexto(caja, elegido);
            emit campoCambiado(caja);
        }
        // The document number ends here because it has no table: the number picked is placed in
        // the box but not checked yet.
        if (tabla.isEmpty())
            return;
        QString valor;
        if (iguales(tabla, QStringLiteral("vt_proveedores"))) {
            // The setting chooses between two searches of the same accounts; either one leaves its
            // answer in `valor`.
            if (esSi(Cfg(QStringLiteral("UsaConsultaLIKE")))) {
                SubConsultaLike(QStringLiteral("VT_PROVEEDORES"), textoCampo(QStringLiteral("CUENTA")),
                                valor);
            } else {
                consulta.CampoDevuelto = QStringLiteral("CODIGO");
                consulta.ValorDevuelto = QVariant();
                consulta.ConsultaSearch(QStringLiteral("VT_PROVEEDORES"));
                valor = consulta.ValorDevuelto.toString();
            }
        } else if (iguales(tabla, QStringLiteral("TA_CODIGOSPOSTALES"))) {
            QString t = tabla, display, clave, localidad, where;
            QConsultaDefecto(t, display, clave, localidad, true, where);
            if (!clave.trimmed().isEmpty()) {
                valor = clave.trimmed();
                setTexto(caja, valor);
                emit campoCambiado(caja);
                // The lookup uses the full code chosen and not the text of the box, which setTexto
                // may have cut. Without a matching row, the locality given by the search is used
                // and the province is left alone.
                ado::Recordset rs;
                if (gDB().ExisteEnTabla(QStringLiteral("ta_codigospostales"), valor, QStringLiteral("cp"),
                                        &rs, 8)) {
                    // The chosen row has the locality (the lookup without query masks gives back
                    // the code alone).
                    localidad = TextoCampo(rs.value(QStringLiteral("LOCALIDAD")));
                    asignarCampo(QStringLiteral("PROVINCIA"),
                                 TextoCampo(rs.value(QStringLiteral("idProvincia"))).trimmed());
                    // Loading the province does not refresh its description; this check does.
                    CampoValida(IndiceCampo(QStringLiteral("PROVINCIA")));
                }
                asignarCampo(QStringLiteral("LOCALIDAD"), localidad);
            }
        } else {
            QString t = tabla, display, clave, valorCampo, where;
            QConsultaDefecto(t, display, clave, valorCampo, true, where);
            valor = clave;
        }
        if (valor.trimmed().isEmpty())
            return;
        setTexto(caja, valor.trimmed());
        emit campoCambiado(caja);
        // The focus moves on only when the value passes, so a refused one keeps the operator in
        // its box.
        if (confirmarCampo(caja))
            emit pasarSiguiente(caja);
    } catch (const NumberedError& e) {
        AvisoError(e, 18, QStringLiteral("Consultar"));
    }
}

// ---- Creation -------------------------------------------------------------------------------

bool CliEventual::buscarPorDocumento(const QString& vista, const QString& documento)
{
    // Without this, an empty number could match the first account stored without one.
    if (documento.isEmpty())
        return false;
    QString otraForma;
    // Numbers may be stored with or without separators, so both forms are tried. A text of 13
    // characters is taken as separated, AA-BBBBBBBB-C, and stripped to AABBBBBBBBC; other lengths
    // are cut the opposite way, as two characters, up to eight, and the last one.
    if (documento.size() == 13) {
        otraForma = documento;
        otraForma.remove(QLatin1Char('-'));
        otraForma.remove(QLatin1Char('/'));
        otraForma.remove(QLatin1Char('.'));
    } else {
        otraForma = documento.left(2) + QLatin1Char('-') + documento.mid(2, 8) + QLatin1Char('-') +
                    documento.right(1);
    }
    for (const QString& forma : {documento, otraForma}) {
        ado::Recordset rs;
        if (gDB().ExisteEnTabla(vista, forma, QStringLiteral("NUMERO_DOCUMENTO"), &rs, 8)) {
            // Besides answering true, the match puts the existing account in gCodigo, so
            // AgregarProveedor and AgregarCliente can return Existente with the account already
            // selected.
            gCodigo = CodigoLeido(TextoCampo(rs.value(QStringLiteral("codigo"))));
            return true;
        }
    }
    return false;
}

// Writes the MA_CUENTAS row and the MA_CUENTASADIC row of a new account. valoresAdic must follow
// the order of the placeholders in sqlAdic, and the caller must have checked that the code is free
// in MA_CUENTAS.
ResultadoAlta CliEventual::insertarCuenta(const QString& codigo, const QString& nombre,
                                          const QString& tipoVista, const QString& sqlAdic,
                                          const std::vector<ado::Value>& valoresAdic)
{
    DB_Dll& db = gDB();
    ado::Connection& cnn = db.gCnn;
    // Both rows or neither: an account without its details would be half an account.
    cnn.errors().clear();
    if (!cnn.beginTrans()) {
        dialogs().message(primerError(), MsgStyle::OKOnly, kTituloPrograma);
        return ResultadoAlta::Error;
    }
    ado::Command cuenta(
        cnn, QStringLiteral("INSERT INTO MA_CUENTAS(CODIGO,DV,DESCRIPCION,TITULO,AJUSTE,INDICE,BLOQUEO,"
                            "LIBRO_IVA_COMPRAS,LIBRO_IVA_VENTAS,BIENES,DADA_DE_BAJA,TIPOVISTA,"
                            "CAJAYBANCO) VALUES (?,0,?,0,0,0,0,0,1,0,0,?,0)"));
    cuenta.addParameter(ado::Value(codigo))
        .addParameter(ado::Value(nombre))
        .addParameter(ado::Value(tipoVista));
    cuenta.execute();
    // Failure is read from the connection's error list. It was emptied before the transaction
    // began, so an older error cannot be taken for one of this insert.
    bool ok = cnn.errors().empty();
    // Details already stored under this code are kept as they are, and only the account row is
    // added.
    if (ok && !db.ExisteEnTabla(QStringLiteral("MA_CUENTASADIC"), codigo, QStringLiteral("Codigo"))) {
        ado::Command adic(cnn, sqlAdic);
        for (const ado::Value& v : valoresAdic)
            adic.addParameter(v);
        adic.execute();
        ok = cnn.errors().empty();
    }
    if (!ok) {
        const QString error = primerError();
        cnn.rollbackTrans();
        dialogs().message(error, MsgStyle::OKOnly, kTituloPrograma);
        return ResultadoAlta::Error;
    }
    if (!cnn.commitTrans()) {
        const QString error = primerError();
        // A commit that fails is rolled back as well, so the connection is not left inside an open
        // transaction.
        cnn.rollbackTrans();
        dialogs().message(error, MsgStyle::OKOnly, kTituloPrograma);
        return ResultadoAlta::Error;
    }
    // Set only after the commit, so a code whose insert failed never reaches the caller as the new
    // account.
    gCodigo = codigo;
    return ResultadoAlta::Creada;
}

// Creates the supplier from the boxes, or with fixed values when ProveedoresVarios asks for the
// generic one. The order of the tests decides the outcome: an account on file writes nothing, a
// known document number returns the existing account, and a missing or taken code writes nothing.
// Only after these does insertarCuenta run.
ResultadoAlta CliEventual::AgregarProveedor(bool ProveedoresVarios)
{
    QString nombre =
        ProveedoresVarios ? QStringLiteral("Proveedores Varios") : textoCampo(QStringLiteral("RAZON_SOCIAL"));
    if (!mCuentaNueva)
        return ResultadoAlta::NadaEscrito;
    // The code in the box is preferred; the next free one under the suppliers' title is worked out
    // when it is blank.
    QString codigo = textoCampo(QStringLiteral("CUENTA")).trimmed();
    if (codigo.isEmpty())
        codigo = UltimoClienteProveedor(gTituloProveedores, true);
    const QString motivo = codigoDefecto(QStringLiteral("MotivoComprasDefault"));
    const QString condicion = codigoDefecto(QStringLiteral("CondicionCompraDefault"));
    if (buscarPorDocumento(QStringLiteral("VT_PROVEEDORES"),
                           textoCampo(QStringLiteral("NUMERO_DOCUMENTO")).trimmed()))
        return ResultadoAlta::Existente;
    if (codigo.isEmpty())
        return ResultadoAlta::NadaEscrito;
    // RAZON_SOCIAL may be blank, for example after the CUIT lookup, which loads the name into
    // CONTACTO.
    if (nombre.trimmed().isEmpty())
        nombre = textoCampo(QStringLiteral("CONTACTO"));
    if (gDB().ExisteEnTabla(QStringLiteral("MA_CUENTAS"), codigo, QStringLiteral("Codigo")))
        return ResultadoAlta::NadaEscrito;

    const auto t = [this](const char* campo) { return textoCampo(QLatin1String(campo)); };
    const bool v = ProveedoresVarios;
    // Fourteen values for the fourteen placeholders of the statement below, in the same order.
    // Country and FCC_Sin_OC are written in the statement itself, so they have no entry here. The
    // street is cut to 50 characters although its box takes 150.
    const std::vector<ado::Value> valores{
        ado::Value(codigo),
        ado::Value(v ? QStringLiteral(".") : oDefecto(t("CONTACTO"), QStringLiteral("."), false)),
        ado::Value(condicion),
        ado::Value(QString()),
        ado::Value(QString()),
        ado::Value(motivo),
        ado::Value(v ? QStringLiteral(".") : oDefecto(t("CALLE"), QStringLiteral("."), false).left(50)),
        ado::Value(v ? QStringLiteral("1") : oDefecto(t("CPOSTAL"), QStringLiteral("1"), false)),
        ado::Value(v ? QStringLiteral(".") : oDefecto(t("LOCALIDAD"), QStringLiteral("."), false)),
        ado::Value(v || t("PROVINCIA").trimmed().isEmpty() ? QStringLiteral("   1")
                                                           : FmtCodigo(t("PROVINCIA"), 4)),
        ado::Value(v ? QStringLiteral("   1") : oDefecto(t("DOCUMENTOTIPO"), QStringLiteral("   1"), true)),
        ado::Value(v ? QStringLiteral("11111")
                     : oDefecto(t("NUMERO_DOCUMENTO"), QStringLiteral("111"), false)),
        ado::Value(v ? QStringLiteral("   1") : oDefecto(t("IVA"), QStringLiteral("   1"), true)),
        ado::Value(v ? QString() : t("FAX").trimmed()),
    };
    // "PR" is the view type CampoValida demands when the account is opened again as a supplier.
    return insertarCuenta(
        codigo, nombre, QStringLiteral("PR"),
        QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO,CONTACTO,IDCOND_CPRA_VTA,IdLISTA,CLASE,"
                       "IdMotivoCpra ,CALLE,CPOSTAL,LOCALIDAD,PROVINCIA,PAIS,DOCUMENTO_TIPO,"
                       "NUMERO_DOCUMENTO,IVA,FCC_Sin_OC, fax) VALUES "
                       "(?,?,?,?,?,?,?,?,?,?,'   1',?,?,?,1,?)"),
        valores);
}

// Creates a customer from the boxes, or the generic final consumer. Unlike AgregarProveedor, it
// ignores the CUENTA box and mCuentaNueva: the code is always the next free one under the
// customers' title, and the name comes from CONTACTO.
ResultadoAlta CliEventual::AgregarCliente(bool ConsFinal)
{
    const QString codigo = UltimoClienteProveedor(gTituloClientes, false);
    const QString nombre =
        ConsFinal ? QStringLiteral("Consumidor Final") : textoCampo(QStringLiteral("CONTACTO"));
    const QString lista = Cfg(QStringLiteral("VELTO_LISTAPR"));
    const QString clase = Cfg(QStringLiteral("ClaseDePrecioDefault"));
    const QString motivo = FmtCodigo(Cfg(QStringLiteral("MotivoVentasDefault")), 4);
    const QString condicion = FmtCodigo(Cfg(QStringLiteral("CondicionVentaDefault")), 4);
    if (buscarPorDocumento(QStringLiteral("VT_CLIENTES"),
                           textoCampo(QStringLiteral("NUMERO_DOCUMENTO")).trimmed()))
        return ResultadoAlta::Existente;
    if (codigo.isEmpty())
        return ResultadoAlta::NadaEscrito;
    // The code was proposed and not reserved, so MA_CUENTAS is checked again, whatever kind of
    // account may hold it.
    if (gDB().ExisteEnTabla(QStringLiteral("MA_CUENTAS"), codigo, QStringLiteral("Codigo")))
        return ResultadoAlta::NadaEscrito;

    const auto t = [this](const char* campo) { return textoCampo(QLatin1String(campo)); };
    const bool f = ConsFinal;
    const QString provincia =
        t("PROVINCIA").trimmed().isEmpty() ? QStringLiteral("   1") : FmtCodigo(t("PROVINCIA"), 4);
    // Fifteen values in the order of the placeholders below. The province comes from its box even
    // for the final consumer, while the rest of the address takes fixed values in that case.
    const std::vector<ado::Value> valores{
        ado::Value(codigo),
        ado::Value(f ? QString() : t("CONTACTO")),
        ado::Value(condicion),
        ado::Value(lista),
        ado::Value(clase),
        ado::Value(motivo),
        ado::Value(f ? QStringLiteral(".") : oDefecto(t("CALLE"), QStringLiteral("."), true).left(50)),
        ado::Value(f ? QStringLiteral("1") : oDefecto(t("CPOSTAL"), QStringLiteral("1"), true)),
        ado::Value(f ? QStringLiteral(".") : oDefecto(t("LOCALIDAD"), QStringLiteral("."), true)),
        ado::Value(provincia),
        ado::Value(f ? QStringLiteral("3") : oDefecto(t("DOCUMENTOTIPO"), QStringLiteral("   1"), true)),
        ado::Value(f ? QStringLiteral("99999999995") : t("NUMERO_DOCUMENTO")),
        ado::Value(f ? QStringLiteral("3") : oDefecto(t("IVA"), QStringLiteral("   1"), true)),
        ado::Value(f ? QString() : t("MAIL")),
        ado::Value(f ? QString() : t("FAX").trimmed()),
    };
    return insertarCuenta(
        codigo, nombre, QStringLiteral("CL"),
        QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO,CONTACTO,IDCOND_CPRA_VTA,IdLISTA,CLASE,"
                       "IDMOTIVOVTA,CALLE,CPOSTAL,LOCALIDAD,PROVINCIA,PAIS,DOCUMENTO_TIPO,"
                       "NUMERO_DOCUMENTO,IVA, MAIL,FAX) VALUES "
                       "(?,?,?,?,?,?,?,?,?,?,'   1',?,?,?,?,?)"),
        valores);
}

// Proposes the next account code under a title: the highest number in use plus one, padded with
// zeros to the full length. With levels ending at 1, 2, 4, 6 and 9, the title "2110" leaves five
// digits; if the highest code is 211000050, the answer is 211000051. An empty result means no code
// could be proposed, and the operator has been told. Nothing is reserved, so the insert must check
// the code again.
QString CliEventual::UltimoClienteProveedor(const QString& Titulo, bool EsProveedor)
{
    try {
        CargarDigitosNiveles();
        CargarPosicionesNiveles();
        const QString vista = EsProveedor ? QStringLiteral("VT_PROVEEDORES") : QStringLiteral("VT_CLIENTES");
        const QString titulo = Titulo.trimmed();
        const int largoTitulo = static_cast<int>(titulo.size());
        int largo = 0;
        // Finds the total length of the deepest level in use: the first level with no digits ends
        // the search, and the length of the level above it counts. A chart without its first two
        // levels gives 0 and is refused below.
        if (DigitosNivel[1] == 0 || DigitosNivel[2] == 0)
            largo = 0;
        else if (DigitosNivel[3] == 0)
            largo = PosicionNivel[2];
        else if (DigitosNivel[4] == 0)
            largo = PosicionNivel[3];
        else if (DigitosNivel[5] == 0)
            largo = PosicionNivel[4];
        else if (DigitosNivel[6] == 0)
            largo = PosicionNivel[5];
        else
            largo = PosicionNivel[6];
        const int ancho = largo - largoTitulo;
        if (ancho <= 0) {
            dialogs().message(
                QStringLiteral("No se puede proponer un codigo de cuenta: el titulo \"%1\" no deja "
                               "digitos para el numero de cuenta segun los niveles del plan de cuentas.")
                    .arg(titulo),
                MsgStyle::OKOnly | MsgStyle::Critical, kAvisoOperador);
            return QString();
        }
        // The highest number among the codes of the deepest level in use: compared as numbers, so
        // a code that outgrew its width never hides the real maximum.
        ado::Recordset rs;
        // Emptied so that, if the query fails, the first error in the list belongs to it.
        gDB().gCnn.errors().clear();
        // The codes are compared without their leading blanks: an account stored right-aligned
        // ("      211000050") holds its number as much as one stored trimmed.
        if (!rs.open(QStringLiteral("SELECT CODIGO FROM ") + vista +
                         QStringLiteral(" with(nolock) WHERE LEFT(LTRIM(CODIGO), ") +
                         QString::number(largoTitulo) + QStringLiteral(") = ?"),
                     gDB().gCnn, {ado::Value(titulo)}))
            throw NumberedError(gDB().gCnn.errors().count() ? gDB().gCnn.errors().first().nativeError : 0,
                                primerError());
        qint64 maximo = 0;
        for (; !rs.eof(); rs.moveNext()) {
            const QString codigo = TextoCampo(rs.value(0)).trimmed();
            // The query matches only the start of the code; titles between this one and the
            // deepest level have another length and are skipped here.
            if (codigo.size() != largo || !codigo.startsWith(titulo, Qt::CaseInsensitive))
                continue;
            bool esNumero = false;
            const qint64 numero = codigo.mid(largoTitulo).toLongLong(&esNumero);
            // Codes whose ending is not a number do not take part. With no usable code the maximum
            // stays 0 and the first proposal is number 1.
            if (esNumero && numero > maximo)
                maximo = numero;
        }
        // rightJustified pads but does not cut, so when five digits are exhausted 99999 becomes
        // "100000". The longer text is how the next test sees that the title is full.
        const QString siguiente = QString::number(maximo + 1).rightJustified(ancho, QLatin1Char('0'));
        if (siguiente.size() > ancho) {
            dialogs().message(
                QStringLiteral("No quedan codigos libres bajo el titulo \"%1\": el ultimo numero ya ocupa "
                               "los %2 digitos de la cuenta.")
                    .arg(titulo)
                    .arg(ancho),
                MsgStyle::OKOnly | MsgStyle::Critical, kAvisoOperador);
            return QString();
        }
        return titulo + siguiente;
    } catch (const NumberedError& e) {
        AvisoError(e, 18, QStringLiteral("UltimoClienteProveedor"));
        return QString();
    }
}

// ---- CUIT -----------------------------------------------------------------------------------

QString CliEventual::SoloDigitos(const QString& s)
{
    QString r;
    // Compared with '0' to '9' because QChar::isDigit would also accept the digits of other
    // scripts.
    for (const QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

// Looks for a supplier by document number and then, if that fails and a name was given, by part of
// the name. The output arguments are filled only when a row is found. It also sets gCodigo to that
// supplier, so a caller that needs the previous value must keep it.
QString CliEventual::BuscarCodigoProveedor(const QString& razonSocial, const QString& nroDocumento,
                                           QString& Nombre, QString& TipoDoc, QString& NumeroDoc,
                                           QString& Direccion, QString& Localidad, QString& CP, QString& prov,
                                           QString& CondicionIva, QString& mensaje)
{
    ado::Connection& cnn = gDB().gCnn;
    ado::Recordset rs;
    const QString digitos = SoloDigitos(nroDocumento);
    bool hallado = false;
    // With no digits to compare, the condition would match a supplier stored without a number, so
    // the query is not run.
    if (!digitos.isEmpty()) {
        // The same separators are removed from the stored number, so it matches however it was
        // typed into either side.
        hallado =
            rs.open(QStringLiteral("SELECT TOP 1 * FROM Vt_Proveedores WHERE REPLACE(REPLACE(REPLACE(REPLACE("
                                   "REPLACE(REPLACE(NUMERO_DOCUMENTO,'-',''),'.',''),',',''),' ',''),'/',''),"
                                   "'_','') = ?"),
                    cnn, {ado::Value(digitos)}) &&
            !rs.eof();
    }
    if (!hallado && !razonSocial.trimmed().isEmpty()) {
        rs.close();
        hallado = rs.open(QStringLiteral("SELECT TOP 1 * FROM Vt_Proveedores WHERE RAZON_SOCIAL LIKE ") +
                              PatronLike(QLatin1Char('%') + TextoLiteralLike(razonSocial.trimmed()) +
                                         QLatin1Char('%')),
                          cnn) &&
                  !rs.eof();
    }
    if (!hallado) {
        // A failed query and one without rows both end as not found. The errors are emptied so
        // that a later test of the list does not stumble on them.
        cnn.errors().clear();
        return QString();
    }
    const auto campo = [&rs](const char* nombre) { return TextoCampo(rs.value(QLatin1String(nombre))); };
    Nombre = campo("razon_social").trimmed();
    TipoDoc = campo("DOCUMENTO_TIPO").trimmed();
    NumeroDoc = campo("NUMERO_DOCUMENTO").trimmed();
    Direccion = campo("Calle").trimmed() + QLatin1Char(' ') + campo("Numero");
    Localidad = campo("Localidad").trimmed();
    CP = campo("CPostal").trimmed();
    prov = campo("Provincia");
    CondicionIva = campo("Iva");
    mensaje.clear();
    gCodigo = CodigoLeido(campo("codigo"));
    // Returned as read, possibly with the blanks of a right-aligned code, so it has to be trimmed
    // before it is compared.
    return campo("CODIGO");
}

// Turns the province given by the taxpayer registry, a name or a number of its own, into the code
// used in TA_ESTADOS. The result is empty when the province is unknown or its code is not in the
// table.
QString CliEventual::CodProvincia(const QString& prov)
{
    ado::Connection& cnn = gDB().gCnn;
    // Longer than three characters means a name, looked up first by description; a name not found
    // there still goes through the list below.
    if (prov.size() > 3) {
        ado::Recordset rs;
        if (rs.open(QStringLiteral("select * from TA_ESTADOS where [DESCRIPCION] = ?"), cnn,
                    {ado::Value(prov)}) &&
            !rs.eof())
            return TextoCampo(rs.value(QStringLiteral("codigo"))).trimmed();
    }
    struct Provincia {
        const char* codigo;
        std::initializer_list<const char*> nombres;
    };
    // The left value is the local code and the list holds what may arrive for it, the registry's
    // number first. The two numberings differ: "3" arriving means Córdoba and gives "4", while
    // "16" means Chaco and gives "6".
    static const Provincia provincias[] = {
        {"0",
         {"0", "Ciudad Autónoma de Buenos Aires", "Ciudad Autonoma de Buenos Aires",
          "CIUDAD AUTONOMA BUENOS AIRES"}},
        {"1", {"1", "Buenos Aires"}},
        {"2", {"5", "Entre Ríos", "Entre Rios"}},
        {"3", {"2", "Catamarca"}},
        {"4", {"3", "Córdoba", "Cordoba"}},
        {"5", {"4", "Corrientes"}},
        {"6", {"16", "Chaco"}},
        {"7", {"17", "Chubut"}},
        {"8", {"18", "Formosa"}},
        {"9", {"6", "Jujuy"}},
        {"10", {"21", "La Pampa"}},
        {"11", {"8", "La Rioja"}},
        {"12", {"7", "Mendoza"}},
        {"13", {"19", "Misiones"}},
        {"14", {"20", "Neuquén", "Neuquen"}},
        {"15", {"9", "Salta"}},
        {"16", {"22", "Río Negro", "Rio Negro"}},
        {"17", {"10", "San Juan"}},
        {"18", {"11", "San Luis"}},
        {"19", {"13", "Santiago del Estero"}},
        {"20", {"23", "Santa Cruz"}},
        {"21", {"12", "Santa Fe"}},
        {"22", {"14", "Tucumán", "Tucuman"}},
        {"23", {"24", "Tierra del Fuego"}},
    };
    QString codigo;
    for (const Provincia& p : provincias)
        for (const char* nombre : p.nombres)
            if (codigo.isEmpty() && QString::fromUtf8(nombre).compare(prov, Qt::CaseInsensitive) == 0)
                codigo = QLatin1String(p.codigo);
    if (codigo.isEmpty())
        return QString();
    // The table may hold one-digit codes with a leading zero: "6" is tried first and then "06",
    // and the form that exists is returned. A two-digit code gets a single try.
    for (int intento = 0; intento < 2; ++intento) {
        ado::Recordset rs;
        if (rs.open(QStringLiteral("SELECT * FROM TA_ESTADOS WHERE ") +
                        CondicionCodigo(QStringLiteral("CODIGO")),
                    cnn, ValoresCodigo(codigo, 4)) &&
            !rs.eof())
            return codigo;
        if (codigo.size() != 1)
            break;
        codigo.prepend(QLatin1Char('0'));
    }
    return QString();
}

// Fills the form from a document number. For suppliers the accounts on file are searched first,
// and the taxpayer registry is asked only if nothing is found; customers go straight to the
// registry. An invalid number, or a query that gives no answer, leaves the boxes as typed.
void CliEventual::CmdValidaCuit_Click()
{
    try {
        // Forgets the account of an earlier search, so a supplier found now is the one gCodigo
        // names.
        gCodigo.clear();
        mostrarProceso(QStringLiteral("Procesando..."));
        const QString numero = textoCampo(QStringLiteral("Numero_Documento"));
        QString sinPuntos = numero;
        sinPuntos.remove(QLatin1Char('.'));
        // Eight characters once the dots are gone, as in 12.345.678, select document type "3";
        // another length is checked as type "1".
        const QString tipo = sinPuntos.size() == 8 ? QStringLiteral("3") : QStringLiteral("1");
        if (!ValidarCuit(numero, tipo)) {
            mostrarProceso(QStringLiteral("El Cuit Informado no es válido!"));
            return;
        }
        QString limpio =
            QuitarCaracteres(numero, QStringLiteral("-"), QStringLiteral("/"), QStringLiteral("."));
        limpio.remove(QLatin1Char(' '));

        QString nombre, tipoDoc, numeroDoc, direccion, localidad, cp, prov, condicionIva, mensaje;
        bool encontrado = false;
        if (!esCliente) {
            encontrado = !BuscarCodigoProveedor(QString(), limpio, nombre, tipoDoc, numeroDoc, direccion,
                                                localidad, cp, prov, condicionIva, mensaje)
                              .isEmpty();
        }
        if (!encontrado) {
            bool errorAutenticacion = false;
            const bool consultado = consultaPadronContribuyentesAFIP(
                limpio, nombre, direccion, localidad, cp, prov, condicionIva, errorAutenticacion, mensaje);
            // A refusal to authenticate is told apart from a query without data: its message is
            // shown in a dialog as well as in the status text.
            if (errorAutenticacion) {
                procesoFondoBlanco = true;
                detalle[0] = QStringLiteral("...");
                mostrarProceso(mensaje);
                dialogs().message(mensaje, MsgStyle::OKOnly | MsgStyle::Information,
                                  QStringLiteral("Atencion"));
                return;
            }
            // A query that stopped with its own message leaves what the operator typed.
            if (!consultado) {
                mostrarProceso(QStringLiteral("..."));
                return;
            }
        }
        asignarCampo(QStringLiteral("CONTACTO"), nombre);
        asignarCampo(QStringLiteral("CALLE"), direccion);
        asignarCampo(QStringLiteral("LOCALIDAD"), localidad);
        asignarCampo(QStringLiteral("NUMERO_DOCUMENTO"), limpio);
        // Without a VAT condition in the answer, "3" is assumed.
        asignarCampo(QStringLiteral("IVA"), condicionIva.isEmpty() ? QStringLiteral("3") : condicionIva);
        asignarCampo(QStringLiteral("DOCUMENTOTIPO"), CodigoTipoDocCuit().trimmed());
        // A supplier on file already has a province code; the registry gives a name or its own number.
        asignarCampo(QStringLiteral("PROVINCIA"), encontrado ? prov.trimmed() : CodProvincia(prov));
        asignarCampo(QStringLiteral("CPOSTAL"), cp.trimmed());
        // The order matters: checking IVA may replace the document type, as VAT "3" loads type
        // "3", so DOCUMENTOTIPO is checked afterwards and its description matches the final code.
        CampoValida(IndiceCampo(QStringLiteral("Provincia")));
        CampoValida(IndiceCampo(QStringLiteral("IVA")));
        CampoValida(IndiceCampo(QStringLiteral("DOCUMENTOTIPO")));
        if (!cp.trimmed().isEmpty() && localidad.isEmpty())
            CampoValida(IndiceCampo(QStringLiteral("CPOSTAL")));
        mostrarProceso(QStringLiteral("..."));
    } catch (const NumberedError& e) {
        AvisoError(e, 18, QStringLiteral("CMDVALIDACUIT"));
    }
}

// ---- Commands -------------------------------------------------------------------------------

bool CliEventual::DatosValidos()
{
    // Changes how CampoValida behaves for the whole sweep: an empty account is allowed, stored
    // data is not reloaded and a typed document type is respected.
    mValidandoTodo = true;
    mHayError = false;
    // Goes by index, so the account, the last box, is checked after the rest. It stops at the
    // first refusal, so the operator gets one message at a time.
    for (int i = 0; i < kCamposCliEventual; ++i) {
        confirmarCampo(i);
        if (mHayError)
            break;
    }
    // Reached even when a check raises a NumberedError, because confirmarCampo catches it; leaving
    // the flag on would relax the checks made while typing.
    mValidandoTodo = false;
    return !mHayError;
}

// Does a different job in each mode. From EsDesdeMaestro it just records the acceptance; for a
// customer it creates the account; for a supplier it writes nothing and puts the next free code in
// CUENTA, leaving the insert to CmdSoloAceptar_Click.
void CliEventual::CmdAceptar_Click()
{
    Aceptar = true;
    if (EsDesdeMaestro)
        return;
    if (esCliente) {
        AgregarCliente(false);
        return;
    }
    asignarCampo(QStringLiteral("CUENTA"), UltimoClienteProveedor(gTituloProveedores, true));
}

bool CliEventual::CmdSoloAceptar_Click()
{
    // Must come before DatosValidos: with a short account code, the check of the document number
    // reads gCodigo to decide whether to start the CUIT lookup again.
    gCodigo = textoCampo(QStringLiteral("CUENTA"));
    if (!DatosValidos())
        return false;
    // An account the database refused is not handed to the caller: the dialog stays open.
    const ResultadoAlta r = AgregarProveedor(false);
    // Existente is accepted as well: the document number belongs to an account on file, and
    // gCodigo already points to it.
    if (r == ResultadoAlta::Error)
        return false;
    // An account on file goes back under its code as stored.
    if (r == ResultadoAlta::NadaEscrito && !mCuentaNueva && !mCuentaGuardada.isEmpty() &&
        iguales(mCuentaGuardada.trimmed(), gCodigo.trimmed()))
        gCodigo = mCuentaGuardada;
    Aceptar = true;
    return true;
}

// Uses the generic account for occasional operations, kept under a setting for each mode. If the
// setting is empty, the account is created and its code saved there.
void CliEventual::CmdEventual_Click()
{
    const QString clave =
        esCliente ? QStringLiteral("CUENTACONSUMIDORFINAL") : QStringLiteral("CUENTAPROVEEDORESVARIOS");
    const QString guardada = Cfg(clave).trimmed();
    if (guardada.isEmpty()) {
        // Only an account created here as the generic one becomes the generic account.
        const ResultadoAlta r = esCliente ? AgregarCliente(true) : AgregarProveedor(true);
        if (r == ResultadoAlta::Creada && !gCodigo.isEmpty()) {
            GrabaDfg(clave, ado::Value(gCodigo), QString(), false, QStringLiteral("DATOS"), true, false);
            // Emptied after saving, so CUENTA ends blank on this first use; a later use takes the
            // code from the setting.
            gCodigo.clear();
        }
    } else if (!esCliente) {
        gCodigo = guardada;
    }
    asignarCampo(QStringLiteral("CUENTA"), gCodigo);
}

void CliEventual::CmdModificar_Click()
{
    // Each box is written where its value lives: the name is the account's description in
    // MA_CUENTAS, the others their column of MA_CUENTASADIC (columnaAdicional). The statement
    // builder leaves out a box whose column the table lacks (the account code, the row's key).
    QList<ControlEnlazado> adicionales;
    QList<ControlEnlazado> cuenta;
    // Sorts the boxes into two lists, one per table, since each UPDATE can change a single table.
    for (const CampoCliEventual& c : kCampos) {
        const bool nombre = iguales(QLatin1String(c.dataField), QStringLiteral("RAZON_SOCIAL"));
        const QString columna = nombre ? QStringLiteral("DESCRIPCION") : columnaAdicional(c.dataField);
        const QString tabla = nombre ? QStringLiteral("MA_CUENTAS") : QStringLiteral("MA_CUENTASADIC");
        (tabla == QLatin1String("MA_CUENTAS") ? cuenta : adicionales).append({columna, texto(c.indice)});
    }
    DB_Dll& db = gDB();
    const QString codigo = textoCampo(QStringLiteral("CUENTA")).trimmed();
    try {
        const ResultadoUpdate r =
            ArmarUpdateCambios(db.gCnn, QStringLiteral("MA_CUENTASADIC"), QStringLiteral("CODIGO"), codigo,
                               adicionales, QStringLiteral("CODIGO"), true, kAnchoCuenta);
        // No details row means there is nothing to edit, so it stops before looking at MA_CUENTAS.
        if (r.estado == EstadoUpdate::SinRegistro) {
            mostrarProceso(r.aviso, false);
            return;
        }
        const ResultadoUpdate n =
            ArmarUpdateCambios(db.gCnn, QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO"), codigo,
                               cuenta, QStringLiteral("CODIGO"), true, kAnchoCuenta);
        QStringList sentencias;
        for (const ResultadoUpdate* u : {&r, &n})
            if (u->estado == EstadoUpdate::Sentencia)
                sentencias << u->sentencia;
        // With no changed value in either table, no transaction is opened.
        if (sentencias.isEmpty())
            return;
        // Both tables or neither: half an edit would leave the account unlike what the operator saw.
        db.gCnn.errors().clear();
        if (!db.gCnn.beginTrans())
            throw NumberedError(0, primerError());
        for (const QString& sentencia : std::as_const(sentencias)) {
            db.EjecutaConsultaSQL(sentencia);
            // A statement that fails may show only in the error list, so it is examined after each
            // one, before the next runs.
            if (!db.gCnn.errors().empty()) {
                const QString error = primerError();
                db.gCnn.rollbackTrans();
                // A local variable that hides the member of the same name, so the status text does
                // not change. The error is recorded after the rollback, outside the transaction
                // that was undone.
                QString proceso = AppInfo::exeName();
                RegistrarErrorAux(sentencia, proceso, 0, error);
                dialogs().message(error, MsgStyle::OKOnly, kTituloPrograma);
                return;
            }
        }
        if (!db.gCnn.commitTrans()) {
            const QString error = primerError();
            db.gCnn.rollbackTrans();
            dialogs().message(error, MsgStyle::OKOnly, kTituloPrograma);
        }
    } catch (const NumberedError& e) {
        // The exception may come from before the transaction began, when the statements are being
        // built, or from inside it; the level tells whether there is anything to undo.
        if (db.gCnn.transactionLevel() > 0)
            db.gCnn.rollbackTrans();
        dialogs().message(explainedError(e.info()), MsgStyle::OKOnly, kTituloPrograma);
    }
}

QString CliEventual::DireccionConstancia() const
{
    // Only the digits reach the address: the number is typed text.
    return QStringLiteral(
               "https://seti.afip.gob.ar/padron-puc-constancia-internet/ConsultaConstanciaAction.do?") +
           SoloDigitos(textoCampo(QStringLiteral("NUMERO_DOCUMENTO")).trimmed());
}

void CliEventual::CmdConstancia_Click()
{
    desktopOpener().open(DireccionConstancia());
}

} // namespace corvina
