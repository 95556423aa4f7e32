#pragma once
// The price-import assistant with no window: its state (supplier, list, attached file, the read
// document), the three steps of its wizard, the readers that fill the review grid (the reader's
// JSON, the list's own statement, the sheet's headers), the supplier's detection and
// configuration, and "SINCRONIZAR", which creates an invoice's new articles and hands the draft
// of the marked rows back to the main window. The window is a thin view over this object.

#include "importassistant/ComparadorArticulos.h"
#include "importassistant/DeteccionProveedor.h"
#include "importassistant/DocumentoJson.h"
#include "importassistant/GrillaPrecios.h"
#include "importassistant/LectorIA.h"
#include "importassistant/LectorTitulos.h"
#include "importassistant/ModAsistenteFactura.h"
#include "importassistant/ServiciosAsistente.h"
#include "importassistant/ValorPrecio.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace corvina::importassistant {

class AsistenteImportarPrecios {
public:
    AsistenteImportarPrecios();

    // --- What the window shows ---------------------------------------------------------------
    QString txtLista, txtProveedor, txtArchivo, txtArchivoAsistente;
    QString txtProveedorToolTip;
    QString lblProveedorDetectado = QStringLiteral("El proveedor se detectara al leer el archivo.");
    QString lblEstado = QStringLiteral("Seleccione un archivo para comenzar.");
    QString lblAsistenteDetalle;
    bool chkBloquearAltas = false;
    bool chkBloquearAltasHabilitado = true;
    bool cmdConfirmarHabilitado = false;
    bool cmdSincronizarAhoraHabilitado = false;
    GrillaPrecios grdPrecios;

    // --- State ---------------------------------------------------------------------------------
    int mPaso = 1;
    QString mCuentaProveedor, mProveedoresAsociados;
    bool mBloquearAltas = false, mBloqueoGlobal = false;
    QString mColumnaPrecio = QStringLiteral("COSTO");
    QString mRutaJson;
    QString mDocumentoJson; // the document mRutaJson was read from
    bool mFilasDesdeJson = false, mEsFactura = false;
    DatosFactura mFactura;
    CabeceraDocumento mCab;
    double mDescuentoLista = 0;
    // Whether the list's stored discount is a number; when not, the user is told so.
    bool descuentoLegible() const;
    QString mOtrasConfiguraciones;
    QStringList mFilasRechazadas; // rows of the last reading left out, with the reason

    // --- How the attached workbook is read ------------------------------------------------------
    // With the list's configuration, or by the file's headings; unknown before the reading when
    // the list's script prepares the file first (or for a document for the AI reader).
    enum class Lectura { SinRevisar, Configuracion, Titulos };
    Lectura mLectura = Lectura::SinRevisar;
    // Why the list's configuration does not read the file ("" when it does, or there is none).
    QString mConfiguracionNoLee;
    std::vector<ColumnaPrecio> mPreciosPosibles; // headings of the file that could be the price
    ColumnaPrecio mPrecioTitulos;                // the one the reading by headings takes
    ColumnaPrecio mPrecioElegido;                // the user's choice; column 0: the headings' rules
    // Works out, before step 2 is shown, how the attached file is going to be read.
    void RevisarLectura();
    // What step 2 says of it ("" when there is nothing to say yet).
    QString TextoLectura() const;
    // More than one heading could be the price, and the reading goes by headings.
    bool PuedeElegirPrecio() const;
    // The user takes another of mPreciosPosibles as the price, for the next processing.
    void ElegirPrecio(int indice);

    // --- Hooks ---------------------------------------------------------------------------------
    VentanaPrincipalAsistente* principal = nullptr;
    std::shared_ptr<ComparadorArticulos> comparador;
    // The view repaints (status line, detail text) and processes pending events.
    std::function<void()> alCambiarEstado;
    // The grid's filter (the view's); run after each processing.
    std::function<void()> alAplicarFiltro;
    int limiteLectorMs = kLimiteLectorMs;

    // --- Opening -------------------------------------------------------------------------------
    void Form_Load();
    void InicializarDesdeLista(const QString& nombreLista, const QString& cuentaProveedor,
                               bool soloModificaciones, const QString& proveedoresAsociados);
    void ResolverProveedor(bool apertura);
    // The article column compared as the current price: PRECIO1..PRECIO8 by the setting
    // "ClasePrecioListaProv", else COSTO (no other text reaches a statement).
    void ColumnaPrecioActual();
    void FijarBloqueoAltas(bool soloModificaciones);
    void MostrarEstado(const QString& texto);
    void MostrarDetalle(const QString& texto);
    ContextoComparacion contexto() const;

