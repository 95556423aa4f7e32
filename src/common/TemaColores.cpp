/*
 * Computes the theme's colours and roles from plain values, with no widget involved.
 * PaletaSegunTema turns a theme number into the palette that CaraBoton and EstiloParaEtiqueta draw
 * from. CaraBoton also takes a role, as RolSegunBoton gives it, and tints the base face through
 * MezclarColor. TextoSobre then picks black or white for a background by its luminance.
 */
#include "common/TemaColores.h"

#include "platform/koranet/KoraUtil.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace corvina {

int CanalRojo(ColorVB color)
{
    return color & 0xFF;
}

int CanalVerde(ColorVB color)
{
    // A shift would differ from this division for negative values: -1 / 256 is 0, so -1 reads as
    // green 0, where a shift would give 255. The same holds for blue.
    return (color / 256) & 0xFF;
}

int CanalAzul(ColorVB color)
{
    return (color / 65536) & 0xFF;
}

Paleta PaletaSegunTema(int tema)
{
    // The values are positional and follow the field order of Paleta, so a field added or moved
    // there must be added or moved in each of these lists.
    switch (tema) {
    case 0:
        return {ColorRGB(239, 245, 250), ColorRGB(214, 228, 240), ColorRGB(255, 255, 255),
                ColorRGB(34, 48, 62),    ColorRGB(78, 94, 110),   ColorRGB(216, 229, 242),
                ColorRGB(28, 44, 60),    ColorRGB(210, 222, 234), ColorRGB(184, 202, 218)};
    case 1:
        return {ColorRGB(205, 208, 211), ColorRGB(184, 188, 192), ColorRGB(242, 243, 244),
                ColorRGB(0, 0, 0),       ColorRGB(20, 20, 20),    ColorRGB(218, 220, 222),
                ColorRGB(0, 0, 0),       ColorRGB(198, 202, 206), ColorRGB(170, 176, 182)};
    case 2:
        return {ColorRGB(242, 241, 225), ColorRGB(220, 218, 200), ColorRGB(255, 255, 244),
                ColorRGB(58, 56, 46),    ColorRGB(95, 92, 76),    ColorRGB(224, 221, 205),
                ColorRGB(54, 52, 42),    ColorRGB(212, 208, 188), ColorRGB(188, 184, 164)};
    case 3:
        return {ColorRGB(238, 238, 244), ColorRGB(222, 222, 232), ColorRGB(255, 255, 255),
                ColorRGB(48, 48, 62),    ColorRGB(86, 86, 104),   ColorRGB(220, 220, 232),
                ColorRGB(42, 42, 56),    ColorRGB(210, 210, 222), ColorRGB(188, 188, 206)};
    case 4:
        return {ColorRGB(235, 236, 238), ColorRGB(218, 220, 222), ColorRGB(255, 255, 255),
                ColorRGB(42, 44, 46),    ColorRGB(88, 90, 92),    ColorRGB(218, 221, 224),
                ColorRGB(36, 38, 40),    ColorRGB(210, 212, 214), ColorRGB(188, 192, 196)};
    default:
        return {ColorRGB(244, 245, 247), ColorRGB(232, 235, 239), ColorRGB(255, 255, 255),
                ColorRGB(38, 42, 46),    ColorRGB(86, 90, 96),    ColorRGB(224, 229, 234),
                ColorRGB(34, 38, 42),    ColorRGB(214, 219, 224), ColorRGB(190, 198, 206)};
    }
}

int EstiloBarraSegunTema(int tema)
{
    return (tema >= 0 && tema <= 4) ? tema + 1 : 2;
}

// Moves c1 toward c2 by the factor: from 224 to 46 with 0.55 it is 224 - 97.9 = 126.1, so 126.
// Halves go to the even side: 10 and 11 with 0.5 give 10, 10 and 13 give 12. The clamp matters
// when the factor lies outside 0 to 1, because ColorRGB keeps just the low eight bits and 256
// would wrap to 0.
static int MezclarCanal(int c1, int c2, float factor)
{
    // The default rounding mode of nearbyint rounds halves to the even neighbour.
    const double valor = std::nearbyint(c1 + static_cast<double>(factor) * (c2 - c1));
    return static_cast<int>(std::clamp(valor, 0.0, 255.0));
}

