#pragma once
// The SQL Server statements of the journal-entry rules, built from values that are already
// safe: numbers parsed as integers, texts passed through textoSQL, dates through fechaSQL. The
// SQLite family database runs the same text through its translator.

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

namespace corvina::asiento::sentencias {

// Periods and fiscal years.
QString ultimoAjuste(std::int64_t periodo);
QString ejercicio(std::int64_t periodo);
QString ejercicios();
QString ejerciciosAnteriores(std::int64_t periodo);
QString movimientosFueraPeriodo(std::int64_t periodo, const QDate& desde, const QDate& hasta);

// Entry numbers: the blank register type also takes the type "ÿRS".
QString ultimoNumeroAsiento(std::int64_t mes, std::int64_t periodo, const QString& tipoReg);

// Vouchers. `codigo` is the voucher type laid out in 4 characters.
QString librosComprobante(const QString& codigo, const std::optional<QString>& unidad);
// Search 1 (with the date), 2 (with the subdiary) and 3 (without it). `fecha` is a date
// literal or ''.
QString buscaComprobante(int busqueda, const QString& subdiario, const QString& codigo,
                         const QString& sucursal, const QString& numero, const QString& letra,
                         const QString& fecha, const QString& cuenta);
QString tipoComprobante(const QString& codigo);
QString lineasComprobante2(const QString& tc, const QString& suc, const QString& nro, const QString& letra,
                           std::int64_t nroAsiento, std::optional<std::int64_t> periodo, std::int64_t mes,
                           const std::optional<QString>& proveedor);
QString lineasComprobante(const QString& tc, const QString& suc, const QString& nro, const QString& letra,
                          const std::optional<QString>& proveedor);

// Subdiaries.
QString controlesSubdiario(const QString& subdiario, std::int64_t periodo);
QString comprobantesSubdiario(const QString& subdiario);
QString asientoResumen(const QString& subdiario, std::int64_t id, std::int64_t mes, std::int64_t periodo);
QString subdiariosDeTipo(const QString& tipo);

// Accounts and fixed assets.
QString cuentaImputable(const QString& codigo);
QString cuenta(const QString& codigo);
QString datosAdicionales(const QString& codigo);
QString ultimoBien();
QString ultimaNovedadBien(std::int64_t codigoBien);

// Subdiary report work table.
QString borraAuxiliar(const QString& usuario);
QString asientosSubdiario(const QString& tipoSub, const QDate& desde, const QDate& hasta);
QString lineasAsiento(const QString& tipoSub, std::int64_t numero, std::int64_t mes, std::int64_t periodo,
                      QChar lado);
QString agregaAuxiliar();

} // namespace corvina::asiento::sentencias
