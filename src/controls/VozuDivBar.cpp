/*
 * Works out how a title bar looks from a style number, and where that number, the title font and
 * the icon folder come from. Styles stored in the ini file count from 0 and palettes from 1, so a
 * stored number passes through MapearEstilo before PaletaEstilo can use it. The style search goes
 * from user and database name to an ini section and then to its number, with fallbacks at each
 * stage. Colour arithmetic, caption shortening, icon numbers and a store of non-default properties
 * complete it. Apart from that store, the functions keep no state between calls, so ini and
 * environment changes show at the next call.
 */
#include "controls/VozuDivBar.h"

#include "platform/koranet/KoraIni.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"

#include <QFile>
#include <QTextStream>
#include <QtGlobal>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvina {

namespace {

QString Entorno(const char* nombre)
{
    return qEnvironmentVariable(nombre).trimmed();
}

// The leading number of a text rounded to 16 bits (halves to even); std::nullopt beyond 16 bits.
std::optional<int> NumeroInicial(const QString& texto)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested on the
    // double, before the cast, because casting an out-of-range double to int is undefined.
    const double valor = std::nearbyint(Val(texto));
    if (!std::isfinite(valor) || valor < std::numeric_limits<std::int16_t>::min() ||
        valor > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<int>(valor);
}

} // namespace

int NormalizeStyle(int numero)
{
    // A number outside 1 to 5 becomes 2, the palette that PaletaEstilo keeps in its default
    // branch.
    return numero >= 1 && numero <= 5 ? numero : 2;
}

PaletaBarra PaletaEstilo(int estilo)
{
    switch (NormalizeStyle(estilo)) {
    case 1:
        return {ColorRGB(96, 138, 204), ColorRGB(20, 78, 170), ColorRGB(170, 205, 245)};
    case 3:
        return {ColorRGB(160, 155, 135), ColorRGB(130, 125, 105), ColorRGB(70, 70, 70)};
    case 4:
        return {ColorRGB(135, 133, 150), ColorRGB(105, 103, 125), ColorRGB(35, 75, 150)};
    case 5:
        return {ColorRGB(122, 122, 122), ColorRGB(88, 88, 88), ColorRGB(212, 212, 212)};
    default:
        return {ColorRGB(42, 42, 42), ColorRGB(59, 59, 59), ColorRGB(204, 204, 204)};
    }
}

PaletaBarra PaletaEstiloVSCode()
{
    return {ColorRGB(52, 52, 52), ColorRGB(74, 74, 74), ColorRGB(255, 255, 255)};
}

int ClampColorChannel(int valor)
{
    return valor < 0 ? 0 : (valor > 255 ? 255 : valor);
}

ColorVB ShadeColor(ColorVB color, int cantidad)
{
    // Each channel is clamped after the shift, so none wraps into its neighbour: (250, 100, 5)
    // shifted by 10 gives (255, 110, 15), and by -10 gives (240, 90, 0).
    return ColorRGB(ClampColorChannel(CanalRojo(color) + cantidad),
                    ClampColorChannel(CanalVerde(color) + cantidad),
                    ClampColorChannel(CanalAzul(color) + cantidad));
}

bool IsLightColor(ColorVB color)
{
    // The weights add up to 1000, so a grey yields its own level: 204 is not light, 205 is.
    return (299 * CanalRojo(color) + 587 * CanalVerde(color) + 114 * CanalAzul(color)) / 1000 > 204;
}

QString LeerIniValor(const QString& archivo, const QString& seccion, const QString& clave,
                     const QString& porDefecto)
{
    if (archivo.trimmed().isEmpty())
        return porDefecto;
    const QString valor = LeerIni(archivo.trimmed(), seccion, clave, porDefecto);
    // A key that is present but empty counts as missing, so callers get their default in both
    // cases.
    return valor.isEmpty() ? porDefecto : valor;
}

QString AgregarBarraFinal(const QString& carpeta)
{
    const QString c = carpeta.trimmed();
    // An empty folder stays empty; adding a slash would turn it into the file system root.
    if (c.isEmpty() || c.endsWith(QLatin1Char('/')) || c.endsWith(QLatin1Char('\\')))
        return c;
    return c + QLatin1Char('/');
}

QString UsuarioActual()
{
    // Linux sessions seldom set USERNAME: the login name stands in, as for the form theme.
    QString u = Entorno("USERNAME");
    if (u.isEmpty())
        u = UsuarioWindows().trimmed();
    return u.isEmpty() ? QStringLiteral("DEFAULT") : u;
}

