#pragma once
// The family's journal-entry rule class: the current fiscal period and its fiscal years,
// entry numbers and their written forms, voucher books, letters and duplicates, subdiary
// checks, account and fixed-asset checks, and the subdiary report's work table (the only
// member that writes, in one transaction, and only the signed-in user's rows).
//
// Every member opens its own recordsets through gDB() and lets them go before it returns.
// Values that a statement writes without quotes (periods, months, entry numbers, asset codes)
// must be whole numbers: any other text is refused with error 13 before a statement is built.
// Members with an error handler show the operator error dialog for the statement that failed:
// Retry runs it again, Ignore goes on with the next one, any other answer returns what was
// assigned so far. A check whose reading failed never answers in its favour. The others raise
// NumberedError.

#include "platform/ado/Recordset.h"
#include "platform/ado/Value.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

namespace corvina {

// The book number of the book DatosComprobante found last; 0 after a call that found none.
inline std::int16_t gTalonario = 0;

class Lbc_Asiento {
public:
    // Reads the current period from the setting "PERIODO"; a missing or non-numeric setting
    // raises error 13.
    Lbc_Asiento();

    std::int16_t periodoActual() const { return mPeriodo; }

    // ---- Periods and fiscal years ------------------------------------------------------------
    void UltimoAjuste(QString& Fecha, QString& Periodo, ado::Value& NroAsiento);
    void EjercicioRango(QString& FhDesde, QString& FhHasta,
                        const std::optional<QString>& Periodo = std::nullopt);
    ado::Value FechaValidada(const QString& Campo, QString& mensaje, bool& lHayError);
    bool ValidaEstadoPeriodoActual(QString& mensaje, ado::Value* lCierre = nullptr,
                                   ado::Value* lCancelacion = nullptr, bool* lNoCreado = nullptr,
                                   const QString& Periodo = QString());
    // The zero date (30/12/1899) when there are no fiscal years.
    QDate FechaHastaUltimoPeriodo();
    bool ValidaRangoFechaEjercicio(const QString& Fecha_Desde, const QString& Fecha_Hasta,
                                   const std::optional<QString>& lPeriodo = std::nullopt);
    // Without an argument the current period is checked and nothing is written back.
    bool EjercicioAnteriorCerrado(QString* QueEjercicio = nullptr);
    bool ExistenMovFueraPeriodo(const QString& Periodo, const QString& NFecha_Desde,
                                const QString& NFecha_Hasta);
    // Days of the month; 0 for a month or year that forms no date (the search stops at day 1).
    static std::int16_t UltimoDiaMes(const QString& Mes, const QString& Anio);

    // ---- Entry numbers -----------------------------------------------------------------------
    std::int32_t UltimoNumeroAsiento(const QString& Mes,
                                     const std::optional<QString>& Tipo_Reg = std::nullopt,
                                     const std::optional<QString>& Periodo = std::nullopt);
    static QString FormatDisplayNroAsiento(const ado::Value& NroAsiento, const QDate& Fecha);
    static QString FormatNroAsiento(const QString& Nro_Con_Formato);
    static QString FMTNroAsiento(const QString& NroAsiento);
    // Text, or a 32-bit integer when Tipo is 2 or 3.
    static ado::Value EliminaCarNroAsiento(const QString& QueAsiento,
                                           const std::optional<int>& Tipo = std::nullopt,
                                           const std::optional<QString>& Char = std::nullopt);

    // ---- Vouchers ----------------------------------------------------------------------------
    void DatosComprobante(QString TC, QString& Suc, QString& Nro, QString& L,
                          const QString& Uneg = QString());
    QString DeterminaLetra(const QString& COND_IVA_CLIEN);
    bool ValidaComprobante(QString TC, QString Sucursal, QString& Numero, QString Letra, QString& mensaje,
                           QString* MesOP = nullptr, QString* NroAsiento = nullptr,
                           QString* FechaAsto = nullptr, const QString& Cuenta = QString(),
                           QString* PeriodoModif = nullptr);
    bool ComprobanteEntrada(const QString& TC);
    // `lrcsaux`, when given, receives the lines found.
    bool ExisteEnMVAsientos2(const QString& TC, const QString& Suc, const QString& Nro, const QString& L,
                             const ado::Value& TipoReg, const QString& NroAsiento, const QString& MesOP,
                             const QString& Periodo,
                             const std::optional<ado::Value>& Proveedor = std::nullopt,
                             ado::Recordset* lrcsaux = nullptr);
    bool ExisteEnMVAsientos(const QString& TC, const QString& Suc, const QString& Nro, const QString& L,
                            const std::optional<ado::Value>& Proveedor = std::nullopt,
                            ado::Recordset* lrcsaux = nullptr);

    // ---- Subdiaries --------------------------------------------------------------------------
    bool ValidaFechaSubdiario(const QString& Fecha, const QString& Subdiario);
    bool ValidaSubdiarioTC(const QString& Subdiario, const QString& TC);
    bool AsientoResumenAnulado(const QString& Subdiario, const QString& NroAsiento_ConFomato);
    bool ValidaTCRegistraciones(const QString& Tipo);

    // ---- Accounts and fixed assets -----------------------------------------------------------
    bool CuentaImputable(const QString& Cuenta);
    bool ExisteCuentas(const QString& Valor_Buscado, ado::Value* Tipo = nullptr,
                       ado::Value* NombreLeido = nullptr, ado::Value* BiendeUso = nullptr,
                       ado::Value* Ajustable = nullptr);
    bool ExisteDatosAdicionales(const QString& Valor_Buscado, ado::Recordset& LRsTmp);
    static std::int16_t CalculoDV(const ado::Value& Cuenta);
    QString UltimoIDBienDeUso();
    QString UltimoIDNovedadBienDeUso(const QString& CodigoBien);

    // ---- Subdiary report work table ----------------------------------------------------------
    void GeneraAuxiliarSubdiarios(QString& Fecha_Desde, const QString& Fecha_Hasta, const QString& TipoSub,
                                  const std::optional<ado::Value>& EsArchivoLegal = std::nullopt);

private:
    std::int16_t mPeriodo = 0;
};

} // namespace corvina
