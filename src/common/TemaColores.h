#pragma once
// The rules of the window theme that need no window: colours as the family stores them
// (32-bit, red in the lowest byte), the six palettes, colour mixing, the dark-colour test, the
// role of a command button, the command-bar style and the label rule. AplicarEstilo (Tema.h)
// applies them to Qt widgets.

#include <QString>
#include <cstdint>
#include <optional>

namespace corvina {

// A colour as the family stores it: red in the lowest byte, green in the second, blue in the
// third. A value with the high bit set is a system colour reference.
using ColorVB = std::int32_t;

constexpr ColorVB ColorRGB(int rojo, int verde, int azul)
{
    return static_cast<ColorVB>((rojo & 0xFF) | ((verde & 0xFF) << 8) | ((azul & 0xFF) << 16));
}

constexpr ColorVB kColorBlanco = 0xFFFFFF;
constexpr ColorVB kColorNegro = 0;
// The button-face system colour; never resolved by the rules, only by the widget layer.
constexpr ColorVB kColorCaraBoton = static_cast<ColorVB>(0x8000000F);
// Face colours that buttons take by their role, mixed into the palette's button colour.
constexpr ColorVB kColorAceptar = ColorRGB(46, 160, 67);
constexpr ColorVB kColorRechazar = ColorRGB(196, 57, 57);
constexpr float kFactorRol = 0.55f;
// Background of the family's main frame under theme 1.
constexpr ColorVB kFondoMarcoOscuro = ColorRGB(38, 40, 42);

// Channels as the family's colour routines read them: red the lowest byte, green and blue from
// a division of the signed value that truncates toward zero, keeping the low eight bits.
int CanalRojo(ColorVB color);
int CanalVerde(ColorVB color);
int CanalAzul(ColorVB color);

struct Paleta {
    ColorVB ColorFondo;      // form background
    ColorVB ColorFondoFijo;  // fixed cells of a grid
    ColorVB ColorEntrada;    // input boxes, lists and grids
    ColorVB ColorTexto;      // text of most controls
    ColorVB ColorTextoMarco; // frame captions
    ColorVB ColorBoton;      // base face of flat buttons
    ColorVB ColorTextoBoton; // button text when the flat look is off
    ColorVB ColorGrilla;     // grid lines
    ColorVB ColorGrillaFija; // grid lines of the fixed cells
    bool operator==(const Paleta&) const = default;
};

// The palette of a theme number: 0 to 4 have their own, any other number the common one.
Paleta PaletaSegunTema(int tema);

// The command-bar style (1 to 5) of a theme number: 0..4 give 1..5, any other 2.
int EstiloBarraSegunTema(int tema);

// colour1 + factor x (colour2 - colour1) per channel, in double precision, rounded halves to
// even (kept within 0..255).
ColorVB MezclarColor(ColorVB color1, ColorVB color2, float factor);

// Luminance 0.299 R + 0.587 G + 0.114 B below 140.
bool EsColorOscuro(ColorVB color);

// Button roles.
enum RolBotonTipo : int { RolNeutro = 0, RolAceptar = 1, RolRechazar = 2 };
// The role from what a button says of itself: Cancel first, then Default, then the accept
// words of the caption, then the reject words ("Guardar y salir" accepts).
int RolSegunBoton(bool cancel, bool porDefecto, const QString& caption);

// The face of a flat button of that role under that palette, and its text colour.
ColorVB CaraBoton(const Paleta& paleta, int rol);
ColorVB TextoSobre(ColorVB fondo);

// The theme number read from the INI text: the leading number rounded to an integer, halves to
// even; a text without a leading number gives 0; a value outside the 16-bit range keeps
// `anterior`.
int TemaDesdeTexto(const QString& texto, int anterior);

// What the theme does to a label. Labels named "LblDescAux", "LblTotal" or "LblVuelto" are left
// alone (std::nullopt); the others, by their text colour and background.
struct EstiloEtiqueta {
    ColorVB colorTexto;
    bool opaca;                        // BackStyle 1
    std::optional<ColorVB> colorFondo; // only when the rule sets it
    bool operator==(const EstiloEtiqueta&) const = default;
};
std::optional<EstiloEtiqueta> EstiloParaEtiqueta(const QString& nombre, ColorVB colorTexto, bool opaca,
                                                 ColorVB colorFondo, const Paleta& paleta);

} // namespace corvina
