/*
 * Keeps two files for the lookups: the query masks, as fixed-length records of name, table, field
 * list and condition, and the column widths, as lines of two quoted texts. Readers cut the whole
 * mask file into records, and a search stops at the first record that fits. Writers put the full
 * new contents together in memory and then replace the file, so nothing is changed in place.
 * CrearMascarasDefault and LeerMascaraConsulta take the mask path from gConsulta(), which has to
 * be set before they run. Text is stored as Windows-1252, one byte a character, and the record
 * lengths rest on that.
 */
#include "masterdata/MascaraConsulta.h"

#include "common/CfgMasUsadas.h"
#include "masterdata/Lib_ClsCons3.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>
#include <charconv>
#include <cstdio>

namespace corvina {

namespace {

// The four widths add up to 1200 bytes, and the closing CR LF makes a record of 1202.
// LargoRegistroMascara has to equal that sum, since readers find record k at k times that length;
// a changed width also makes existing files unreadable.
constexpr int LargoNombre = 100;
constexpr int LargoTabla = 100;
constexpr int LargoCampos = 500;
constexpr int LargoWhere = 500;

// Converts before cutting, so `largo` counts bytes of the file. A longer text loses its end
// without notice, and a shorter one is filled with blanks.
QByteArray campoFijo(const QString& texto, int largo)
{
    QByteArray bytes = Files::toWindows1252(texto).left(largo);
    bytes.append(QByteArray(largo - bytes.size(), ' '));
    return bytes;
}

const QString kStk = QStringLiteral("STK_MA_ARTICULOS");
const QString kArticulos = QStringLiteral("V_MA_ARTICULOS");

// Compares without trimming, unlike the function of the same name in the lookup engine, so padded
// record fields have to be cleaned first.
bool igual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The select list of a record: the separators become commas, qualified with the article table
// for the two article tables.
QString listaDeCampos(const QString& tabla, const QString& camposRegistro)
{
    QString campos = camposRegistro;
    const QString t = tabla.trimmed();
    if (igual(t, kStk) || igual(t, kArticulos)) {
        campos = NormalizarLista(campos);
        if (campos.endsWith(QLatin1Char('|')))
            campos.chop(1);
        // Each separator brings the table name with it, so the one in front qualifies the first
        // field and one left at the end would produce a name without a field. A list that reads
        // "|DESCRIPCION|IDARTICULO|" after NormalizarLista ends as
        // "V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO".
        campos = Reemplazar(campos, QStringLiteral("|"), QLatin1Char(',') + t.toUpper() + QLatin1Char('.'))
                     .trimmed();
    } else {
        campos = Reemplazar(campos, QStringLiteral("|"), QStringLiteral(",")).trimmed();
    }
    if (campos.startsWith(QLatin1Char(',')))
        campos.remove(0, 1);
    if (campos.endsWith(QLatin1Char(',')))
        campos.chop(1);
    return campos;
}

// One line of the width file: two quoted texts separated by a comma.
bool leerLineaAnchos(const QString& linea, QString& tabla, QString& anchos)
{
    // Reads at most two values. Inside quotes commas and blanks belong to the value, so widths
    // written with a decimal comma stay in one piece. A line with one value gives empty widths; a
    // line with none returns false and leaves both outputs alone.
    QStringList valores;
    int i = 0;
    const int n = linea.size();
    while (i < n && valores.size() < 2) {
        while (i < n && (linea[i] == QLatin1Char(' ') || linea[i] == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        QString valor;
        if (linea[i] == QLatin1Char('"')) {
            ++i;
            while (i < n && linea[i] != QLatin1Char('"'))
                valor += linea[i++];
            // Steps over the closing quote. When that quote is absent, `i` ends one past the
            // length, which the `i < n` tests still handle.
            ++i;
        } else {
            while (i < n && linea[i] != QLatin1Char(','))
                valor += linea[i++];
            valor = valor.trimmed();
        }
        valores << valor;
    }
    if (valores.isEmpty())
        return false;
    tabla = valores.value(0);
    anchos = valores.value(1);
    return true;
}

// A file that cannot be opened counts as empty, so the first save of widths needs no existing
// file. All empty lines at the end go, while those in between stay.
QStringList lineasArchivo(const QString& ruta)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return {};
    const QString texto = Files::fromWindows1252(archivo.readAll());
    QStringList lineas = texto.split(QLatin1Char('\n'));
    for (QString& l : lineas)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    while (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas;
}

} // namespace

// The order of the fields is the file format and must match the offsets in LeerRegistroMascara.
// The line end is part of the record length.
QByteArray RegistroMascara(const MascaraConsulta& m)
{
    QByteArray r;
    r.reserve(LargoRegistroMascara);
    r += campoFijo(m.Nombre, LargoNombre);
    r += campoFijo(m.Tabla, LargoTabla);
    r += campoFijo(m.Campos, LargoCampos);
    r += campoFijo(m.Where, LargoWhere);
    r += "\r\n";
    return r;
}

// The fields start at 0, 100, 200 and 700. They come back with their filling blanks, so callers
// clean or trim them before use; a short record is treated as if blanks followed.
MascaraConsulta LeerRegistroMascara(const QByteArray& registro)
{
    QByteArray r = registro.left(LargoRegistroMascara);
    if (r.size() < LargoRegistroMascara)
        r.append(QByteArray(LargoRegistroMascara - r.size(), ' '));
    MascaraConsulta m;
    int p = 0;
    m.Nombre = Files::fromWindows1252(r.mid(p, LargoNombre));
    p += LargoNombre;
    m.Tabla = Files::fromWindows1252(r.mid(p, LargoTabla));
    p += LargoTabla;
    m.Campos = Files::fromWindows1252(r.mid(p, LargoCampos));
    p += LargoCampos;
    m.Where = Files::fromWindows1252(r.mid(p, LargoWhere));
    return m;
}

// A table name read from a record still has its filling: "V_MA_ARTICULOS" comes with 86 blanks and
// would match no plain name. Both arguments are strings of one character, so the first one is not
// empty although it holds the character 0.
QString LimpiarCampoMascara(const QString& texto)
{
    return QuitarCaracteres(texto, QString(QChar(0)), QString(QChar(255))).trimmed();
}

// A missing file is a normal case and gives no records with `ok` true; only a file that exists but
// does not open sets it to false.
std::vector<MascaraConsulta> LeerMascaras(const QString& ruta, bool* ok)
{
    if (ok)
        *ok = true;
    std::vector<MascaraConsulta> mascaras;
    if (ruta.isEmpty() || !QFileInfo(ruta).isFile())
        return mascaras;
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return mascaras;
    }
    const QByteArray bytes = archivo.readAll();
    // The division drops an incomplete tail: 2500 bytes hold two records of 1202, and the last 96
    // bytes are ignored.
    const qsizetype completos = bytes.size() / LargoRegistroMascara;
    mascaras.reserve(static_cast<size_t>(completos));
    for (qsizetype k = 0; k < completos; ++k)
        mascaras.push_back(LeerRegistroMascara(bytes.mid(k * LargoRegistroMascara, LargoRegistroMascara)));
    return mascaras;
}

// Gives a copy of the first match. A missing file, an unreadable one and a table without a record
// all give nullopt.
std::optional<MascaraConsulta> BuscarMascara(const QString& ruta, const QString& tabla)
{
    const QString buscada = tabla.trimmed();
    for (const MascaraConsulta& m : LeerMascaras(ruta))
        if (igual(LimpiarCampoMascara(m.Tabla), buscada))
            return m;
    return std::nullopt;
}

// Does not look for an existing record of the same table. Since searches stop at the first match,
// a second record for a table is stored but not found.
bool AgregarMascara(const QString& ruta, const MascaraConsulta& mascara)
{
    QByteArray contenido;
    {
        // The block closes the old file before the new one takes its place. A file that exists but
        // cannot be read stops the work here, as going on would replace its records with the new
        // one alone.
        QFile viejo(ruta);
        if (viejo.exists()) {
            if (!viejo.open(QIODevice::ReadOnly))
                return false;
            contenido = viejo.readAll();
        }
    }
    // The new record goes after the last complete one, over an incomplete tail.
    contenido.truncate((contenido.size() / LargoRegistroMascara) * LargoRegistroMascara);
    contenido += RegistroMascara(mascara);
    QSaveFile nuevo(ruta);
    if (!nuevo.open(QIODevice::WriteOnly))
        return false;
    nuevo.write(contenido);
    // QSaveFile writes to a temporary file and renames it here, so a failure leaves the old file
    // whole. An earlier write error also makes commit() return false.
    return nuevo.commit();
}

// An existing file is returned with the spelling it has on disk; otherwise the path uses `nombre`
// as given, ready for creating the file.
QString RutaArchivoDatos(const QString& nombre)
{
    const QString carpeta = AppInfo::dataFolder();
    const QString hallado = Files::findCaseInsensitive(carpeta, nombre);
    return hallado.isEmpty() ? QDir(carpeta).filePath(nombre) : hallado;
}

void CrearMascarasDefault()
{
    struct Fila {
        const char* nombre;
        const char* tabla;
        const char* campos;
    };
    // The first field of each list matters: ArmarSentencia searches and sorts by it when the
    // caller names no field. The condition is left empty in these records, so the caller's
    // condition or the built-in one applies.
    static constexpr std::array<Fila, 11> kDefecto{{
        {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"},
        {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"},
        {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|"},
        {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"},
        {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|"},
        {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|"},
        {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|"},
        {"CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|"},
        {"TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|"},
        {"UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"},
        {"DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"},
    }};
    const QString ruta = gConsulta().gRutaMascaraConsultas;
    QByteArray contenido;
    {
        QFile viejo(ruta);
        if (viejo.exists() && viejo.open(QIODevice::ReadOnly))
            contenido = viejo.readAll();
    }
    contenido.truncate((contenido.size() / LargoRegistroMascara) * LargoRegistroMascara);
    // The default records go after the complete ones already in the file, without a search for
    // duplicates. Starting from nothing, eleven records give 13222 bytes.
    for (const Fila& f : kDefecto) {
        MascaraConsulta m{QString::fromLatin1(f.nombre).trimmed(), QString::fromLatin1(f.tabla),
                          QString::fromLatin1(f.campos).trimmed(), QString()};
        contenido += RegistroMascara(m);
    }
    QSaveFile nuevo(ruta);
    if (!nuevo.open(QIODevice::WriteOnly) || nuevo.write(contenido) != contenido.size() || !nuevo.commit())
        throw NumberedError(75, QStringLiteral("No se pudo crear el archivo de consultas %1: %2")
                                    .arg(QDir::toNativeSeparators(ruta), nuevo.errorString()));
}

// Knows two tables and does nothing for others. Fields and widths are kept in step, seven of each
// for the first table and nine for the second, so a field added to one list needs its counterpart
// in the other.
void CrearMascarasTropa(const QString& Tabla)
{
    MascaraConsulta m;
    QString anchos;
    if (igual(Tabla, QStringLiteral("v_mv_tropa"))) {
        m = {QStringLiteral("TROPA"), Tabla,
             QStringLiteral("|FechaDte|Dte|IdTropa|Patente|Chofer|NroGuia|CuitVendedor|"), QString()};
        anchos = QStringLiteral("1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|");
    } else if (igual(Tabla, QStringLiteral("V_MV_TROPA_STOCK"))) {
        m = {QStringLiteral("TROPA_STOCK"), Tabla,
             QStringLiteral("|idTropa|categoria|secuencia|lado|kg|comprador|fecha|idPlanilla|id|"),
             QString()};
        anchos = QStringLiteral(
            "1354.115|1079.327|1004.539|659.4944|1603.976|1575.081|1679.898|419.8328|419.8328|");
    } else {
        return;
    }
    // Falls back to the data folder, so this also works on an engine that PrepararConsultas has
    // not set up.
    const QString ruta = gConsulta().gRutaMascaraConsultas.isEmpty()
                             ? RutaArchivoDatos(QStringLiteral("consultas.brx"))
                             : gConsulta().gRutaMascaraConsultas;
    // The widths are saved only once the record is in the file.
    if (!AgregarMascara(ruta, m))
        return;
    GrabaAnchosConsulta(Tabla, anchos);
}

// When no record fits, `Campos` keeps what the caller passed and becomes "*" only if that is
// blank; `CampoBusqueda` comes back empty.
void LeerMascaraConsulta(const QString& Tabla, QString& Campos, QString& CampoBusqueda)
{
    CampoBusqueda.clear();
    const QString tabla = Tabla.trimmed();
    bool encontrada = false;
    for (const MascaraConsulta& m : LeerMascaras(gConsulta().gRutaMascaraConsultas)) {
        const QString t = LimpiarCampoMascara(m.Tabla);
        if (igual(t, tabla)) {
            Campos = listaDeCampos(tabla, m.Campos);
            encontrada = true;
            break;
        }
        // STK_MA_ARTICULOS also accepts the article record, whichever of the two stands first in
        // the file. The fields are qualified with the stock table's name because `tabla` is passed
        // on, not the record's name; the added columns stay unqualified.
        if (igual(tabla, kStk) && igual(t, kArticulos)) {
            Campos = listaDeCampos(tabla, m.Campos);
            encontrada = true;
            Campos += gMostrarStockEnConsultas ? QStringLiteral(",Deposito,Stock,PuntoPedido")
                                               : QStringLiteral(",Deposito");
            break;
        }
    }
    if (encontrada) {
        const qsizetype coma = Campos.indexOf(QLatin1Char(','));
        // The search field is the first of the list, with its table name for the article tables. A
        // list without a comma is itself the search field.
        CampoBusqueda = coma < 0 ? Campos : Campos.left(coma);
    }
    if (Campos.trimmed().isEmpty())
        Campos = QStringLiteral("*");
}

// ---- Column widths ------------------------------------------------------------------------

QString RutaAnchosConsulta()
{
    return RutaArchivoDatos(QStringLiteral("CONSULTASLEN.brx"));
}

// Gives one text for each line of the table, in file order; after GrabaAnchosConsulta has saved a
// table there is just one.
QStringList LeerAnchosConsulta(const QString& tabla)
{
    QStringList anchos;
    for (const QString& linea : lineasArchivo(RutaAnchosConsulta())) {
        QString t, a;
        if (leerLineaAnchos(linea, t, a) && igual(t, tabla.trimmed()))
            anchos << a;
    }
    return anchos;
}

void GrabaAnchosConsulta(const QString& Tabla, const QString& Anchos)
{
    const QString ruta = RutaAnchosConsulta();
    QByteArray contenido;
    for (const QString& linea : lineasArchivo(ruta)) {
        QString t, a;
        // Earlier lines of this table are left out and its new line goes at the end, so saving
        // again replaces the widths. Lines that hold no values are copied as they are.
        if (leerLineaAnchos(linea, t, a) && igual(t, Tabla))
            continue;
        contenido += Files::toWindows1252(linea) + "\r\n";
    }
    contenido +=
        Files::toWindows1252(QLatin1Char('"') + Tabla + QStringLiteral("\",\"") + Anchos + QLatin1Char('"')) +
        "\r\n";
    // The work file takes the old file's place in one rename.
    const QString aux = QFileInfo(ruta).dir().filePath(QStringLiteral("CONSULTASLEN.AUX"));
    // Lies in the same folder as the target, which keeps the rename within one volume. If it
    // cannot be opened, the old widths stay and the caller is not told.
    QFile trabajo(aux);
    if (!trabajo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    trabajo.write(contenido);
    trabajo.flush();
    trabajo.close();
    std::rename(QFile::encodeName(aux).constData(), QFile::encodeName(ruta).constData());
}

QString TextoAncho(double twips)
{
    std::array<char, 32> buf{};
    // Gives the shortest digits that read back as the same float, so 1529.188 is written as
    // "1529.188"; as a double, the stored float value would print as 1529.18798828125. The buffer
    // gets no closing zero, hence the length taken from `res.ptr`.
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<float>(twips));
    QString texto = QString::fromLatin1(buf.data(), static_cast<qsizetype>(res.ptr - buf.data()));
    texto.replace(QLatin1Char('.'), SeparadorDecimal());
    return texto;
}

} // namespace corvina
