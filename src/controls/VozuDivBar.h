#pragma once
// What the command bar reads of its surroundings, and the rules it draws by: the colour styles,
// the shared INI file "hx417pl.ini" (caption font, the user's colour style, the icon folder),
// the current user and database, the store of the host form's saved properties, the keys that
// have a base icon and the fitting of a caption into a width. No widgets here.

#include "common/TemaColores.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace corvina {

inline constexpr char kArchivoIniBarra[] = "hx417pl.ini";

// The three colours of a style.
struct PaletaBarra {
    ColorVB NormalBackColor;
    ColorVB ActiveBackColor;
    ColorVB ActiveBarColor;
};

// A number from 1 to 5 stays, anything else gives 2.
int NormalizeStyle(int numero);
// The palette of a style number (normalized first), and the dark editor-like one.
PaletaBarra PaletaEstilo(int estilo);
PaletaBarra PaletaEstiloVSCode();

int ClampColorChannel(int valor);
// Each channel plus `cantidad`, kept within 0..255.
ColorVB ShadeColor(ColorVB color, int cantidad);
// Weighted luminance above 204.
bool IsLightColor(ColorVB color);

// One value of an INI file: a bare name is looked for in the program folder; a missing file,
// section or key and an empty value give `porDefecto`.
QString LeerIniValor(const QString& archivo, const QString& seccion, const QString& clave,
                     const QString& porDefecto);
// The folder with a trailing separator ("" stays "").
QString AgregarBarraFinal(const QString& carpeta);
// The environment's "USERNAME" (else the login name), or "DEFAULT".
QString UsuarioActual();
// "@dbname" of the command line, then "QZM_DBNAME", "GDBNAME", "DBNAME", then "DEFAULT".
QString BaseDatosActual();
// The value of `clave` on the command line ("@dbname=Ventas;"): the first occurrence counts and
// must be followed by "="; the value ends at ";" and loses one pair of double quotes.
QString ValorLineaComando(const QString& clave);
// Skin number 0..4 gives style 1..5; anything else style 2.
int MapearEstilo(int numero);
// The "Styles" number of a section (0..99), -1 when blank or out of range; std::nullopt when
// the number does not fit in 16 bits (the search stops there).
std::optional<int> LeerNumeroEstilos(const QString& archivo, const QString& seccion);
// The first section named "...Styles" in the file, whoever it belongs to.
QString BuscarSeccionStyles(const QString& archivo);
// The first section of the user (per computer, per database) holding a usable "Styles".
// std::nullopt when a value beyond 16 bits stopped the search.
std::optional<QString> SeccionEstilos(const QString& archivo, const QString& usuario,
                                      const QString& baseDatos);
// The command-bar style (1..5) of a user and database; empty names mean the current ones.
int EstiloBarraUsuario(const QString& usuario, const QString& baseDatos);
// The caption font named for the current user and database ("Segoe UI" when none).
QString FuenteTitulosIni();
// The icon folder the INI file names ("PathSistema" of "KoraGestion", else the program folder)
// followed by "img_menu/".
QString CarpetaIconosIni();

// Number of the base icon of a key (0..18), -1 when it has none.
int BaseIconIndex(const QString& clave);

// The caption cut to `anchoMaximo` as measured by `medir`: trimmed, line breaks as blanks, and
// the longest prefix followed by "..." that fits; "..." when none does.
QString FitCaption(const QString& texto, double anchoMaximo,
                   const std::function<double(const QString&)>& medir);

// The host form's store of saved properties: named values read with a default and written with
// one (a value equal to its default is not stored). Names ignore case.
class PropiedadesGuardadas {
public:
    QVariant Leer(const QString& nombre, const QVariant& porDefecto) const;
    void Escribir(const QString& nombre, const QVariant& valor, const QVariant& porDefecto);
    bool Contiene(const QString& nombre) const { return m_valores.contains(nombre.toLower()); }
    int Cantidad() const { return static_cast<int>(m_valores.size()); }
    // Names in the order they were first written.
    const QStringList& Nombres() const { return m_orden; }

private:
    QMap<QString, QVariant> m_valores;
    QStringList m_orden;
};

} // namespace corvina
