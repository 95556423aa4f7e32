#pragma once
// The most used settings of the family's shared modules, loaded once per start into program-wide
// variables that later code tests instead of reading the settings table. A setting changed while
// the program runs reaches these variables only at the next start.

#include "platform/koranet/Money.h"

#include <QString>
#include <cstdint>

namespace corvina {

// ---- Sign-in values set by start-up and read here ----------------------------------------
// The unattended list name of the start-up parameter string ("@ParametroAdicional").
inline QString gParametroAdicional;
// The application user's business unit; "   1" when the user has none.
inline QString gUNegocio;

// ---- Start-up settings ----------------------------------------------------------------------
inline bool gMostrarStockEnConsultas = false;
inline QString gTituloClientes;
inline QString gTituloProveedores;
inline bool gExigeClaveConsultaLikeArticulos = false;
inline bool gUsaConsultaLike = false;
inline QString gCantidadDecimales;
inline bool gUsaMultiplesMonedas = false;
inline bool gUsaFacturaProforma = false;
inline bool gUsaCCosto = false;
inline bool gUsaStkStockUdkg = false;
inline QString gUnidadM3;
inline QString gUnidadBL;
inline QString gUnidadKG;
inline std::int16_t gPeriodo = 0;
inline bool gRazonSocialPorUneg = false;
inline bool gValidaCodigoBarra = false;
// Window colours as 0x00BBGGRR numbers; start-up starts them as white and black.
inline std::int32_t gColorFondo = 16777215;
inline std::int32_t gColorLetra = 0;
inline bool gModuloOrdenDeTrabajo = false;
inline bool gVModificaCPrecio = false;
inline bool gCModificaCPrecio = false;
inline bool gMaderera = false;
inline QString gMadTiras;
inline QString gMadP2;
inline QString gMadML;
inline QString gMadM2;
inline QString gMadHojas;
inline QString gMadMLP2;
inline QString gMadM2P2;
inline QString gMadMLM2;
inline QString gCuentaCtroDist;
inline Money gMaxDto;
inline Money gMaxDtoProforma;
inline bool gPideClaveStockNeg = false;
inline bool gPideClaveMarkUpBase = false;
inline bool gPideClaveLimiteCredito = false;
inline bool gSSBloqueoActivo = false;
inline bool gUtilizarFechaDia = false;
inline bool gAsignacionAutomaticaDeLoteING = false;
inline bool gAsignacionAutomaticaDeLoteINGOP = false;
inline QString gTopDefault;
// The task-mask file beside the program; nothing in this program reads it.
inline QString gRutaMascaraTareas;
// The user's price class, without commas; nothing in this program reads it.
inline QString gClasePUsa;

// Colours the load writes when background and letters would be equal, and the ones it uses in
// place of cyan and black backgrounds.
constexpr std::int32_t kColorFondoPredeterminado = 16774118; // RGB 230, 243, 255
constexpr std::int32_t kColorFondoCian = 16776960;           // RGB 0, 255, 255
constexpr std::int32_t kColorFondoCrema = 15072511;          // RGB 255, 252, 229

// Loads the variables above (and gSSConfidencialidad, gCondicionIvaEmpresa, gCondIvaEmpresa,
// gTablaConfiguracion) from the main database. `rutaPrograma` is the program folder with its
// trailing separator. Every failing step is skipped; the load never stops start-up.
void CfgMasUsadas(const QString& rutaPrograma);

} // namespace corvina
