#pragma once
// The saved state of a window's controls (see common/EstadoFormulario.h): controls are found and
// typed as common/ui/TemaControles.h describes.

#include "common/EstadoFormulario.h"

#include <QRect>

#include <optional>

class QWidget;

namespace corvina {

// The rows the window gives, in order: its controls' rows, then (only with an empty suffix)
// "Top", "Left", "Width" and "Height" of the window. Only rows whose TIPOOBJETO or NOMBRE
// equals the name filter (ignoring case) when there is one; list boxes only when `listas`.
// The first six values are cut to their column lengths.
std::vector<FilaConfigForm> FilasConfigFormulario(const QWidget& ventana, const QString& sufijo,
                                                  const QString& filtro, bool listas, const QString& usuario);

// Saves the window's state (its rows, GrabarFilasConfigFormulario) for gUsuarioSistema (for every user when
// the suffix holds "@") on gDB(): the old rows are replaced in one transaction, so a failure keeps the
// previous state. Returns false when the database refused (its errors stay in gDB().gCnn.errors()); nothing
// is shown.
bool GuardarConfigFormulario(const QWidget& ventana, const QString& sufijo = QString(),
                             const QString& filtro = QString(), bool listas = false);

// Gives the window the position and size that GuardarConfigFormulario last kept for it and for
// gUsuarioSistema, fitted to the screen it opens on (a size kept on a larger screen shrinks to this
// one, and the frame is whole on it); a position on no screen of this desktop keeps the window
// where it is. False when nothing was kept.
bool RestaurarGeometriaFormulario(QWidget& ventana);

// The position and size (the frame's) that GuardarConfigFormulario last kept for the window and
// for gUsuarioSistema, if any; and their removal.
std::optional<QRect> GeometriaGuardada(const QWidget& ventana);
void BorrarGeometriaGuardada(const QWidget& ventana);

} // namespace corvina