ColorVB MezclarColor(ColorVB color1, ColorVB color2, float factor)
{
    return ColorRGB(MezclarCanal(CanalRojo(color1), CanalRojo(color2), factor),
                    MezclarCanal(CanalVerde(color1), CanalVerde(color2), factor),
                    MezclarCanal(CanalAzul(color1), CanalAzul(color2), factor));
}

bool EsColorOscuro(ColorVB color)
{
    // The weights add up to 1, so the result stays on the 0 to 255 scale of the channels. Pure
    // green gives about 149.7 and counts as light; pure red gives about 76.2 and counts as dark.
    const float luminancia =
        static_cast<float>(0.299 * CanalRojo(color) + 0.587 * CanalVerde(color) + 0.114 * CanalAzul(color));
    return luminancia < 140.0f;
}

int RolSegunBoton(bool cancel, bool porDefecto, const QString& caption)
{
    if (cancel)
        return RolRechazar;
    if (porDefecto)
        return RolAceptar;
    static const QStringList aceptar = {QStringLiteral("ACEPTAR"),   QStringLiteral("CARGAR"),
                                        QStringLiteral("GUARDAR"),   QStringLiteral("GRABAR"),
                                        QStringLiteral("CONFIRMAR"), QStringLiteral("CONECTAR")};
    static const QStringList rechazar = {QStringLiteral("CANCELAR"), QStringLiteral("BORRAR"),
                                         QStringLiteral("ELIMINAR"), QStringLiteral("SALIR"),
                                         QStringLiteral("CERRAR")};
    // The words are searched anywhere in the caption, so "&Guardar" matches despite its access key
    // mark. The accept list is searched in full before the reject list, which settles captions
    // that hold words of both.
    const QString texto = caption.toUpper();
    for (const QString& palabra : aceptar)
        if (texto.contains(palabra, Qt::CaseInsensitive))
            return RolAceptar;
    for (const QString& palabra : rechazar)
        if (texto.contains(palabra, Qt::CaseInsensitive))
            return RolRechazar;
    return RolNeutro;
}

ColorVB CaraBoton(const Paleta& paleta, int rol)
{
    // The tint is mixed into the palette's own face, so one role looks different per theme. Under
    // the common palette the accept face becomes (126, 191, 142), with luminance near 166, and
    // TextoSobre gives it black text.
    switch (rol) {
    case RolAceptar:
        return MezclarColor(paleta.ColorBoton, kColorAceptar, kFactorRol);
    case RolRechazar:
        return MezclarColor(paleta.ColorBoton, kColorRechazar, kFactorRol);
    default:
        return paleta.ColorBoton;
    }
}

ColorVB TextoSobre(ColorVB fondo)
{
    return EsColorOscuro(fondo) ? kColorBlanco : kColorNegro;
}

int TemaDesdeTexto(const QString& texto, int anterior)
{
    const double valor = std::nearbyint(Val(texto));
    // The range is tested on the double, before the cast, because converting a value that does not
    // fit an int is undefined. "2.5" gives 2, while "40000" returns the previous theme.
    if (!std::isfinite(valor) || valor < std::numeric_limits<std::int16_t>::min() ||
        valor > std::numeric_limits<std::int16_t>::max())
        return anterior;
    return static_cast<int>(valor);
}

std::optional<EstiloEtiqueta> EstiloParaEtiqueta(const QString& nombre, ColorVB colorTexto, bool opaca,
                                                 ColorVB colorFondo, const Paleta& paleta)
{
    // An empty result here means the label is not touched at all; an empty colorFondo in the
    // results below means only that the rule sets no background.
    if (EnLista(nombre,
                {QStringLiteral("LblDescAux"), QStringLiteral("LblTotal"), QStringLiteral("LblVuelto")}))
        return std::nullopt;
    // Any text colour but white takes the palette's text and turns the label transparent, even if
    // it was opaque.
    if (colorTexto != kColorBlanco)
        return EstiloEtiqueta{paleta.ColorTexto, false, std::nullopt};
    // A white label with its own background keeps it, and the text turns black when that
    // background is light.
    if (opaca)
        return EstiloEtiqueta{TextoSobre(colorFondo), true, std::nullopt};
    // White text on a transparent background would vanish on the light themes.
    return EstiloEtiqueta{kColorBlanco, true, kColorNegro};
}

} // namespace corvina
