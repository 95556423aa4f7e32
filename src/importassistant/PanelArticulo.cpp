/*
 * Backs the panel that shows the article of one grid row in text boxes and writes the edited boxes
 * to the database. Loading goes through Refrescar, which fills the boxes, then the sale price,
 * then the last cost, with mCargandoPanel set so that txtArt_Change stays quiet. Saves turn the
 * panel's key into the stored code with guardado, build their statements as text and run them
 * through ejecutarLote. PrepararPanelArticulo has to run before a row is loaded, because the price
 * class it settles becomes part of column names in later queries.
 */
#include "importassistant/PanelArticulo.h"

#include "importassistant/ComparadorArticulos.h"
#include "importassistant/PrecioVenta.h"
#include "importassistant/ValorPrecio.h"

#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"
#include "common/FechaServidor.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "masterdata/CodigoArticulo.h"
#include "masterdata/ModGlobal.h"
#include "masterdata/Stock.h"
#include "platform/ado/DecimalText.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/Dialogs.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

namespace corvina::importassistant {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The text as a quoted SQL literal, for the statements that are put together by joining strings.
QString texto(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

// The amount a box holds. A text with no number in it ("abc", "1,5,5") stops what it was typed
// for, naming the text: it is never written as 0.
Money monto(const QString& t)
{
    // Blank text skips the check, so an empty box is not an error here; callers that must tell
    // blank from a number test for it themselves.
    if (!t.trimmed().isEmpty() && !ado::decimal::parseFlexible(t))
        throw NumberedError(ErrorNumber::TypeMismatch,
                            QStringLiteral("'%1' no es un numero").arg(t.trimmed()));
    return TextoAMoneda(t);
}

// The box as a double for the margin arithmetic. It throws as monto does, so a caller needs a
// handler for NumberedError.
double valor(const QString& t)
{
    return monto(t).toDouble();
}

// The box as a numeric SQL literal. The check in monto runs while the statement is still being
// written, so a bad box throws before that statement reaches the database.
QString numero(const QString& t)
{
    return SQLValue(monto(t), QStringLiteral("@"));
}

// An article found by the key a row carries: the code as its row holds it, and whether the other
// layout of the same code is another article (the article's rows in other tables are then told
// apart by the exact code).
struct ArticuloGuardado {
    QString codigo;
    bool otroEnLaOtraDisposicion = false;
};

// Nothing (and the reason in `error`) when no article answers.
std::optional<ArticuloGuardado> guardado(const QString& clave, QString& error)
{
    error.clear();
    // A blank key is refused here, without a query.
    if (clave.trimmed().isEmpty()) {
        error = ArticuloNoEncontrado(clave);
        return std::nullopt;
    }
    DB_Dll& db = gDB();
    // Errors left by an earlier statement would otherwise be reported as the reason this lookup
    // failed.
    db.gCnn.errors().clear();
    ado::Recordset rs;
    // The condition takes its values from ValoresClaveArticulo, so the two calls go together
    // wherever this lookup is repeated.
    if (!rs.open(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") +
                     CondicionCodigoArticulo(),
                 db.gCnn, ValoresClaveArticulo(clave))) {
        error = explainedFirstError(db.gCnn.errors(), QString(), ArticuloNoEncontrado(clave));
        db.gCnn.errors().clear();
        return std::nullopt;
    }
    if (rs.eof()) {
        error = ArticuloNoEncontrado(clave);
        return std::nullopt;
    }
    ArticuloGuardado a;
    // The code is taken before moveNext below leaves this row.
    a.codigo = CodigoLeido(TextoCampo(rs.value(0)));
    // The lookup accepts both layouts of the code, so a second row means that each layout belongs
    // to a different article. One row found leaves the flag false; two rows set it to true.
    rs.moveNext();
    a.otroEnLaOtraDisposicion = !rs.eof();
    return a;
}

// The condition on another table's article column for the article: both layouts of its code,
// or only its own when the other layout is another article.
QString condicionArticulo(const QString& columna, const ArticuloGuardado& a)
{
    // With no rival article, rows in other tables may carry the code in either layout and still
    // belong to this one, so both are accepted. With a rival, accepting both would read, rewrite
    // or delete the other article's rows.
    if (!a.otroEnLaOtraDisposicion)
        return CondicionCodigoTexto(columna, a.codigo, kAnchoArticulo);
    return columna + QStringLiteral(" = ") + SQLValue(ado::Value(a.codigo), QStringLiteral("'"));
}

// The error for an update that the database accepted but that matched no row. It is handed to
// ejecutarLote as `sinFilas`, since such an update raises no error of its own.
QString sinCambios(const QString& id)
{
    return QStringLiteral("No se modifico el articulo ") + id.trimmed() +
           QStringLiteral(": la base de datos no cambio ninguna fila.");
}

// A configuration switch is on just for "SI", whatever its case or outer spaces: " si " is on,
// while "1" or a missing value that reads as empty is off.
bool esSi(const QString& clave)
{
    return Cfg(clave).trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

// An amount laid out with up to four decimals to fill a box. It goes straight to TextoAMoneda
// without the check in monto, because it formats stored or grid values and does not vouch for what
// was typed.
QString importe(const QString& campo)
{
    return TextoNumero(TextoAMoneda(campo).toDouble(), 4);
}

// Reads a flag column that has come back as text, either as a number or as a word. Both 1 and -1
// count as true; blank, "0" and any other text count as false.
bool esVerdadero(const QString& t)
{
    const QString v = t.trimmed().toUpper();
    return v == QLatin1String("SI") || v == QLatin1String("S") || v == QLatin1String("1") ||
           v == QLatin1String("-1") || v == QLatin1String("TRUE") || v == QLatin1String("VERDADERO");
}

// Runs statements as one unit: all of them or none. The last one writes the article's own row:
// when `sinFilas` is given and it changes no row, nothing stands and `sinFilas` is the error.
bool ejecutarLote(const QStringList& sentencias, QString& error, const QString& sinFilas = QString())
{
    DB_Dll& db = gDB();
    // Failure is judged below by the connection's error count, so the count has to start from
    // zero.
    db.gCnn.errors().clear();
    // A lone statement takes effect or fails as a whole by itself, so a transaction is asked for
    // just when there are two or more.
    const bool transaccion = sentencias.size() > 1 && db.gCnn.beginTrans();
    for (qsizetype i = 0; i < sentencias.size(); ++i) {
        // Starting at -1 keeps a count that was not filled in from being taken for "no rows
        // changed".
        long filas = -1;
        db.EjecutaConsultaSQL(sentencias.at(i), &filas);
        const bool fallo = db.gCnn.errors().count() > 0;
        // Only the last statement's count matters. A DELETE earlier in the batch may well find
        // nothing to remove, as when an article gets its first unit equivalence, and that is no
        // failure.
        if (fallo || (!sinFilas.isEmpty() && i == sentencias.size() - 1 && filas == 0)) {
            // The error is turned into text before the rollback and the clearing below, which
            // could take it away.
            error = fallo ? explainedError(db.gCnn.errors().first()) : sinFilas;
            if (transaccion)
                db.gCnn.rollbackTrans();
            db.gCnn.errors().clear();
            return false;
        }
    }
    // A refused commit counts as a failure of the whole batch, and its reason is read before the
    // errors are cleared.
    if (transaccion && !db.gCnn.commitTrans()) {
        error = explainedFirstError(db.gCnn.errors(), QStringLiteral("No se pudo confirmar la transaccion"),
                                    QStringLiteral("No se pudo confirmar la transaccion."));
        db.gCnn.errors().clear();
        return false;
    }
    return true;
}

} // namespace

// Gives a box by its index. The order is fixed: txtArt_Change relies on 9 being the cost, 16 the
// sale price and 17 the margin, and LimpiarPanelArticulo walks indices 0 to 17. A new box needs
// the limit of 18 raised in both places.
QString* PanelArticulo::Campo(int indice)
{
    QString* campos[] = {&txtArtCodigo,      &txtArtTasaIVA,      &txtArtImpInterno,    &txtArtUdsBulto,
                         &txtArtUnidadBulto, &txtArtUnidadVenta,  &txtArtPrecio1,       &txtArtPrecio2,
                         &txtArtPrecio3,     &txtArtCosto,        &txtArtDescripcion,   &txtArtProveedor,
                         &txtArtCodigoProv,  &txtArtPresentacion, &txtArtObservaciones, &txtArtCodigoBarra,
                         &txtArtPrecioVenta, &txtArtUtilidad};
    // An index outside 0 to 17 gives a null pointer, which the caller has to check.
    return indice >= 0 && indice < 18 ? campos[indice] : nullptr;
}

void PanelArticulo::estado(const QString& t)
{
    a.MostrarEstado(t);
}

// The wait cursor belongs to the window; with no callback set, this does nothing.
void PanelArticulo::cursor(bool espera)
{
    if (ocupado)
        ocupado(espera);
}

// Shows a row through the owner's callback when there is one, so that the owner can do its own
// part of the change, and otherwise loads the panel directly. `aunOculta` asks for the row even
// when the grid's filter hides it.
void PanelArticulo::MostrarFilaEnPanel(int fila, bool aunOculta)
{
    if (mostrarFila)
        mostrarFila(fila, aunOculta);
    else
        Refrescar(fila, aunOculta);
}

// The order matters: the sale price and the last cost are looked up with the code that
// CargarPanelArticulo has just put in the panel.
void PanelArticulo::Refrescar(int fila, bool aunOculta)
{
    // Filling the cost or the price box must not set off the recalculation that typing in them
    // does.
    mCargandoPanel = true;
    CargarPanelArticulo(fila, aunOculta);
    CargarPrecioVentaActual();
    CargarUltimoCosto();
    mCargandoPanel = false;
}

// --- Set-up, clearing, loading -------------------------------------------------------------------

void PanelArticulo::PrepararPanelArticulo()
{
    // The default captions are set just without RETAIL; with it the labels keep the text they had,
    // unless a configured name replaces it below.
    if (!esSi(QStringLiteral("RETAIL"))) {
        lblArtPrecio1 = QStringLiteral("Precio 1");
        lblArtPrecio2 = QStringLiteral("Precio 2");
        lblArtPrecio3 = QStringLiteral("Precio 3");
    }
    QString* captions[] = {&lblArtPrecio1, &lblArtPrecio2, &lblArtPrecio3};
    for (int n = 1; n <= 3; ++n) {
        // A configured name wins over the default caption: NOM_PCLASE2, for instance, goes to
        // captions[1], the label of price 2. An empty setting leaves the label alone.
        const QString nombre = Cfg(QStringLiteral("NOM_PCLASE") + QString::number(n)).trimmed();
        if (!nombre.isEmpty())
            *captions[n - 1] = nombre;
    }
    PrepararPrecioVenta();
    LimpiarPanelArticulo();
}

// Empties the panel and disables the buttons that act on one article. Row 0 stands for "no row",
// which the button handlers test before they act, since data rows start at 1.
void PanelArticulo::LimpiarPanelArticulo()
{
    // The earlier value is put back at the end instead of false: when this runs inside Refrescar,
    // the panel is still loading and the flag has to stay set.
    const bool cargando = mCargandoPanel;
    mCargandoPanel = true;
    mFilaPanel = 0;
    mClaveArticulo.clear();
    for (int i = 0; i < 18; ++i)
        Campo(i)->clear();
    chkArtExento = chkArtPesable = false;
    lstArtListas.clear();
    lblArtFila.clear();
    cmdArtAlta = cmdArtModificar = cmdArtAsociar = cmdArtCodBarra = false;
    // The two bulk buttons depend on the grid having data rows, not on which row is shown.
    cmdArtAltaTodo = cmdArtAsociarTodo = a.grdPrecios.FilasDatos() > 0;
    mCargandoPanel = cargando;
}

// Fills the boxes from the stored article when the row has one, or from the received line when it
// does not. The clearing comes first, so a row out of range or hidden leaves an empty panel and
// not the previous article.
void PanelArticulo::CargarPanelArticulo(int fila, bool aunOculta)
{
    LimpiarPanelArticulo();
    const GrillaPrecios& g = a.grdPrecios;
    if (fila < 1 || fila > g.FilasDatos())
        return;
    // Bulk creation passes `aunOculta`, because it has to load rows that the current filter hides.
    if (!aunOculta && !a.EsVisible(fila))
        return;
    mFilaPanel = fila;
    const QString id = g.TextMatrix(fila, GrillaPrecios::IdArticulo).trimmed();
    // `id` is trimmed for tests and display, while `clave` is the grid's own key for the row and
    // is the one used for lookups.
    const QString clave = g.ClaveArticulo(fila);
    lblArtFila = QStringLiteral("Fila ") + QString::number(fila) + QStringLiteral(": ") +
                 g.TextMatrix(fila, GrillaPrecios::Estado).trimmed() + QStringLiteral("  |  Recibido: ") +
                 g.TextMatrix(fila, GrillaPrecios::PrecioRecibido) + QStringLiteral("  |  Nuevo (") +
                 a.mColumnaPrecio + QStringLiteral("): ") + g.TextMatrix(fila, GrillaPrecios::PrecioNuevo);
    // The current price and the difference exist only for a row that already has an article.
    if (!id.isEmpty())
        lblArtFila += QStringLiteral("  |  Actual: ") + g.TextMatrix(fila, GrillaPrecios::PrecioActual) +
                      QStringLiteral("  (") + g.TextMatrix(fila, GrillaPrecios::DiferenciaPct) +
                      QLatin1Char(')');
    // For a row with no article the boxes become the proposal for a new one. AltaArticuloFila
    // takes its data from these boxes, so what the user corrects here is what gets created.
    if (id.isEmpty()) {
        txtArtDescripcion = g.TextMatrix(fila, GrillaPrecios::DescripcionRecibida).trimmed();
        txtArtCodigoProv = g.TextMatrix(fila, GrillaPrecios::CodigoProveedor).trimmed();
        txtArtCodigoBarra = g.TextMatrix(fila, GrillaPrecios::CodigoBarra).trimmed();
        txtArtProveedor = a.mCuentaProveedor.trimmed();
        txtArtUnidadVenta = QStringLiteral("1");
        chkArtExento = g.TextMatrix(fila, GrillaPrecios::Exento) == QLatin1String("SI");
        // When the new price belongs to some other column, the cost box stays blank and
        // AltaArticuloFila writes that price once the article exists.
        if (PrecioNuevoEsCosto(a.mColumnaPrecio, a.mEsFactura))
            txtArtCosto = importe(g.TextMatrix(fila, GrillaPrecios::PrecioNuevo));
        // Of the per-article buttons just creation can be enabled here, since the others need an
        // existing article.
        cmdArtAlta = !a.mBloquearAltas;
        return;
    }
    DB_Dll& db = gDB();
    ado::Recordset rs;
    if (rs.open(QStringLiteral("SELECT TOP 1 * FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") +
                    CondicionCodigoArticulo(),
                db.gCnn, ValoresClaveArticulo(clave)) &&
        !rs.eof()) {
        auto campo = [&rs](const char* nombre) {
            return TextoCampo(rs, QString::fromLatin1(nombre)).trimmed();
        };
        txtArtCodigo = campo("IdArticulo");
        // The box shows the trimmed code, but the code as stored is kept apart: its layout is what
        // tells it from another article with the same digits.
        mClaveArticulo = CodigoLeido(TextoCampo(rs, QStringLiteral("IdArticulo")));
        txtArtDescripcion = campo("Descripcion");
        txtArtCodigoBarra = campo("CodigoBarra");
        txtArtPresentacion = campo("Presentacion");
        txtArtObservaciones = campo("Observaciones");
        txtArtImpInterno = importe(campo("Impuestos"));
        txtArtTasaIVA = importe(campo("TasaIVA"));
        chkArtExento = esVerdadero(campo("Exento"));
        chkArtPesable = esVerdadero(campo("Pesable"));
        txtArtUnidadVenta = campo("idUnidad");
        txtArtUnidadBulto = campo("UD_CPRA");
        txtArtPrecio1 = importe(campo("Precio1"));
        txtArtPrecio2 = importe(campo("Precio2"));
        txtArtPrecio3 = importe(campo("Precio3"));
        txtArtCosto = importe(campo("costo"));
        txtArtProveedor = campo("CuentaProveedor");
        txtArtCodigoProv = campo("CodigoArtProveedor");
        QString operador = QStringLiteral("*"), venta = TextoCampo(rs, QStringLiteral("idUnidad"));
        double coeficiente = 0;
        bool sinUnidad = false;
        // The units per bulk box is filled just when an equivalence between the two units is
        // found; otherwise it stays blank, and a save with it blank leaves the equivalences as
        // they are.
        if (IdArticuloTieneEquivalencias(TextoCampo(rs, QStringLiteral("IdArticulo")),
                                         TextoCampo(rs, QStringLiteral("UD_CPRA")), operador, venta,
                                         coeficiente, sinUnidad))
            txtArtUdsBulto = TextoNumero(coeficiente, 6);
        // These buttons are enabled only after the article was really read, so a row whose article
        // is gone offers no changes.
        cmdArtModificar = cmdArtAsociar = cmdArtCodBarra = true;
    }
    rs.close();
    db.gCnn.errors().clear();
    // The stored code is preferred; the row's own key serves when the article could not be read.
    CargarListasArticulo(mClaveArticulo.isEmpty() ? clave : mClaveArticulo);
}

// The key for lookups and saves from the panel. Callers use it in place of the text in the box,
// which has lost the layout of the code.
QString PanelArticulo::ClavePanel() const
{
    // A code typed over the one loaded is looked up as typed.
    const QString id = txtArtCodigo.trimmed();
    // Both sides are compared trimmed, so an untouched box gives back the stored code with its
    // padding, and an edited one gives the typed text.
    return id == mClaveArticulo.trimmed() ? mClaveArticulo : id;
}

// A shortcut that saves the article shown, or creates it when the row has none. It does nothing
// while the assistant is visible or when no row is loaded.
void PanelArticulo::AccionRapidaArticulo(bool asistenteVisible)
{
    if (asistenteVisible || mFilaPanel == 0)
        return;
    if (!txtArtCodigo.trimmed().isEmpty()) {
        // The question is skipped for this one save and restored right after. The creation branch
        // still asks, since cmdArtAlta_Click requests the confirmation itself.
        mSinConfirmar = true;
        cmdArtModificar_Click();
        mSinConfirmar = false;
    } else if (cmdArtAlta) {
        cmdArtAlta_Click();
    }
}

// --- Article save and creation ---------------------------------------------------------------------

bool PanelArticulo::GrabarArticulo(const QString& idArticulo, bool completo, QString& error)
{
    // The boxes are converted while the statements are being built, before ejecutarLote runs any
    // of them, so an exception caught here leaves the database unchanged.
    try {
        return grabarArticulo(idArticulo, completo, error);
    } catch (const NumberedError& e) {
        // A number out of range in a box: nothing is written.
        error = textoError(e);
        return false;
    }
}

// With `completo` the whole panel is saved; without it, just what the creation of an article did
// not receive, such as units, presentation and tax rate. In a full save a blank text box empties
// its column, while a blank number box leaves the stored number alone.
bool PanelArticulo::grabarArticulo(const QString& idArticulo, bool completo, QString& error)
{
    if (completo) {
        // The sale price follows the whole save: a box of it that holds no number stops the save
        // before the article is written.
        monto(txtArtPrecioVenta);
        monto(txtArtUtilidad);
    }
    const std::optional<ArticuloGuardado> articulo = guardado(idArticulo, error);
    if (!articulo)
        return false;
    const QString clave = texto(articulo->codigo);
    // An article cannot be left without a sale unit, so a blank box counts as unit 1, here and in
    // the equivalence below.
    QString venta = txtArtUnidadVenta.trimmed();
    if (venta.isEmpty())
        venta = QStringLiteral("1");
    const QString ventaLiteral = texto(FmtCodigo(venta, 4));
    QString bulto = txtArtUnidadBulto.trimmed();

    // Each assignment starts with its own comma, so the optional ones can be added in any
    // combination; the first comma is dropped when the UPDATE is put together.
    QString lista = QStringLiteral(",IdUnidad=") + ventaLiteral;
    if (completo || !txtArtPresentacion.trimmed().isEmpty())
        lista += QStringLiteral(",Presentacion=") + texto(txtArtPresentacion.trimmed());
    if (completo || !txtArtObservaciones.trimmed().isEmpty())
        lista += QStringLiteral(",Observaciones=") + texto(txtArtObservaciones.trimmed());
    if (!txtArtImpInterno.trimmed().isEmpty())
        lista += QStringLiteral(",Impuestos=") + numero(txtArtImpInterno);
    if (!txtArtTasaIVA.trimmed().isEmpty())
        lista += QStringLiteral(",TasaIVA=") + numero(txtArtTasaIVA);
    lista += QStringLiteral(",Pesable=") + (chkArtPesable ? QStringLiteral("1") : QStringLiteral("0"));
    if (completo) {
        lista += QStringLiteral(",Usuario=") + texto(gUsuarioSistema.trimmed());
        // The description is cut to 100 characters, the same limit that grabarPrecioVenta applies
        // to the copy in the price list.
        lista += QStringLiteral(",Descripcion=") + texto(txtArtDescripcion.trimmed().left(100));
        lista += QStringLiteral(",Exento=") + (chkArtExento ? QStringLiteral("1") : QStringLiteral("0"));
        const QString* precios[] = {&txtArtPrecio1, &txtArtPrecio2, &txtArtPrecio3};
        // The index is one less than the column number: n = 1 reads the second box and writes
        // PRECIO2.
        for (int n = 0; n < 3; ++n)
            if (!precios[n]->trimmed().isEmpty())
                lista += QStringLiteral(",PRECIO") + QString::number(n + 1) + QLatin1Char('=') +
                         numero(*precios[n]);
        if (!txtArtCosto.trimmed().isEmpty()) {
            const QString costo = numero(txtArtCosto);
            // An UPDATE evaluates its right-hand sides with the old row, so COSTO inside the CASE
            // is still the previous cost. With 100 stored, saving 100 keeps the date and saving
            // 120 sets the server's date. A null cost is compared as 0.
            lista += QStringLiteral(",COSTO=") + costo +
                     QStringLiteral(",FHULTIMOCOSTO=CASE WHEN ISNULL(COSTO,0) <> ") + costo +
                     QStringLiteral(" THEN ") + SQLValue(ado::Value(FechaServidor()), QStringLiteral("'")) +
                     QStringLiteral(" ELSE FHULTIMOCOSTO END");
        }
        lista += QStringLiteral(",CuentaProveedor=") + texto(txtArtProveedor.trimmed());
        lista += QStringLiteral(",CodigoArtProveedor=") + texto(txtArtCodigoProv.trimmed());
        lista += QStringLiteral(",CODIGOBARRA=") + texto(txtArtCodigoBarra.trimmed());
    }

    QStringList lote;
    // The equivalence is rewritten only for a positive number of units; blank or zero leaves the
    // existing one in place.
    if (monto(txtArtUdsBulto).toDouble() > 0) {
        // An equivalence needs two different units. A bulk unit that is blank or equal to the sale
        // unit is replaced by gUnidadBL, and the box is updated so that the panel shows what is
        // saved.
        if (bulto.isEmpty() || bulto == venta) {
            bulto = gUnidadBL.trimmed();
            txtArtUnidadBulto = bulto;
        }
        // Unit codes are stored right-aligned in four, as every lookup of the equivalence reads them.
        const QString bultoLiteral = texto(FmtCodigo(bulto, 4));
        // Deleting and then inserting replaces the pair whether or not it existed. With sale unit
        // 1, bulk unit 2 and 12 in the box, one row remains for the pair: IDUNIDAD_EQUIV 1,
        // IDUNIDAD 2, COEFICIENTE 12.
        lote << QStringLiteral("DELETE FROM S_TA_EQUIV WHERE ") +
                    condicionArticulo(QStringLiteral("IDARTICULO"), *articulo) + QStringLiteral(" AND ") +
                    CondicionCodigoTexto(QStringLiteral("IDUNIDAD_EQUIV"), venta, 4) +
                    QStringLiteral(" AND ") + CondicionCodigoTexto(QStringLiteral("IDUNIDAD"), bulto, 4)
             << QStringLiteral(
                    "INSERT INTO S_TA_EQUIV (IDARTICULO,IDUNIDAD_EQUIV,IDUNIDAD,COEFICIENTE) VALUES (") +
                    clave + QLatin1Char(',') + ventaLiteral + QLatin1Char(',') + bultoLiteral +
                    QLatin1Char(',') + numero(txtArtUdsBulto) + QLatin1Char(')');
    }
    // Tested after the block above, which may have supplied the bulk unit.
    if (!bulto.isEmpty())
        lista += QStringLiteral(",UD_CPRA=") + texto(FmtCodigo(bulto, 4));
    // The article's UPDATE has to stay last, because ejecutarLote checks the row count of the last
    // statement; if it matches nothing, the equivalence written before it is rolled back too.
    lote << QStringLiteral("UPDATE V_MA_ARTICULOS SET ") + lista.mid(1) +
                QStringLiteral(" WHERE IdArticulo = ") + clave;
    return ejecutarLote(lote, error, sinCambios(idArticulo));
}

// Creates the article of a row from the panel's boxes, so the panel must already be showing that
// row. True with text in `mensaje` means that the article exists but some of its data was not
// saved; false with an empty `mensaje` means that the user answered no.
bool PanelArticulo::AltaArticuloFila(int fila, bool preguntar, QString& mensaje)
{
    mensaje.clear();
    GrillaPrecios& g = a.grdPrecios;
    if (a.mBloquearAltas) {
        mensaje = QStringLiteral("La configuracion de esta lista no permite dar de alta articulos.");
        return false;
    }
    if (!g.TextMatrix(fila, GrillaPrecios::IdArticulo).trimmed().isEmpty()) {
        mensaje = QStringLiteral("La fila ya tiene articulo.");
        return false;
    }
    const QString descripcion = txtArtDescripcion.trimmed();
    if (descripcion.isEmpty()) {
        mensaje = QStringLiteral("Falta la descripcion del articulo.");
        return false;
    }
    QString proveedor = txtArtProveedor.trimmed();
    // The supplier typed in the panel wins over the one chosen for the whole import.
    if (proveedor.isEmpty())
        proveedor = a.mCuentaProveedor.trimmed();
    if (proveedor.isEmpty()) {
        mensaje = QStringLiteral("Falta el proveedor.");
        return false;
    }
    Money costo;
    try {
        costo = monto(txtArtCosto);
        // The sale price is written once the article exists: a box that holds no number stops
        // the creation before anything is written.
        monto(txtArtPrecioVenta);
        monto(txtArtUtilidad);
        // The compared price is converted again after the article exists, outside any handler in
        // this method, so a value that cannot be read has to be caught at this point.
        if (!PrecioNuevoEsCosto(a.mColumnaPrecio, a.mEsFactura))
            monto(g.TextMatrix(fila, GrillaPrecios::PrecioNuevo));
    } catch (const NumberedError& e) {
        mensaje = textoError(e);
        return false;
    }
    // Bulk creation passes false, having asked once for all its rows.
    if (preguntar &&
        dialogs().message(QStringLiteral("Dar de alta el articulo:") + kCrLf + descripcion + kCrLf + kCrLf +
                              QStringLiteral("Costo: ") + FmtMoneda(costo, DecimalesConfigurados(), false),
                          MsgStyle::YesNo | MsgStyle::Question,
                          QStringLiteral("Alta de articulo")) != AnswerYes)
        return false;
    cursor(true);
    // Its errors come back in `mensaje`, with no article.
    const QString nuevo = CrearArticuloDesdeFactura(descripcion, costo, proveedor, txtArtCodigoProv.trimmed(),
                                                    txtArtCodigoBarra.trimmed(), chkArtExento, mensaje)
                              .trimmed();
    cursor(false);
    // The row is unmarked whether the creation worked or not, so it does not stay selected for
    // applying.
    g.setTextMatrix(fila, GrillaPrecios::Aplicar, QStringLiteral("NO"));
    if (nuevo.isEmpty()) {
        g.setTextMatrix(fila, GrillaPrecios::Estado, QStringLiteral("Error en alta"));
        if (mensaje.isEmpty())
            mensaje = QStringLiteral("No se pudo dar de alta el articulo.");
        return false;
    }
    // From here on the article exists, and `mensaje` may carry only what could not be added to it.
    mensaje.clear();
    QString aviso;
    // A failure here does not undo the creation. The reason goes to `aviso`, which stays empty on
    // success, and the remaining steps still run.
    GrabarArticulo(nuevo, false, aviso);
    QString mensajeVenta;
    if (!GrabarPrecioVenta(nuevo, mensajeVenta))
        aviso += (aviso.isEmpty() ? QString() : QStringLiteral(" / ")) + QStringLiteral("precio de venta: ") +
                 mensajeVenta;
    // The new article as its row holds it.
    QString sinArticulo;
    const std::optional<ArticuloGuardado> creado = guardado(nuevo, sinArticulo);
    // If the new article cannot be read back, its code laid out in 25 is used, so the row still
    // gets a key.
    const QString clave = creado ? creado->codigo : FmtCodigo(nuevo, 25);
    // A cost was already handed over on creation; any other compared column still has to receive
    // the row's new price.
    if (!PrecioNuevoEsCosto(a.mColumnaPrecio, a.mEsFactura)) {
        // A failed write of the compared price is said: the article would look complete otherwise.
        QString error;
        if (!ejecutarLote({QStringLiteral("UPDATE V_MA_ARTICULOS SET ") + a.mColumnaPrecio +
                           QLatin1Char('=') + numero(g.TextMatrix(fila, GrillaPrecios::PrecioNuevo)) +
                           QStringLiteral(" WHERE IdArticulo = ") + texto(clave)},
                          error, sinCambios(nuevo)))
            aviso += (aviso.isEmpty() ? QString() : QStringLiteral(" / ")) + a.mColumnaPrecio +
                     QStringLiteral(": ") + error;
    }
    g.setTextMatrix(fila, GrillaPrecios::DescripcionKora, descripcion);
    // The row gets the full score of 100 and is not marked for applying, as its price has just
    // been saved. If the assignment fails, at least the code is put in the row, which keeps it
    // from being offered as new again.
    if (!AsignarArticuloFila(g, fila, clave, QStringLiteral("Alta realizada"), 100, false, a.contexto()))
        g.setArticulo(fila, clave);
    // A partial save still returns true, with the missing pieces named in the message.
    if (!aviso.isEmpty())
        mensaje = QStringLiteral("Se dio de alta el articulo ") + nuevo +
                  QStringLiteral(" pero no se grabaron algunos datos: ") + aviso;
    return true;
}

void PanelArticulo::cmdArtAlta_Click()
{
    if (mFilaPanel == 0)
        return;
    // Kept in a local because showing a row again reloads the panel, which resets mFilaPanel.
    const int fila = mFilaPanel;
    QString mensaje;
    if (AltaArticuloFila(fila, true, mensaje)) {
        estado(QStringLiteral("Articulo ") + a.grdPrecios.TextMatrix(fila, GrillaPrecios::IdArticulo) +
               QStringLiteral(" dado de alta."));
        MostrarFilaEnPanel(fila, true);
    }
    // Covers both a failure and a creation with missing data; a user who answered no gets no
    // message.
    if (!mensaje.isEmpty())
        dialogs().message(mensaje, MsgStyle::Exclamation, QStringLiteral("Alta de articulo"));
}

// Creates an article for each row that has a received description and no article. The rows are
// counted before the question, so the user confirms a known number.
void PanelArticulo::cmdArtAltaTodo_Click()
{
    const QString titulo = QStringLiteral("Alta de articulos");
    if (a.mBloquearAltas) {
        dialogs().message(QStringLiteral("La configuracion de esta lista no permite dar de alta articulos."),
                          MsgStyle::Information, titulo);
        return;
    }
    GrillaPrecios& g = a.grdPrecios;
    auto esNueva = [&g](int f) {
        return !g.TextMatrix(f, GrillaPrecios::DescripcionRecibida).trimmed().isEmpty() &&
               g.TextMatrix(f, GrillaPrecios::IdArticulo).trimmed().isEmpty();
    };
    int nuevas = 0;
    for (int f = 1; f < g.Rows(); ++f)
        nuevas += esNueva(f) ? 1 : 0;
    if (nuevas == 0) {
        dialogs().message(QStringLiteral("No hay articulos nuevos para dar de alta."), MsgStyle::Information,
                          titulo);
        return;
    }
    if (dialogs().message(QStringLiteral("Se van a dar de alta ") + QString::number(nuevas) +
                              QStringLiteral(" articulos nuevos, con los datos de cada renglon.") + kCrLf +
                              kCrLf + QStringLiteral("Continuar?"),
                          MsgStyle::YesNo | MsgStyle::Question, titulo) != AnswerYes)
        return;
    // The loop takes the panel through other rows, so the one on display is remembered and shown
    // again at the end.
    const int recordada = mFilaPanel;
    cursor(true);
    int creadas = 0;
    QString problemas;
    for (int f = 1; f < g.Rows(); ++f) {
        // The test is repeated at each row's turn, as earlier creations change the grid.
        if (!esNueva(f))
            continue;
        // AltaArticuloFila reads the boxes, so each row is loaded first; without this, a row would
        // be created with the data of the one before it. Hidden rows are included, as they were in
        // the count.
        MostrarFilaEnPanel(f, true);
        QString mensaje;
        const bool ok = AltaArticuloFila(f, false, mensaje);
        if (ok)
            ++creadas;
        // A row created with some data missing counts as created and is also listed among the
        // problems.
        if (!ok || !mensaje.isEmpty())
            problemas += QStringLiteral("- ") + g.TextMatrix(f, GrillaPrecios::DescripcionRecibida) +
                         QStringLiteral(": ") + mensaje + kCrLf;
        estado(QStringLiteral("Alta de articulos: ") + QString::number(creadas) + QStringLiteral(" de ") +
               QString::number(nuevas));
        if (alCambiarEstado)
            alCambiarEstado();
    }
    cursor(false);
    // Row 0 means that no row was shown before, so the panel is left empty.
    if (recordada < 1)
        LimpiarPanelArticulo();
    else
        MostrarFilaEnPanel(recordada, false);
    estado(QStringLiteral("Se dieron de alta ") + QString::number(creadas) + QStringLiteral(" de ") +
           QString::number(nuevas) + QStringLiteral(" articulos nuevos."));
    if (!problemas.isEmpty())
        dialogs().message(QStringLiteral("Se dieron de alta ") + QString::number(creadas) +
                              QStringLiteral(" de ") + QString::number(nuevas) +
                              QStringLiteral(" articulos.") + kCrLf + kCrLf +
                              QStringLiteral("Con problemas:") + kCrLf + problemas.left(1500),
                          MsgStyle::Exclamation, titulo);
    else
        dialogs().message(QStringLiteral("Se dieron de alta ") + QString::number(creadas) +
                              QStringLiteral(" articulos nuevos."),
                          MsgStyle::Information, titulo);
}

// Assigns the same article to the row again after its stored data changed, so the comparison is
// worked out afresh. State, score and the apply mark are passed back as they were.
void PanelArticulo::reasignar(int fila, const QString& clave)
{
    GrillaPrecios& g = a.grdPrecios;
    const QString score = g.TextMatrix(fila, GrillaPrecios::Score);
    // The score cell is text: "85%" is cut before the sign and gives 85. With no sign, indexOf
    // gives -1 and left(-1) returns the whole text.
    const int puntos =
        static_cast<int>(std::lround(TextoADouble(score.left(score.indexOf(QLatin1Char('%'))))));
    AsignarArticuloFila(g, fila, clave, g.TextMatrix(fila, GrillaPrecios::Estado), puntos,
                        g.TextMatrix(fila, GrillaPrecios::Aplicar) == QLatin1String("SI"), a.contexto());
}

// Saves the whole panel, then the sale price, then refreshes the row. The two saves are separate
// batches, so a failed sale price leaves the article's own changes in place and is reported on its
// own.
void PanelArticulo::cmdArtModificar_Click()
{
    const QString id = txtArtCodigo.trimmed();
    if (id.isEmpty() || mFilaPanel == 0)
        return;
    const QString titulo = QStringLiteral("Modificar articulo");
    if (txtArtDescripcion.trimmed().isEmpty()) {
        dialogs().message(QStringLiteral("La descripcion no puede quedar vacia."), MsgStyle::Exclamation,
                          titulo);
        return;
    }
    if (!mSinConfirmar &&
        dialogs().message(QStringLiteral("Grabar los cambios del articulo ") + id + QLatin1Char('?'),
                          MsgStyle::YesNo | MsgStyle::Question, titulo) != AnswerYes)
        return;
    const int fila = mFilaPanel;
    // The article the panel was loaded with, as its row holds it: the same code in the other
    // layout may be another article.
    const QString clave = ClavePanel();
    cursor(true);
    // The full save writes the boxes of prices 1 to 3. Without this copy it would write the old
    // price to the column that the sale price is about to change.
    CopiarPrecioVentaAlPanel();
    QString error;
    if (!GrabarArticulo(clave, true, error)) {
        cursor(false);
        dialogs().message(QStringLiteral("No se pudo modificar el articulo.") + kCrLf + error,
                          MsgStyle::Exclamation, titulo);
        return;
    }
    QString mensaje;
    if (!GrabarPrecioVenta(clave, mensaje))
        dialogs().message(QStringLiteral("El articulo se grabo, pero no el precio de venta.") + kCrLf +
                              mensaje,
                          MsgStyle::Exclamation, QStringLiteral("Precio de venta"));
    cursor(false);
    // The row is recalculated before the panel is loaded again, because the panel's heading takes
    // its prices from the grid.
    reasignar(fila, clave);
    MostrarFilaEnPanel(fila, true);
    estado(QStringLiteral("Articulo ") + id + QStringLiteral(" modificado."));
}

// --- Sale price ---------------------------------------------------------------------------------

void PanelArticulo::PrepararPrecioVenta()
{
    mRetail = esSi(QStringLiteral("RETAIL"));
    mVentaConIva = esSi(QStringLiteral("MaestroArticuloConIva"));
    mClaseVenta = Cfg(QStringLiteral("ClasePrecioVenta")).trimmed();
    // The class is pasted into column names such as PRECIO4, so only one digit from 1 to 9 is
    // accepted. "12", "0" or an empty setting all fall back to class 1.
    if (mClaseVenta.size() != 1 || !QStringLiteral("123456789").contains(mClaseVenta))
        mClaseVenta = QStringLiteral("1");
    mListaVenta = Cfg(QStringLiteral("Velto_ListaPR")).trimmed();
    mNombreListaVenta.clear();
    // Used as the list's code when no header is found; a header that is found replaces it with the
    // code it holds.
    mCodigoListaVenta = FmtCodigo(mListaVenta, 4);
    if (!mListaVenta.isEmpty()) {
        // The list's header in either layout of its code; its rows are written under the code it holds.
        ado::Recordset rs;
        if (rs.open(QStringLiteral("SELECT IdLista, Nombre FROM V_MA_PRECIOSCAB WHERE ") +
                        CondicionCodigoTexto(QStringLiteral("IdLista"), mListaVenta, kAnchoLista) +
                        OrdenCodigoPreferido(QStringLiteral("IdLista"), mListaVenta, kAnchoLista),
                    gDB().gCnn) &&
            !rs.eof()) {
            mCodigoListaVenta = CodigoLeido(TextoCampo(rs.value(0)));
            mNombreListaVenta = TextoCampo(rs.value(1)).trimmed();
        }
        gDB().gCnn.errors().clear();
    }
    // The sale price is switched off in just one case: no sale list is configured and RETAIL is
    // on.
    precioVentaHabilitado = !(mListaVenta.isEmpty() && mRetail);
    fraArticulo =
        QStringLiteral("Articulo de la fila seleccionada   |   Precio de venta: ") + DestinoPrecioVenta();
    lblArtListas = QStringLiteral("Listas de compra y venta donde aparece (doble clic para eliminar):");
    if (precioVentaHabilitado)
        lblArtPrecioVenta = NombreClasePrecio(mClaseVenta);
}

// The configured name of a price class, or "Precio" with its number when none is set: class 4
// without a name gives "Precio 4".
QString PanelArticulo::NombreClasePrecio(const QString& clase) const
{
    const QString nombre = Cfg(QStringLiteral("NOM_PCLASE") + clase).trimmed();
    return nombre.isEmpty() ? QStringLiteral("Precio ") + clase : nombre;
}

// Describes where the sale price goes. With list 5 named "Mostrador", class 1 without a name, and
// RETAIL and VAT both off, it gives "lista 5 - Mostrador + articulo, Precio 1, sin IVA".
QString PanelArticulo::DestinoPrecioVenta() const
{
    QString d;
    if (!mListaVenta.isEmpty())
        d = QStringLiteral("lista ") + mListaVenta + QStringLiteral(" - ") + mNombreListaVenta;
    // This is the same test that grabarPrecioVenta uses to leave the article's own price alone;
    // the two have to change together, or the caption would name the wrong destination.
    const bool claseCosto = mRetail && QStringLiteral("123").contains(mClaseVenta);
    if (!claseCosto)
        d += (d.isEmpty() ? QString() : QStringLiteral(" + ")) + QStringLiteral("articulo");
    if (d.isEmpty())
        d = QStringLiteral("sin destino (configurar Velto_ListaPR)");
    return d + QStringLiteral(", ") + NombreClasePrecio(mClaseVenta) +
           (mVentaConIva ? QStringLiteral(", con IVA") : QStringLiteral(", sin IVA"));
}

// The factor between the net price and the sale price, from the VAT setting, the exempt mark, the
// rate in the panel and the configured PIVA. A rate box with no number in it throws.
double PanelArticulo::FactorIva() const
{
    return FactorIvaVenta(mVentaConIva, chkArtExento, valor(txtArtTasaIVA),
                          TextoADouble(Cfg(QStringLiteral("PIVA"))));
}

// Works out the sale price from the cost and the margin. With a blank margin, or when no price can
// be calculated, the price already in the box stays.
void PanelArticulo::CalcularPrecioVentaPanel()
{
    if (txtArtUtilidad.trimmed().isEmpty())
        return;
    if (const auto p = CalcularPrecioVenta(valor(txtArtCosto), valor(txtArtUtilidad), FactorIva()))
        txtArtPrecioVenta = TextoNumero(*p, 2);
}

// The reverse of CalcularPrecioVentaPanel. When no margin can be worked out the box is emptied, so
// that a margin from an earlier price does not remain beside the new one.
void PanelArticulo::CalcularUtilidadPanel()
{
    const auto m = CalcularUtilidad(valor(txtArtCosto), valor(txtArtPrecioVenta), FactorIva());
    txtArtUtilidad = m ? TextoNumero(*m, 2) : QString();
}

// Fills the sale price and the margin. A new article gets a price proposed from the supplier's
// configured margin; an existing one shows its stored price, from the configured sale list if
// there is one, otherwise from the article itself.
void PanelArticulo::CargarPrecioVentaActual()
{
    txtArtPrecioVenta.clear();
    txtArtUtilidad.clear();
    if (mFilaPanel == 0)
        return;
    if (txtArtCodigo.trimmed().isEmpty()) {
        QString cuenta = txtArtProveedor.trimmed();
        if (cuenta.isEmpty())
            cuenta = a.mCuentaProveedor.trimmed();
        // The margin is configured per supplier, under the account followed by "_Utilidad"; zero
        // or less proposes nothing.
        const double m = TextoADouble(Cfg(cuenta + QStringLiteral("_Utilidad")));
        if (m > 0) {
            txtArtUtilidad = TextoNumero(m, 4);
            CalcularPrecioVentaPanel();
        }
        return;
    }
    QString sql;
    std::vector<ado::Value> valores;
    // The list takes priority over the article's own column. With RETAIL on and no list neither
    // branch applies, the statement stays empty and the boxes remain blank.
    if (!mListaVenta.isEmpty()) {
        QString error;
        const std::optional<ArticuloGuardado> articulo = guardado(ClavePanel(), error);
        if (!articulo)
            return;
        sql = QStringLiteral("SELECT TOP 1 PRECIO") + mClaseVenta +
              QStringLiteral(" AS PV FROM V_MA_PRECIOS WITH(NOLOCK) WHERE TIPOLISTA='V' AND ") +
              CondicionCodigoTexto(QStringLiteral("IDLISTA"), mCodigoListaVenta, kAnchoLista) +
              QStringLiteral(" AND ") + condicionArticulo(QStringLiteral("IDARTICULO"), *articulo);
    } else if (!mRetail) {
        sql = QStringLiteral("SELECT TOP 1 PRECIO") + mClaseVenta +
              QStringLiteral(" AS PV FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") + CondicionCodigoArticulo();
        valores = ValoresClaveArticulo(ClavePanel());
    }
    if (sql.isEmpty())
        return;
    ado::Recordset rs;
    if (rs.open(sql, gDB().gCnn, valores) && !rs.eof()) {
        const Money pv = TextoAMoneda(TextoCampo(rs.value(0)));
        // A stored price of zero counts as no price, so both boxes stay blank.
        if (pv.toDouble() > 0) {
            txtArtPrecioVenta = TextoNumero(pv.toDouble(), 4);
            // The margin is worked out from the price and cost now in the panel, not read from the
            // UTILIDAD stored in the list.
            CalcularUtilidadPanel();
        }
    }
    gDB().gCnn.errors().clear();
}

// Shows the date of the last cost change. The label is empty for a row without an article, and
// ends in a dash when there is an article but no valid date.
void PanelArticulo::CargarUltimoCosto()
{
    lblArtUltCosto.clear();
    if (txtArtCodigo.trimmed().isEmpty())
        return;
    ado::Recordset rs;
    if (rs.open(QStringLiteral("SELECT TOP 1 FHULTIMOCOSTO FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") +
                    CondicionCodigoArticulo(),
                gDB().gCnn, ValoresClaveArticulo(ClavePanel())) &&
        !rs.eof()) {
        const QDateTime f = rs.value(0).toDateTime();
        if (f.isValid())
            lblArtUltCosto = QStringLiteral("Ult. costo: ") + f.toString(QStringLiteral("dd/MM/yyyy"));
    }
    gDB().gCnn.errors().clear();
    if (lblArtUltCosto.isEmpty())
        lblArtUltCosto = QStringLiteral("Ult. costo: -");
}

// Keeps price and margin in step while typing: a new cost (9) or margin (17) gives the price, and
// a new price (16) gives the margin.
void PanelArticulo::txtArt_Change(int indice)
{
    if (mCargandoPanel)
        return;
    // Filling the other box is a change too. Without the flag, a typed margin would set the price,
    // whose change would recalculate the margin and overwrite what is being typed.
    mCargandoPanel = true;
    try {
        if (indice == 9 || indice == 17)
            CalcularPrecioVentaPanel();
        else if (indice == 16)
            CalcularUtilidadPanel();
    } catch (const NumberedError& e) {
        // A number out of range, or a text with no number, is not taken: the box the
        // recomputation fills stays empty and the status line says why (a message box on every keystroke
        // would stop the typing).
        if (indice == 16)
            txtArtUtilidad.clear();
        else
            txtArtPrecioVenta.clear();
        estado(e.number() == ErrorNumber::TypeMismatch
                   ? textoError(e) + QLatin1Char('.')
                   : textoError(e) + QStringLiteral(". El valor ingresado no es un numero valido."));
    }
    mCargandoPanel = false;
}

// Enter in the sale price or margin box saves the price and moves on; true tells the caller that
// the key was used, false that it was not.
bool PanelArticulo::txtArt_Enter(int indice)
{
    if (indice != 16 && indice != 17)
        return false;
    GrabarPrecioVentaFila();
    return true;
}

bool PanelArticulo::GrabarPrecioVenta(const QString& idArticulo, QString& mensaje)
{
    try {
        return grabarPrecioVenta(idArticulo, mensaje);
    } catch (const NumberedError& e) {
        // A number out of range in a box: nothing is written.
        mensaje = textoError(e);
        return false;
    }
}

// Writes the sale price to the configured list, to the article, or to both, as one batch. A blank
// price is a success that writes nothing, which lets articles be created or modified without one.
bool PanelArticulo::grabarPrecioVenta(const QString& idArticulo, QString& mensaje)
{
    mensaje.clear();
    if (txtArtPrecioVenta.trimmed().isEmpty())
        return true;
    const std::optional<ArticuloGuardado> articulo = guardado(idArticulo, mensaje);
    if (!articulo)
        return false;
    const QString art = texto(articulo->codigo);
    const QString col = QStringLiteral("PRECIO") + mClaseVenta;
    // The three boxes are converted before the statements are put together, so one that holds no
    // number stops the list row and the article alike.
    const QString pv = numero(txtArtPrecioVenta), co = numero(txtArtCosto), ut = numero(txtArtUtilidad);
    QStringList lote;
    if (!mListaVenta.isEmpty()) {
        const QString li = texto(mCodigoListaVenta);
        const QString de = texto(txtArtDescripcion.trimmed().left(100));
        // The list row may name the article in either layout: it is rewritten by its own id.
        QString existe;
        ado::Recordset rs;
        if (rs.open(QStringLiteral("SELECT TOP 1 ID FROM V_MA_PRECIOS WHERE ") +
                        CondicionCodigoTexto(QStringLiteral("IDLISTA"), mCodigoListaVenta, kAnchoLista) +
                        QStringLiteral(" AND ") + condicionArticulo(QStringLiteral("IDARTICULO"), *articulo) +
                        QStringLiteral(" AND TIPOLISTA='V'") +
                        OrdenCodigoPreferido(QStringLiteral("IDARTICULO"), articulo->codigo),
                    gDB().gCnn)) {
            // Passing the id through a whole number guarantees digits only, since it is joined to
            // the UPDATE without quotes.
            if (!rs.eof())
                existe = QString::number(TextoCampo(rs.value(0)).toLongLong());
        } else if (gDB().gCnn.errors().count() > 0) {
            // A lookup that ended in an error stops the save; taken as "no row found", it could
            // add a second row for the same article.
            mensaje = explainedError(gDB().gCnn.errors().first());
            gDB().gCnn.errors().clear();
            return false;
        }
        rs.close();
        // An existing row gets the new price, cost, margin and description, and keeps its other
        // columns such as name and currency. The insert has to supply those as well.
        if (!existe.isEmpty())
            lote << QStringLiteral("UPDATE V_MA_PRECIOS SET ") + col + QLatin1Char('=') + pv +
                        QStringLiteral(", COSTO=") + co + QStringLiteral(", UTILIDAD=") + ut +
                        QStringLiteral(", DESDETRIGGER=0, DESCRIPCIONARTICULO=") + de +
                        QStringLiteral(" WHERE ID = ") + existe;
        else
            lote
                << QStringLiteral(
                       "INSERT INTO V_MA_PRECIOS (IDLISTA,DESDETRIGGER,DESCRIPCIONARTICULO,IDARTICULO,CONIVA,"
                       "TIPOLISTA,NOMBRE,IDMONEDA,COSTO,UTILIDAD,") +
                       col + QStringLiteral(") VALUES (") + li + QStringLiteral(",0,") + de +
                       QLatin1Char(',') + art + QLatin1Char(',') +
                       (mVentaConIva ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(",'V',") +
                       texto(mNombreListaVenta) + QStringLiteral(",'   1',") + co + QLatin1Char(',') + ut +
                       QLatin1Char(',') + pv + QLatin1Char(')');
    }
    // With RETAIL on, classes 1 to 3 are not written to the article as sale prices; every other
    // combination updates the article too.
    if (!(mRetail && QStringLiteral("123").contains(mClaseVenta)))
        lote << QStringLiteral("UPDATE V_MA_ARTICULOS SET ") + col + QLatin1Char('=') + pv +
                    QStringLiteral(" WHERE IdArticulo=") + art;
    // The list row and the article's price go together: a failed second write takes back the first.
    return lote.isEmpty() || ejecutarLote(lote, mensaje, sinCambios(idArticulo));
}

// Saves the sale price of the row shown and moves to the next visible row. A blank price ends
// here, without saving or moving.
void PanelArticulo::GrabarPrecioVentaFila()
{
    if (mFilaPanel == 0)
        return;
    const QString id = txtArtCodigo.trimmed();
    const QString titulo = QStringLiteral("Precio de venta");
    if (id.isEmpty()) {
        dialogs().message(
            QStringLiteral("La fila no tiene articulo: primero de de alta el articulo (Alta Articulo)."),
            MsgStyle::Information, titulo);
        return;
    }
    if (txtArtPrecioVenta.trimmed().isEmpty())
        return;
    QString mensaje;
    if (!GrabarPrecioVenta(ClavePanel(), mensaje)) {
        dialogs().message(QStringLiteral("No se pudo grabar el precio de venta.") + kCrLf + mensaje,
                          MsgStyle::Exclamation, titulo);
        return;
    }
    estado(QStringLiteral("Precio de venta del articulo ") + id + QStringLiteral(": ") + txtArtPrecioVenta +
           QStringLiteral(" grabado."));
    const int fila = mFilaPanel;
    // The grid compares a single price column, so the row needs recalculating only when the class
    // just saved is that column: PRECIO2 with class 2, for example.
    if (a.mColumnaPrecio.trimmed().toUpper() == QStringLiteral("PRECIO") + mClaseVenta)
        reasignar(fila, ClavePanel());
    // On to the next visible row, so that prices can be set from the keyboard.
    for (int f = fila + 1; f < a.grdPrecios.Rows(); ++f) {
        if (a.EsVisible(f)) {
            MostrarFilaEnPanel(f, false);
            return;
        }
    }
    // With no visible row further down, the same row is loaded again and shows the saved price.
    MostrarFilaEnPanel(fila, false);
}

// Copies the sale price to the matching price box before a full save. Classes 4 to 9 have no box,
// and with RETAIL on the boxes 1 to 3 are left as typed, because there the sale price does not go
// to those columns.
void PanelArticulo::CopiarPrecioVentaAlPanel()
{
    if (txtArtPrecioVenta.trimmed().isEmpty())
        return;
    QString* precios[] = {&txtArtPrecio1, &txtArtPrecio2, &txtArtPrecio3};
    const int clase = mClaseVenta.toInt();
    if (clase >= 1 && clase <= 3 && !mRetail)
        *precios[clase - 1] = txtArtPrecioVenta;
}

// --- Price lists, supplier code, barcode -----------------------------------------------------------

void PanelArticulo::CargarListasArticulo(const QString& idArticulo)
{
    lstArtListas.clear();
    const QString id = idArticulo.trimmed();
    // Neither a blank code nor "*" is looked up, so the list stays empty.
    if (id.isEmpty() || id == QLatin1String("*"))
        return;
    // The rows of the article shown: both layouts of its code, unless the other is another article.
    QString error;
    const std::optional<ArticuloGuardado> articulo = guardado(idArticulo, error);
    // If the article cannot be found, its price-list rows are still searched under both layouts of
    // the code.
    const QString condicion = articulo
                                  ? condicionArticulo(QStringLiteral("IdArticulo"), *articulo)
                                  : CondicionCodigoTexto(QStringLiteral("IdArticulo"), id, kAnchoArticulo);
    ado::Recordset rs;
    if (!rs.open(QStringLiteral("SELECT ID, IdLista, Nombre, TipoLista, RTRIM(CUENTAPROVEEDOR) AS CtaProv, "
                                "RTRIM(IDARTICULOPROVEEDOR) AS CodProv, PRECIO") +
                     mClaseVenta +
                     QStringLiteral(
                         " AS PV FROM dbo.v_ma_precios WITH (NOLOCK) WHERE tipolista IN ('C','V') and ") +
                     condicion + QStringLiteral(" ORDER BY TipoLista, IdLista"),
                 gDB().gCnn)) {
        gDB().gCnn.errors().clear();
        return;
    }
    for (; !rs.eof(); rs.moveNext()) {
        auto campo = [&rs](const char* n) { return TextoCampo(rs, QString::fromLatin1(n)).trimmed(); };
        ItemLista item;
        item.id = static_cast<int>(std::lround(TextoADouble(campo("ID"))));
        if (campo("TipoLista") == QLatin1String("V"))
            item.texto = QStringLiteral("Venta ") + campo("IdLista") + QStringLiteral(" - ") +
                         campo("Nombre") + QStringLiteral(": ") +
                         FmtMoneda(TextoAMoneda(campo("PV")), DecimalesConfigurados(), false);
        else
            item.texto = QStringLiteral("Compra ") + campo("IdLista") + QStringLiteral(" - ") +
                         campo("Nombre") + QStringLiteral(" (Prov ") + campo("CtaProv") +
                         QStringLiteral(" / Cod ") + campo("CodProv") + QLatin1Char(')');
        lstArtListas.push_back(item);
    }
}

// Deletes the price-list row behind an entry after asking. An index outside the list, or an entry
// without a positive id, is ignored.
void PanelArticulo::lstArtListas_DblClick(int indice)
{
    if (indice < 0 || indice >= static_cast<int>(lstArtListas.size()) || lstArtListas[indice].id <= 0)
        return;
    // A copy is taken, because reloading the list empties the vector that the entry lives in.
    const ItemLista item = lstArtListas[indice];
    if (dialogs().message(QStringLiteral("Eliminar esta asociacion de la lista de precios?") + kCrLf +
                              item.texto,
                          MsgStyle::YesNo | MsgStyle::Question, QStringLiteral("Confirmar")) != AnswerYes)
        return;
    gDB().EjecutaConsultaSQL(QStringLiteral("DELETE FROM dbo.v_ma_precios WHERE ID = ") +
                             QString::number(item.id));
    gDB().gCnn.errors().clear();
    // The list is read again from the database, so it shows what is really left after the delete.
    CargarListasArticulo(ClavePanel());
}

// Links the supplier's code in the panel to the article shown. The supplier is the one chosen for
// the import, not the one in the panel's box.
void PanelArticulo::cmdArtAsociar_Click()
{
    const QString id = txtArtCodigo.trimmed();
    if (id.isEmpty())
        return;
    const QString titulo = QStringLiteral("Asociar codigo");
    QString codigo = txtArtCodigoProv.trimmed();
    if (codigo.isEmpty()) {
        dialogs().message(QStringLiteral("Falta el codigo del articulo del proveedor (Articulo Proveedor)."),
                          MsgStyle::Exclamation, titulo);
        return;
    }
    QString cuenta = a.mCuentaProveedor.trimmed();
    if (cuenta.isEmpty()) {
        dialogs().message(QStringLiteral("Falta el proveedor."), MsgStyle::Exclamation, titulo);
        return;
    }
    QString costo = txtArtCosto, moneda = QStringLiteral("1"), mensaje;
    // A price-list row for an article that is not there would name no article.
    const std::optional<ArticuloGuardado> articulo = guardado(ClavePanel(), mensaje);
    QString clave = articulo ? articulo->codigo : QString();
    // The association runs only when the article was found; otherwise `mensaje` already holds the
    // reason from the lookup.
    if (articulo && AsociarArticuloProveedor(clave, costo, cuenta, codigo, moneda, mensaje, false))
        estado(QStringLiteral("Codigo ") + codigo + QStringLiteral(" asociado al articulo ") + id +
               QLatin1Char('.'));
    else
        dialogs().message(QStringLiteral("No se pudo asociar el codigo.") + kCrLf + mensaje,
                          MsgStyle::Exclamation, titulo);
    CargarListasArticulo(ClavePanel());
}

// Links the supplier's code of each row that has both an article and such a code, hidden rows
// included. One row's failure does not stop the others: it is noted and shown at the end.
void PanelArticulo::cmdArtAsociarTodo_Click()
{
    const QString titulo = QStringLiteral("Asociar codigos");
    const QString cuenta = a.mCuentaProveedor.trimmed();
    if (cuenta.isEmpty()) {
        dialogs().message(QStringLiteral("Falta el proveedor."), MsgStyle::Exclamation, titulo);
        return;
    }
    const GrillaPrecios& g = a.grdPrecios;
    std::vector<int> filas;
    // The rows are gathered first, which gives the total for the question and for the progress
    // text.
    for (int f = 1; f < g.Rows(); ++f)
        if (!g.TextMatrix(f, GrillaPrecios::IdArticulo).trimmed().isEmpty() &&
            !g.TextMatrix(f, GrillaPrecios::CodigoProveedor).trimmed().isEmpty())
            filas.push_back(f);
    const QString total = QString::number(filas.size());
    if (filas.empty()) {
        dialogs().message(QStringLiteral("No hay filas con articulo y codigo del proveedor para asociar."),
                          MsgStyle::Information, titulo);
        return;
    }
    if (dialogs().message(QStringLiteral("Se va a asociar el codigo del proveedor de ") + total +
                              QStringLiteral(" articulos en su lista de compra.") + kCrLf + kCrLf +
                              QStringLiteral("Continuar?"),
                          MsgStyle::YesNo | MsgStyle::Question, titulo) != AnswerYes)
        return;
    cursor(true);
    int asociados = 0, yaEstaban = 0;
    QString problemas;
    for (int f : filas) {
        const QString id = g.TextMatrix(f, GrillaPrecios::IdArticulo).trimmed();
        QString codigo = g.TextMatrix(f, GrillaPrecios::CodigoProveedor).trimmed();
        // The row's article as its row holds it.
        QString clave = g.ClaveArticulo(f), costo, cuentaAsoc = cuenta, moneda = QStringLiteral("1"), mensaje;
        ResultadoAsociacion resultado = ResultadoAsociacion::Rechazada;
        ado::Recordset rs;
        bool leido = false;
        if (rs.open(QStringLiteral("SELECT TOP 1 IDARTICULO, COSTO FROM V_MA_ARTICULOS WITH(NOLOCK) WHERE ") +
                        CondicionCodigoArticulo(),
                    gDB().gCnn, ValoresClaveArticulo(clave)) &&
            !rs.eof()) {
            clave = CodigoLeido(TextoCampo(rs.value(0)));
            // The cost comes from the stored article, not from the imported row, whose new price
            // may not have been applied yet.
            costo = TextoAMoneda(TextoCampo(rs.value(1))).toString();
            leido = true;
        }
        rs.close();
        gDB().gCnn.errors().clear();
        if (!leido) {
            // Without its cost the row would be listed at 0: it goes to the problems instead.
            problemas += QStringLiteral("- ") + id + QStringLiteral(" (") + codigo +
                         QStringLiteral("): no se pudo leer el costo del articulo") + kCrLf;
        } else if (AsociarArticuloProveedor(clave, costo, cuentaAsoc, codigo, moneda, mensaje, false,
                                            &resultado)) {
            ++asociados;
        } else if (resultado == ResultadoAsociacion::YaEstaba) {
            // Said by the association itself: a database that refuses the row (a unique index)
            // is a problem to list, whatever its message says.
            ++yaEstaban;
        } else {
            problemas += QStringLiteral("- ") + id + QStringLiteral(" (") + codigo + QStringLiteral("): ") +
                         mensaje + kCrLf;
        }
        // Rows with problems are not counted here, so 10 rows with 2 problems end at "8 de 10".
        estado(QStringLiteral("Asociando codigos: ") + QString::number(asociados + yaEstaban) +
               QStringLiteral(" de ") + total);
        if (alCambiarEstado)
            alCambiarEstado();
    }
    cursor(false);
    // The row shown may have gained a link, so its list is read again; with no row loaded there is
    // nothing to refresh.
    if (mFilaPanel > 0)
        CargarListasArticulo(ClavePanel());
    estado(QStringLiteral("Codigos asociados: ") + QString::number(asociados) +
           QStringLiteral(", ya estaban: ") + QString::number(yaEstaban) + QLatin1Char('.'));
    QString resumen = QStringLiteral("Codigos asociados: ") + QString::number(asociados) + kCrLf +
                      QStringLiteral("Ya estaban asociados: ") + QString::number(yaEstaban);
    if (!problemas.isEmpty())
        resumen += kCrLf + kCrLf + QStringLiteral("Con problemas:") + kCrLf + problemas.left(1500);
    dialogs().message(resumen, problemas.isEmpty() ? MsgStyle::Information : MsgStyle::Exclamation, titulo);
}

// Takes the barcode from the grid row, not from the panel's box, and falls back to the supplier's
// code when the row brings none.
void PanelArticulo::cmdArtCodBarra_Click()
{
    const QString id = txtArtCodigo.trimmed();
    if (id.isEmpty() || mFilaPanel == 0)
        return;
    const QString titulo = QStringLiteral("Codigo de barras");
    const GrillaPrecios& g = a.grdPrecios;
    QString codigo = g.TextMatrix(mFilaPanel, GrillaPrecios::CodigoBarra).trimmed();
    if (codigo.isEmpty())
        codigo = g.TextMatrix(mFilaPanel, GrillaPrecios::CodigoProveedor).trimmed();
    if (codigo.isEmpty()) {
        dialogs().message(QStringLiteral("El renglon no trae codigo de barras ni codigo del proveedor."),
                          MsgStyle::Information, titulo);
        return;
    }
    constexpr int kMaximo = 15;
    // A code of 15 characters is accepted and one of 16 is refused outright; cutting it would
    // store a different code.
    if (codigo.size() > kMaximo) {
        dialogs().message(QStringLiteral("El codigo ") + codigo +
                              QStringLiteral(" es demasiado largo para el codigo de barras (maximo ") +
                              QString::number(kMaximo) + QStringLiteral(")."),
                          MsgStyle::Exclamation, titulo);
        return;
    }
    QString pregunta = QStringLiteral("Grabar ") + codigo +
                       QStringLiteral(" como codigo de barras del articulo ") + id + QLatin1Char('?');
    // The question names the barcode about to be replaced, if there is one.
    if (!txtArtCodigoBarra.trimmed().isEmpty())
        pregunta += kCrLf + QStringLiteral("(Hoy tiene ") + txtArtCodigoBarra.trimmed() + QLatin1Char(')');
    if (dialogs().message(pregunta, MsgStyle::YesNo | MsgStyle::Question, titulo) != AnswerYes)
        return;
    QString error;
    const std::optional<ArticuloGuardado> guardadoArt = guardado(ClavePanel(), error);
    // The lookup and the update share `error`, so the message below gives the reason of whichever
    // failed.
    if (!guardadoArt ||
        !ejecutarLote({QStringLiteral("UPDATE V_MA_ARTICULOS SET CODIGOBARRA=") + texto(codigo) +
                       QStringLiteral(" WHERE IdArticulo=") + texto(guardadoArt->codigo)},
                      error, sinCambios(id))) {
        // A rejected update is said: the old barcode stays in the panel.
        dialogs().message(QStringLiteral("No se pudo actualizar el codigo de barras.") + kCrLf + error,
                          MsgStyle::Exclamation, titulo);
        return;
    }
    // The box changes only after the database has accepted the new code.
    txtArtCodigoBarra = codigo;
    estado(QStringLiteral("Codigo de barras del articulo ") + id + QStringLiteral(" actualizado."));
}

} // namespace corvina::importassistant
