#pragma once
// The article panel of the review, with no window: the master data of the current row's article
// (or what would be created from a row without one), its sale price and margin, the price lists
// that hold it, and the commands that save the article, create articles from rows, save the sale
// price, delete a price-list row, associate supplier codes and update the barcode. The window
// copies its boxes into these fields before a command and shows them back after it.

#include "importassistant/AsistenteImportarPrecios.h"

#include <QString>
#include <functional>
#include <vector>

namespace corvina::importassistant {

class PanelArticulo {
public:
    explicit PanelArticulo(AsistenteImportarPrecios& asistente) : a(asistente) {}

    // --- Fields (the window's boxes) -----------------------------------------------------------
    QString txtArtCodigo, txtArtTasaIVA, txtArtImpInterno, txtArtUdsBulto, txtArtUnidadBulto,
        txtArtUnidadVenta, txtArtPrecio1, txtArtPrecio2, txtArtPrecio3, txtArtCosto, txtArtDescripcion,
        txtArtProveedor, txtArtCodigoProv, txtArtPresentacion, txtArtObservaciones, txtArtCodigoBarra,
        txtArtPrecioVenta, txtArtUtilidad;
    bool chkArtExento = false, chkArtPesable = false;
    QString lblArtFila, lblArtUltCosto;
    QString lblArtPrecio1 = QStringLiteral("Precio Proveedor"), lblArtPrecio2 = QStringLiteral("Flete"),
            lblArtPrecio3 = QStringLiteral("Seguro"), lblArtPrecioVenta = QStringLiteral("Precio venta");
    QString lblArtListas = QStringLiteral("Listas del articulo");
    QString fraArticulo = QStringLiteral("Articulo de la fila seleccionada");
    struct ItemLista {
        QString texto;
        int id = 0;
    };
    std::vector<ItemLista> lstArtListas;
    bool cmdArtAlta = false, cmdArtAltaTodo = false, cmdArtModificar = false, cmdArtAsociar = false,
         cmdArtAsociarTodo = false, cmdArtCodBarra = false;
    bool precioVentaHabilitado = true;

    // The box at an index of the window's array (0..17); nullptr outside it.
    QString* Campo(int indice);

    // --- State ---------------------------------------------------------------------------------
    int mFilaPanel = 0;
    // The panel's article as its row holds it (the stored code as read), empty without one.
    QString mClaveArticulo;
    // The code the article commands address: the loaded article, or a code typed over it.
    QString ClavePanel() const;
    bool mCargandoPanel = false, mSinConfirmar = false;
    bool mRetail = false, mVentaConIva = false;
    QString mClaseVenta = QStringLiteral("1"), mListaVenta, mNombreListaVenta;
    // The sale list's code as its header row holds it (this program's layout when there is none).
    QString mCodigoListaVenta;

    // --- Hooks ---------------------------------------------------------------------------------
    // Shows a row (the window's refresh, which also moves the highlight); by default the load.
    std::function<void(int fila, bool aunOculta)> mostrarFila;
    // The view repaints and processes pending events (long commands).
    std::function<void()> alCambiarEstado;
    // Hourglass pointer on/off.
    std::function<void(bool)> ocupado;

    // --- Set-up, clearing and loading ----------------------------------------------------------
    void PrepararPanelArticulo();
    void LimpiarPanelArticulo();
    void CargarPanelArticulo(int fila, bool aunOculta);
    // The load with the sale price and the last cost date.
    void Refrescar(int fila, bool aunOculta);
    void MostrarFilaEnPanel(int fila, bool aunOculta);
    // The F2 action; nothing while the wizard is on screen.
    void AccionRapidaArticulo(bool asistenteVisible);

    // --- Article save and creation ---------------------------------------------------------------
    bool GrabarArticulo(const QString& idArticulo, bool completo, QString& error);
    bool AltaArticuloFila(int fila, bool preguntar, QString& mensaje);
    void cmdArtAlta_Click();
    void cmdArtAltaTodo_Click();
    void cmdArtModificar_Click();

    // --- Sale price ------------------------------------------------------------------------------
    void PrepararPrecioVenta();
    QString NombreClasePrecio(const QString& clase) const;
    QString DestinoPrecioVenta() const;
    double FactorIva() const;
    void CalcularPrecioVentaPanel();
    void CalcularUtilidadPanel();
    void CargarPrecioVentaActual();
    void CargarUltimoCosto();
    // A box of the array was edited by the user.
    void txtArt_Change(int indice);
    // Enter in the sale price or margin box; true when the key was taken.
    bool txtArt_Enter(int indice);
    bool GrabarPrecioVenta(const QString& idArticulo, QString& mensaje);
    // Saves the sale price and moves to the next visible row.
    void GrabarPrecioVentaFila();
    void CopiarPrecioVentaAlPanel();

    // --- Price lists, supplier code, barcode -----------------------------------------------------
    void CargarListasArticulo(const QString& idArticulo);
    void lstArtListas_DblClick(int indice);
    void cmdArtAsociar_Click();
    void cmdArtAsociarTodo_Click();
    void cmdArtCodBarra_Click();

private:
    AsistenteImportarPrecios& a;
    void estado(const QString& texto);
    void cursor(bool espera);
    void reasignar(int fila, const QString& clave);
    bool grabarArticulo(const QString& idArticulo, bool completo, QString& error);
    bool grabarPrecioVenta(const QString& idArticulo, QString& mensaje);
};

} // namespace corvina::importassistant