QString ValorLineaComando(const QString& clave)
{
    const QString linea = AppInfo::commandLine().trimmed();
    const QString k = clave.trimmed();
    if (linea.isEmpty() || k.isEmpty())
        return {};
    // The key is matched without regard to case. With @dbname, the text @DBNAME = "Ventas";x
    // leaves = "Ventas";x after the key and ends as Ventas.
    const qsizetype p = linea.indexOf(k, 0, Qt::CaseInsensitive);
    if (p < 0)
        return {};
    QString resto = linea.mid(p + k.size()).trimmed();
    if (!resto.startsWith(QLatin1Char('=')))
        return {};
    resto = resto.mid(1);
    // The cut at the semicolon comes before the quotes are removed, so a quoted value cannot
    // contain one.
    const qsizetype fin = resto.indexOf(QLatin1Char(';'));
    if (fin >= 0)
        resto.truncate(fin);
    resto = resto.trimmed();
    if (resto.size() >= 2 && resto.startsWith(QLatin1Char('"')) && resto.endsWith(QLatin1Char('"')))
        resto = resto.mid(1, resto.size() - 2);
    return resto.trimmed();
}

QString BaseDatosActual()
{
    QString d = ValorLineaComando(QStringLiteral("@dbname"));
    // The command line wins, then the first of these variables that is not blank; once d is filled
    // the remaining passes do nothing.
    for (const char* variable : {"QZM_DBNAME", "GDBNAME", "DBNAME"})
        if (d.isEmpty())
            d = Entorno(variable);
    return d.isEmpty() ? QStringLiteral("DEFAULT") : d;
}

int MapearEstilo(int numero)
{
    // Shifts the stored 0 to 4 to styles 1 to 5; anything else gives 2.
    return numero >= 0 && numero <= 4 ? numero + 1 : 2;
}

// Three outcomes: 0 to 99 is a usable number, -1 means none here so the caller may try another
// section, and nullopt means the number exceeds 16 bits. Thus 150 gives -1, while 40000 gives
// nullopt.
std::optional<int> LeerNumeroEstilos(const QString& archivo, const QString& seccion)
{
    if (seccion.trimmed().isEmpty())
        return -1;
    const QString v = LeerIniValor(archivo, seccion, QStringLiteral("Styles"), QString()).trimmed();
    if (v.isEmpty())
        return -1;
    const std::optional<int> n = NumeroInicial(v);
    if (!n)
        return std::nullopt;
    return *n >= 0 && *n <= 99 ? *n : -1;
}

QString BuscarSeccionStyles(const QString& archivo)
{
    const QString ruta = RutaArchivoIni(archivo.trimmed());
    if (ruta.isEmpty())
        return {};
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream entrada(&f);
    while (!entrada.atEnd()) {
        const QString linea = entrada.readLine().trimmed();
        // Three characters is the shortest header with a name in it, so "[]" is skipped.
        if (linea.size() < 3 || !linea.startsWith(QLatin1Char('[')) || !linea.endsWith(QLatin1Char(']')))
            continue;
        const QString nombre = linea.mid(1, linea.size() - 2);
        // The first section with this ending wins, whatever its case; its Styles value is not
        // looked at here.
        if (nombre.right(6).toUpper() == QLatin1String("STYLES"))
            return nombre;
    }
    return {};
}

// For user ANA, database VENTAS and computer PC1 the order is ANAStyles, PC1|ANAStyles,
// ANA_VENTASStyles, PC1|ANA_VENTASStyles, VENTAS_VENTASStyles. The first with a number from 0 to
// 99 wins, so the plain user section beats the more specific ones.
std::optional<QString> SeccionEstilos(const QString& archivo, const QString& usuario,
                                      const QString& baseDatos)
{
    const QString u = usuario.trimmed().toUpper();
    const QString d = baseDatos.trimmed().toUpper();
    const QString pc = Entorno("COMPUTERNAME").toUpper();
    const QString sufijo = QStringLiteral("Styles");
    QStringList candidatos;
    if (!u.isEmpty())
        candidatos << u + sufijo;
    if (!pc.isEmpty() && !u.isEmpty())
        candidatos << pc + QLatin1Char('|') + u + sufijo;
    if (!u.isEmpty() && !d.isEmpty())
        candidatos << u + QLatin1Char('_') + d + sufijo;
    if (!pc.isEmpty() && !u.isEmpty() && !d.isEmpty())
        candidatos << pc + QLatin1Char('|') + u + QLatin1Char('_') + d + sufijo;
    if (!d.isEmpty())
        candidatos << d + QLatin1Char('_') + d + sufijo;
    for (const QString& s : candidatos) {
        const std::optional<int> n = LeerNumeroEstilos(archivo, s);
        // An oversized number ends the whole search, without trying the later candidates or the
        // scan of the file.
        if (!n)
            return std::nullopt;
        if (*n >= 0)
            return s;
    }
    return BuscarSeccionStyles(archivo);
}