    // --- Wizard --------------------------------------------------------------------------------
    // Step 1 "Siguiente": reads the file, detects its supplier; true when step 2 follows.
    bool ContinuarPaso1();
    // Step 2 "Procesar y revisar": runs the list's pre-process; true when the review follows
    // (the caller then processes the file).
    bool ContinuarPaso2();
    void Atras();
    // "Ver / cambiar proveedor...".
    bool CambiarProveedor();

    // --- Readers -------------------------------------------------------------------------------
    static bool EsDocumentoIA(const QString& ruta);
    QString ProcesarDocumentoIA(const QString& ruta);
    void DetectarProveedorJson(const QString& rutaJson);
    bool ConfirmarProveedor();
    bool CargarFilasJson(const QString& rutaJson);
    bool LeerConConfiguracion(const QString& ruta);
    bool LeerPorTitulos(const QString& ruta);
    bool AbrirLibroYDetectar(const QString& ruta);
    void AplicarDeteccion(const ResultadoDeteccion& r);
    void BuscarConfiguracionProveedor(const QString& cuenta);
    bool EjecutarPreProcesoLista();
    QString ResumenConfiguracionActual() const;
    // "Procesar y comparar".
    void Procesar();

    // --- Review ---------------------------------------------------------------------------------
    QString filtroTexto;
    int filtroVista = 0; // 0 Todos, 1 Existentes, 2 Nuevos, 3 Revisar
    bool soloSeleccionados = false;
    std::vector<bool> visibles; // by grid row, from the last filtering
    void AplicarFiltroModelo();
    bool EsVisible(int fila) const;
    // "Generar borrador" and "SINCRONIZAR" follow the marks.
    void RefrescarBotones();
    // "Seleccionar visibles" / "Quitar seleccion".
    void MarcarVisibles(bool marcar);
    // "Marcar alta de nuevos".
    void AltaNuevos();
    // "Buscar candidatos visibles".
    void BuscarCandidatos();
    // The article chosen in the lookup for a row.
    void ElegirArticulo(int fila, const QString& idArticulo);
    // The units per bundle of a row typed by the user, remembered for the supplier and article.
    void EditarUdsXBl(int fila);
    bool mTablaUdsXBlVerificada = false;
    // The "Bloquear altas" box, ticked or cleared by the user.
    void BloquearAltasPorUsuario(bool bloquear);

    // "Generar borrador": the marked rows into a workbook saved where the user chooses; true when
    // it was written with at least one row.
    bool GenerarBorradorManual();

    // --- SINCRONIZAR ---------------------------------------------------------------------------
    // True when the draft was handed back to the main window (the window then closes).
    bool SincronizarAhora();
    bool ProcesarFacturaCompra(int existentes, int nuevos, const QString& lista);
    int AltaArticulosFactura(QString& errores);

private:
    // The attached workbook, with the list's configuration when it reads the file, else by its
    // headings.
    bool leerArchivo(const QString& ruta);
    bool entregarBorrador(const QString& lista);
    bool leerPorTitulos(const QString& ruta);
    // One incoming row into the grid; false when a figure of it is out of range (the row is
    // left out and noted in mFilasRechazadas).
    bool comparar(const QString& codigo, const QString& barra, const QString& descripcion, Money precio,
                  double udsXBl);
    // A row read from a file: compared when it names something, no code, bar code or
    // description of it holds an error value (`celdaError`, MotivoCeldasError) and its price is an
    // amount above 0; else noted in mFilasRechazadas with the reason (an empty price is a heading
    // and is skipped). True when the row reached the grid.
    bool compararLeido(const QString& codigo, const QString& barra, const QString& descripcion,
                       const LecturaPrecio& precio, const QString& textoPrecio, const QString& celdaError);
    void anotarRechazada(const QString& codigo, const QString& barra, const QString& descripcion,
                         const QString& textoPrecio, const QString& motivo);
    // The rows left out while reading, said once the reading ends.
    void avisarRechazadas();
};

} // namespace corvina::importassistant