int EstiloBarraUsuario(const QString& usuario, const QString& baseDatos)
{
    const QString archivo = QString::fromLatin1(kArchivoIniBarra);
    QString u = usuario.trimmed().toUpper();
    if (u.isEmpty())
        u = UsuarioActual().toUpper();
    QString d = baseDatos.trimmed().toUpper();
    if (d.isEmpty())
        d = BaseDatosActual().toUpper();
    // A search stopped by an oversized number is treated like one that found no section.
    const QString s = SeccionEstilos(archivo, u, d).value_or(QString());
    QString v =
        s.isEmpty() ? QString() : LeerIniValor(archivo, s, QStringLiteral("Styles"), QString()).trimmed();
    if (v.isEmpty())
        v = LeerIni(archivo, UsuarioWindows().toUpper() + QStringLiteral("Styles"), QStringLiteral("Styles"),
                    QStringLiteral("0"));
    if (v.isEmpty())
        v = LeerIniValor(archivo, QStringLiteral("VozuDivBar_") + d, QStringLiteral("Estilo"), QString())
                .trimmed();
    if (v.isEmpty())
        v = QStringLiteral("4");
    // A stored 3 gives style 4. A section holding 7 is accepted by the search, yet maps to 2; a
    // number beyond 16 bits is read as 0 and gives 1.
    return MapearEstilo(NumeroInicial(v).value_or(0));
}

QString FuenteTitulosIni()
{
    const QString seccion =
        UsuarioActual().toUpper() + QLatin1Char('_') + BaseDatosActual().toUpper() + QStringLiteral("Font");
    const QString fuente = LeerIniValor(QString::fromLatin1(kArchivoIniBarra), seccion,
                                        QStringLiteral("Font"), QStringLiteral("Segoe UI"))
                               .trimmed();
    // A value made of blanks passes LeerIniValor and becomes empty only after trimming, hence the
    // second default.
    return fuente.isEmpty() ? QStringLiteral("Segoe UI") : fuente;
}

QString CarpetaIconosIni()
{
    const QString programa = AppInfo::programFolder();
    QString v = LeerIniValor(QString::fromLatin1(kArchivoIniBarra), QStringLiteral("KoraGestion"),
                             QStringLiteral("PathSistema"), programa)
                    .trimmed();
    if (v.isEmpty())
        v = programa;
    return AgregarBarraFinal(v) + QStringLiteral("img_menu/");
}

int BaseIconIndex(const QString& clave)
{
    // Built once, on the first call. Keys must be in upper case because the lookup converts the
    // text it is given; several spellings share one icon, and -1 means no icon.
    static const QMap<QString, int> tabla{
        {"NUEVO", 0},
        {"BORRAR", 1},
        {"REPORTE", 2},
        {"CONSULTAR", 3},
        {"PLANILLA", 4},
        {"CANCELAR", 5},
        {"GRABAR", 6},
        {"CERRAR", 7},
        {"CLIENTE", 8},
        {"PEDIDO", 9},
        {"REMITO", 10},
        {"CAJERO", 11},
        {"CAJA", 11},
        {"UNIDADNEGOCIO", 12},
        {"UNIDAD DE NEGOCIO", 12},
        {"CAMBIAR", 12},
        {"CHANGE", 12},
        {"IMPORTAR", 13},
        {"PROCESARIA", 14},
        {"PROCESAR IA", 14},
        {"PROCESAR CON IA", 14},
        {"PROCESAR CON I.A.", 14},
        {"PANTALLA", 15},
        {"IMPRESORA", 16},
        {"COMPARTIR", 17},
        {"AJUSTES", 18},
    };
    return tabla.value(clave.trimmed().toUpper(), -1);
}

// Line breaks become blanks so the caption stays on one line. Widths come from the caller's medir,
// which must use the font the caption is drawn with.
QString FitCaption(const QString& texto, double anchoMaximo,
                   const std::function<double(const QString&)>& medir)
{
    QString limpio = texto.trimmed();
    limpio.replace(QLatin1Char('\r'), QLatin1Char(' '));
    limpio.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (limpio.isEmpty())
        return {};
    if (medir(limpio) <= anchoMaximo)
        return limpio;
    const QString puntos = QStringLiteral("...");
    // Tries the longest prefix first. At 10 units a character and a limit of 70, "Imprimir" (80)
    // becomes "Impr...". When not even one letter fits, the dots are returned although they may be
    // wider than the limit.
    for (qsizetype n = limpio.size(); n >= 1; --n) {
        const QString candidato = limpio.left(n) + puntos;
        if (medir(candidato) <= anchoMaximo)
            return candidato;
    }
    return puntos;
}

QVariant PropiedadesGuardadas::Leer(const QString& nombre, const QVariant& porDefecto) const
{
    return m_valores.value(nombre.toLower(), porDefecto);
}

void PropiedadesGuardadas::Escribir(const QString& nombre, const QVariant& valor, const QVariant& porDefecto)
{
    const QString k = nombre.toLower();
    // A value equal to its default is not kept, so Leer then answers with whatever default its own
    // caller passes.
    if (valor == porDefecto) {
        m_valores.remove(k);
        return;
    }
    // This has to be tested before the insert, which makes the key present. Values are keyed in
    // lower case, while m_orden takes the name as the caller spelled it.
    if (!m_valores.contains(k))
        m_orden << nombre;
    m_valores.insert(k, valor);
}

} // namespace corvina
