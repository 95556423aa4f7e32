// The steps of one source row: reading the target fields, row preparation, article matching,
// unit factor, new article with its history and price-list rows, update of an existing article
// (full or price-only), sale prices and price-list rows, and the row tail (variants, margin,
// composite articles).

#include "common/FechaServidor.h"
#include "data/CodigoDisposiciones.h"
#include "data/CodigoNuevo.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "masterdata/CodigoArticulo.h"
#include "masterdata/ElCodigo.h"
#include "masterdata/ModGlobal.h"
#include "masterdata/Stock.h"
#include "masterdata/Variantes.h"
#include "platform/ado/DatabaseFault.h"
#include "platform/ado/DecimalText.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/schema/FamilySchema.h"
#include "platform/sources/SourceText.h"
#include "platform/sources/SourceTypes.h"
#include "platform/system/Clock.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/CompuestosPendientes.h"
#include "pricing/ConsultaParametrizada.h"
#include "pricing/CostosCompuestos.h"
#include "pricing/SnapshotPrecios.h"
#include "sync/run/ColumnasArticulo.h"
#include "sync/run/FilaSincronizacion.h"
#include "sync/run/SentenciasSincronizacion.h"
#include "sync/run/Sincronizacion.h"

#include <QDebug>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace corvina::sync {

namespace {

// Prices are compared in their two-decimal money text (FmtMoneda(m, 2, false)): the same answer
// without building the texts.
bool mismoImporte(Money a, Money b)
{
    return MismoTextoMoneda(a, b, 2);
}

// "PRECIO1".."PRECIO8" by number.
const QString& columnaPrecio(int n)
{
    static const std::array<QString, 9> columnas{QString(),
                                                 QStringLiteral("PRECIO1"),
                                                 QStringLiteral("PRECIO2"),
                                                 QStringLiteral("PRECIO3"),
                                                 QStringLiteral("PRECIO4"),
                                                 QStringLiteral("PRECIO5"),
                                                 QStringLiteral("PRECIO6"),
                                                 QStringLiteral("PRECIO7"),
                                                 QStringLiteral("PRECIO8")};
    return columnas[static_cast<std::size_t>(n)];
}

// The sale price class (1..8) that holds the supplier's price, as the setting names it; 0 for
// none (the setting is "1".."8" or it names no class).
int claseDelProveedor(const QString& clase)
{
    if (clase.size() != 1 || clase.at(0) < QLatin1Char('1') || clase.at(0) > QLatin1Char('8'))
        return 0;
    return clase.at(0).unicode() - '0';
}

// A money field by its position (-1: no such column); empty reads as 0.
Money montoCampo(const ado::Recordset& rs, int i)
{
    if (i < 0)
        return Money();
    const ado::Value v = rs.value(i);
    if (v.isNull())
        return Money();
    return Money::fromCurrencyRaw(v.toCurrency());
}

Money montoCampo(const ado::Recordset& rs, const QString& columna)
{
    return montoCampo(rs, rs.fieldIndex(columna));
}

// A cell as text: "" for an empty cell; a number with every digit it holds, without a useless
// fraction and never with an exponent (the one reading of a code cell, sources::codeText).
QString textoCelda(const QVariant& v)
{
    return sources::codeText(v);
}

// A number in a cell's text: a supplier's amount as the list's preview and the import assistant
// read it too (ado::decimal::parseAmount), with the decimal mark of the cell's column ("$" at
// either end where the field is money, "%" after a rate): in a column whose mark is ",", "1.234"
// is 1234 and "12.50" none; "abc", "12A", "1e5" and "1.5.2024" are none anywhere.
std::optional<ado::decimal::Decimal> numeroTexto(const QString& t, QChar marca,
                                                 ado::decimal::Signs signos = ado::decimal::Signs::None)
{
    return ado::decimal::parseAmount(t, marca, signos);
}

// An amount from a cell: numbers as they are, never read back through a text; text as a
// supplier's amount (never pasted into SQL).
std::optional<Money> montoCelda(const QVariant& v, QChar marca)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return Money::fromDouble(v.toDouble());
    // Text must read as a number as a whole: a price such as "abc", "12A" or "1.5.2024" is no
    // price (TextoAMoneda would take it as 0).
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto d = numeroTexto(t, marca, ado::decimal::Signs::Money);
    if (!d)
        return kNoDado;
    return TextoAMoneda(ado::decimal::toInvariantText(*d));
}

// A cell the source gave as a number (or a Boolean): never "no number", whatever its text.
bool celdaNumerica(const QVariant& v)
{
    const int tipo = v.typeId();
    return tipo == QMetaType::Double || tipo == QMetaType::LongLong || tipo == QMetaType::Int ||
           tipo == QMetaType::Bool;
}

// A formula cell whose workbook keeps no value, in an amount field, rejects its row: the program
// computes no formula, and the cell is no empty one (which would leave the amount as it was, or
// create the article at cost 0). `campo` names the field ("Precio", "Divisor").
bool formulaSinValor(Sincronizacion::Fila& f, const QVariant& v, const QString& campo)
{
    if (!sources::isFormulaWithoutValue(v))
        return false;
    if (f.celdaInvalida.isEmpty())
        f.celdaInvalida = campo + QStringLiteral(": la planilla no guarda el valor de su formula (abrala y "
                                                 "guardela con Excel o LibreOffice)");
    return true;
}

// A code, bar code or description cell, or one that names a category, a unit or an account, that
// holds nothing the supplier wrote rejects its row: an error of the workbook ("#N/A") would be
// taken for a code that every such row shares (two products made one article) or for a category's
// name, a formula whose workbook keeps no value for an empty one; so does a value the list's
// statement computed with a cell that holds no number (the least code of a group of "0900" and
// "B-9"). `campo` names the field ("Codigo de proveedor").
bool celdaSinTexto(Sincronizacion::Fila& f, const QVariant& v, const QString& campo)
{
    const QString error = sources::errorCellText(v);
    if (error.isEmpty())
        return formulaSinValor(f, v, campo);
    if (f.celdaInvalida.isEmpty())
        f.celdaInvalida =
            sources::isComputedErrorCell(v)
                ? campo +
                      QStringLiteral(", que la sentencia calcula con una celda no numerica: %1").arg(error)
                : campo + QStringLiteral(": la celda tiene el error %1 de la planilla").arg(error);
    return true;
}

// A code cell the source holds as a number that does not keep the code its author typed (more
// than 15 significant digits, or 10^15 or more: sources::codeNumberLosesDigits) rejects its row,
// naming the field and the number. A code kept as text keeps its digits, and one a text file wrote
// comes with its text (`escrito`): never here. `campo` names the field ("Codigo de proveedor").
bool codigoSinCifras(Sincronizacion::Fila& f, const QVariant& v, const QString& campo, const QString& escrito)
{
    if (!sources::codeNumberLosesDigits(v, escrito))
        return false;
    if (f.celdaInvalida.isEmpty())
        f.celdaInvalida =
            QStringLiteral("%1 %2: el archivo lo guarda como un numero de mas de 15 cifras, que "
                           "no las conserva todas (escriba el codigo como texto)")
                .arg(campo, textoCelda(v));
    return true;
}

// What the line of a cell that holds no number says after its value: the decimal mark its column
// is read with, when the other mark would read the value ("12.50" in a column read with ",").
QString aclaracionNoNumerico(const QString& valor, QChar marca, ado::decimal::Signs signos)
{
    const QChar otra = marca == u',' ? u'.' : u',';
    return numeroTexto(valor, otra, signos) ? AclaracionMarca(marca) : QString();
}

// An amount cell that holds no number ("consultar", "30%") rejects its row: it is never taken as
// 0 nor as not given. The first such cell names the rejection.
bool celdaNoNumerica(Sincronizacion::Fila& f, const QVariant& v, const QString& motivo, const QString& crudo,
                     QChar marca, ado::decimal::Signs signos = ado::decimal::Signs::None)
{
    if (celdaNumerica(v) || crudo.trimmed().isEmpty() || numeroTexto(crudo.trimmed(), marca, signos))
        return false;
    if (f.celdaInvalida.isEmpty())
        f.celdaInvalida = motivo + QStringLiteral(": ") + crudo.trimmed() +
                          aclaracionNoNumerico(crudo.trimmed(), marca, signos);
    return true;
}

// The number a cell holds, as the program writes numbers ("1234.5") for the steps that read it
// again as text: "" for an empty cell; a cell that holds no number rejects the row and gives "".
QString numeroCelda(Sincronizacion::Fila& f, const QVariant& v, const QString& campo, const QString& motivo,
                    QChar marca, ado::decimal::Signs signos = ado::decimal::Signs::None)
{
    if (formulaSinValor(f, v, campo))
        return QString();
    const QString crudo = textoCelda(v).trimmed();
    if (celdaNumerica(v) || crudo.isEmpty())
        return crudo;
    if (celdaNoNumerica(f, v, motivo, crudo, marca, signos))
        return QString();
    return ado::decimal::toInvariantText(*numeroTexto(crudo, marca, signos));
}

QString limpio(const QString& t)
{
    QString r = t.trimmed();
    r.replace(QLatin1Char('\''), QLatin1Char(' '));
    return r;
}

QString sinApostrofes(QString t)
{
    return t.replace(QLatin1Char('\''), QLatin1Char(' '));
}

// A code longer than its field rejects its row: cut, two codes that begin alike would be one
// article. `campo` names the field ("Codigo de proveedor").
void codigoLargo(Sincronizacion::Fila& f, const QString& campo, const QString& codigo)
{
    constexpr int kAncho = 25; // of the article's code, supplier's code and bar code columns
    const QString t = codigo.trimmed();
    if (t.size() > kAncho && f.celdaInvalida.isEmpty())
        f.celdaInvalida =
            QStringLiteral("%1 %2: tiene %3 caracteres y el codigo guarda hasta %4 (no se acorta: "
                           "dos codigos que empiecen igual serian un mismo articulo)")
                .arg(campo, t)
                .arg(t.size())
                .arg(kAncho);
}

// The text an earlier version of the program stored for a code its source gave as a number of 16
// digits or more: the number's 15 significant digits, with an exponent ("1e+16",
// "1.23456789012346e+17"); empty for any other code, which it stored as it stands.
QString codigoConExponente(const QString& codigo)
{
    const QString t = codigo.trimmed();
    if (t.size() < 16 || t.size() > 300)
        return QString();
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    }
    const double numero = t.toDouble();
    return numero < 1e15 ? QString() : QString::number(numero, 'g', 15);
}

// The row's own code, description and barcode from their cells' text, as the row's statements
// name them (and the look-up of the rows about to run).
QString codigoPropioCelda(const QString& crudo)
{
    QString cod = crudo.trimmed();
    cod = QuitarCaracteres(cod, QString(QChar(0xA0)), QString(QChar(0xA1)), QString(QChar(0xA2)));
    return FmtCodigo(sinApostrofes(cod.trimmed()), 25);
}

QString descripcionCelda(const QString& crudo)
{
    return limpio(crudo).left(100);
}

QString codigoBarraCelda(const QString& crudo)
{
    const QString b = limpio(crudo);
    return b.isEmpty() ? b : FmtCodigo(b, 25);
}

// The value of a price policy code in a statement: Null when there is none.
ado::Value valorPolitica(const QString& politica)
{
    const QString codigo = FmtCodigo(politica, 4).trimmed().remove(QLatin1Char('\''));
    if (codigo.isEmpty() || codigo.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return ado::Value();
    return ado::Value(FmtCodigo(codigo, 4));
}

// The stored code when it is the row's code in the other layout: rewriting it in this program's
// layout would hide the article from the programs that look it up right-aligned.
QString codigoGuardado(const QString& fila, const QString& guardado)
{
    if (!fila.trimmed().isEmpty() && fila.trimmed().compare(guardado.trimmed(), Qt::CaseInsensitive) == 0)
        return guardado;
    return fila;
}

bool esColumnaCosto(const QString& columna)
{
    return columna.compare(QLatin1String("costo"), Qt::CaseInsensitive) == 0;
}

// A text as a char(n) column keeps it: padded with blanks to n characters. The embedded database
// pads such columns with a trigger that rewrites the row just written; bound already padded, the
// row is written once, with the same text. Texts with characters outside the basic plane are left
// to the database, which counts characters as it pads.
ado::Value ancho(const ado::Value& valor, int n)
{
    const QString* t = std::get_if<QString>(&valor.storage());
    if (!t || t->size() >= n)
        return valor;
    for (const QChar ch : *t)
        if (ch.isSurrogate())
            return valor;
    QString relleno(n, QLatin1Char(' '));
    std::copy(t->begin(), t->end(), relleno.begin());
    return ado::Value(relleno);
}

// Values appended to a statement's list in place.
template <typename... T> void agregar(std::vector<ado::Value>& valores, T&&... v)
{
    (valores.emplace_back(std::forward<T>(v)), ...);
}

// A statement text that follows from one setting of the list (its price column): the run writes
// the same few texts for every row, so each is built again only when the setting changes.
class SentenciaDeLista {
public:
    template <typename Hacer> const QString& para(const QString& ajuste, Hacer hacer)
    {
        if (m_sql.isNull() || m_ajuste != ajuste) {
            m_ajuste = ajuste;
            m_sql = hacer(ajuste);
        }
        return m_sql;
    }

private:
    QString m_ajuste;
    QString m_sql;
};

// The texts for a column of the article or of its price-list rows, by the column's number
// (PRECIO1..PRECIO8, 9 for "impuestos"): the same for every list.
const QString& sentenciaPrecioArticulo(int n)
{
    static const std::array<QString, 10> textos = [] {
        std::array<QString, 10> r;
        for (int i = 1; i <= 8; ++i)
            r[static_cast<std::size_t>(i)] = SentenciaPrecioArticulo(columnaPrecio(i));
        r[9] = SentenciaPrecioArticulo(QStringLiteral("impuestos"));
        return r;
    }();
    return textos[static_cast<std::size_t>(n)];
}

const QString& sentenciaPrecioFilaPrecios(bool compra, int n, bool unaDisposicion)
{
    static const std::array<std::array<QString, 9>, 4> textos = [] {
        std::array<std::array<QString, 9>, 4> r;
        for (int i = 1; i <= 8; ++i)
            for (int k = 0; k < 4; ++k)
                r[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] =
                    SentenciaPrecioFilaPrecios((k & 1) != 0, columnaPrecio(i), (k & 2) != 0);
        return r;
    }();
    return textos[(compra ? 1 : 0) + (unaDisposicion ? 2 : 0)][static_cast<std::size_t>(n)];
}

using pricing::AbrirConValores;
using pricing::EjecutarConValores;
using pricing::monto;
using pricing::textoONulo;
using pricing::Valores;

} // namespace

QDateTime Sincronizacion::fechaServidor() const
{
    return corvina::currentDateTime().addMSecs(m_desfaseServidorMs);
}

QDateTime Sincronizacion::momentoServidor() const
{
    const qint64 segundo = (corvina::currentMSecsSinceEpoch() + m_desfaseServidorMs) / 1000;
    if (segundo != m_segundoMomento) {
        m_segundoMomento = segundo;
        m_momento = QDateTime::fromMSecsSinceEpoch(segundo * 1000);
    }
    return m_momento;
}

void Sincronizacion::codigosDeLaLista()
{
    // Reference codes and family policies do not change while a list runs (the codes it creates
    // are kept as they are created): each is asked once per list.
    const QString lista = ListaEnCurso + QChar(0) + QString::number(NroTransmision);
    if (m_listaCodigos != lista) {
        m_listaCodigos = lista;
        m_codigosLista.clear();
    }
}

QString Sincronizacion::codigoReferencia(const QString& tabla, const QString& valor)
{
    codigosDeLaLista();
    const QString clave = tabla.toLower() + QChar(0) + valor;
    if (const auto it = m_codigosLista.constFind(clave); it != m_codigosLista.cend())
        return *it;
    const QString codigo = ElCodigo(tabla, valor);
    // A code that could not be had is asked for again, and reported again, by the next row.
    if (!codigo.isEmpty())
        m_codigosLista.insert(clave, codigo);
    return codigo;
}

QString Sincronizacion::politicaFamilia(const QString& idFamilia)
{
    codigosDeLaLista();
    const QString clave = QStringLiteral("politica") + QChar(0) + idFamilia;
    if (const auto it = m_codigosLista.constFind(clave); it != m_codigosLista.cend())
        return *it;
    const QString politica = gDB().DatosTabla(QStringLiteral("v_ta_familias"), idFamilia,
                                              QStringLiteral("idPolitica"), QStringLiteral("idFamilia"));
    m_codigosLista.insert(clave, politica);
    return politica;
}

QString Sincronizacion::codigoProvCelda(const QString& crudo) const
{
    QString cod = LimpiarCodigo(crudo).trimmed();
    if (ListaEnCurso.compare(QLatin1String("Repuestos Quenvar"), Qt::CaseInsensitive) == 0)
        cod.remove(QLatin1Char(' '));
    cod.replace(QLatin1Char(','), QLatin1Char('.'));
    return FmtCodigo(sinApostrofes(cod.trimmed()), 25);
}

namespace {

// What a source column feeds, worked out from its target name once per list.
enum class Destino {
    Ninguno,
    Codigo,
    Linea,
    RubroMarca,
    Familia, // numero 1..6
    UnidadMedida,
    UnidadEquivalencia,
    CodigoProv,
    PrecioProv,
    Impuestos,
    Precio, // numero 1..8
    Sexo,
    Talle,
    Color,
    CuentaContableC,
    CuentaContable,
    PrecioPor,
    UnidadCompra,
    Descripcion,
    DescripcionAbrev,
    Moneda,
    TasaIva,
    CodigoBarra,
    PuntoPedido,
    PuntoMaximo,
    Utilidad,
};

struct DestinoColumna {
    Destino destino = Destino::Ninguno;
    int numero = 0;
};

// A target name (trimmed, in capitals) as the row's steps take it; the first rule that names it
// holds.
DestinoColumna destinoDe(const QString& nombre)
{
    const auto buscar = [&nombre](const auto& tabla) -> std::optional<DestinoColumna> {
        for (const auto& [texto, destino] : tabla)
            if (nombre == QLatin1String(texto))
                return DestinoColumna{destino, 0};
        return std::nullopt;
    };
    static const std::pair<const char*, Destino> fijos[] = {
        {"ART_CODIGO", Destino::Codigo},
        {"ART_LINEA", Destino::Linea},
        {"ART_RUBRO", Destino::RubroMarca},
        {"ART_MARCA", Destino::RubroMarca},
    };
    if (const auto d = buscar(fijos))
        return *d;
    if (nombre.startsWith(QLatin1String("ART_FAMILIA")) && nombre.size() == 12 && nombre.at(11) >= '1' &&
        nombre.at(11) <= '6')
        return {Destino::Familia, nombre.at(11).digitValue()};
    static const std::pair<const char*, Destino> siguientes[] = {
        {"ART_UNIDADMEDIDA", Destino::UnidadMedida},
        {"ART_UNIDAD_EQ_VENTA_COMPRA", Destino::UnidadEquivalencia},
        {"ART_CODIGOPROV", Destino::CodigoProv},
        {"ART_PRECIOPROV", Destino::PrecioProv},
        {"ART_IMPUESTOS", Destino::Impuestos},
    };
    if (const auto d = buscar(siguientes))
        return *d;
    if (nombre.size() == 11 && nombre.startsWith(QLatin1String("ART_PRECIO")) && nombre.at(10) >= '1' &&
        nombre.at(10) <= '8')
        return {Destino::Precio, nombre.at(10).digitValue()};
    static const std::pair<const char*, Destino> resto[] = {
        {"ART_SEXO", Destino::Sexo},
        {"ART_TALLEDEFAULT", Destino::Talle},
        {"ART_COLORDEFAULT", Destino::Color},
        {"ART_CUENTACONTABLEC", Destino::CuentaContableC},
        {"ART_CUENTACONTABLE", Destino::CuentaContable},
        {"ART_PRECIOPOR", Destino::PrecioPor},
        {"ART_UNIDADMEDIDA_CPRA", Destino::UnidadCompra},
        {"ART_DESCRIPCION", Destino::Descripcion},
        {"ART_DESCRIPCIONABREV", Destino::DescripcionAbrev},
        {"ART_MONEDA", Destino::Moneda},
        {"ART_TASAIVA", Destino::TasaIva},
        {"ART_CODIGODEBARRA", Destino::CodigoBarra},
        {"ART_PUNTOPEDIDO", Destino::PuntoPedido},
        {"ART_PUNTOMAXIMO", Destino::PuntoMaximo},
        {"ART_UTILIDAD", Destino::Utilidad},
    };
    if (const auto d = buscar(resto))
        return *d;
    return {};
}

// The name a report line gives a field whose cell's text names something the run looks up or
// creates (a line, a category, a family, a unit, a size, an account, a currency); empty for the
// fields read by rules of their own (codes, descriptions, amounts) and for the ones it does not
// read. `nombre`: the target's name, in capitals.
QString campoQueNombra(Destino destino, int numero, const QString& nombre)
{
    switch (destino) {
    case Destino::Linea:
        return QStringLiteral("Linea");
    case Destino::RubroMarca:
        return nombre == QLatin1String("ART_MARCA") ? QStringLiteral("Marca") : QStringLiteral("Rubro");
    case Destino::Familia:
        return QStringLiteral("Familia %1").arg(numero);
    case Destino::UnidadMedida:
        return QStringLiteral("Unidad de medida");
    case Destino::UnidadEquivalencia:
        return QStringLiteral("Unidad de equivalencia");
    case Destino::UnidadCompra:
        return QStringLiteral("Unidad de compra");
    case Destino::Sexo:
        return QStringLiteral("Sexo");
    case Destino::Talle:
        return QStringLiteral("Talle");
    case Destino::Color:
        return QStringLiteral("Color");
    case Destino::CuentaContableC:
        return QStringLiteral("Cuenta contable de compras");
    case Destino::CuentaContable:
        return QStringLiteral("Cuenta contable");
    case Destino::Moneda:
        return QStringLiteral("Moneda");
    default:
        return QString();
    }
}

} // namespace

void Sincronizacion::leerCampos(Fila& f, const QStringList& columnas, const std::vector<QVariant>& celdas)
{
    f.celdas = &celdas;
    f.celdasLeidas = 0;
    // The target names are the same for every row of a list: laid out once.
    if (m_columnasLeidas.constData() != columnas.constData() || m_columnasLeidas.size() != columnas.size()) {
        m_columnasLeidas = columnas;
        m_nombresColumnas.clear();
        m_destinosColumnas.clear();
        for (const QString& c : columnas) {
            m_nombresColumnas << c.trimmed().toUpper();
            const DestinoColumna d = destinoDe(m_nombresColumnas.constLast());
            m_destinosColumnas.emplace_back(static_cast<int>(d.destino), d.numero);
        }
    }
    for (int i = 0; i < columnas.size() && i < static_cast<int>(celdas.size()); ++i) {
        const QString& nombre = m_nombresColumnas.at(i);
        const auto [destino, numero] = m_destinosColumnas[static_cast<std::size_t>(i)];
        const QVariant& v = celdas[static_cast<std::size_t>(i)];
        // The cell as text, for the columns that read it; the amount columns make it only when
        // the cell is not a number (a price is most of the cells that are).
        const Destino d = static_cast<Destino>(destino);
        const bool diferido = d == Destino::PrecioProv || d == Destino::Impuestos || d == Destino::Precio ||
                              d == Destino::PuntoPedido || d == Destino::PuntoMaximo || d == Destino::Ninguno;
        const QString crudo = diferido ? QString() : textoCelda(v);
        // The decimal mark of the cell's column, for the amounts written as text (said once when
        // it is not its source's usual one).
        const QChar marca = marcaColumna(i);
        if ((diferido && d != Destino::Ninguno) || d == Destino::Utilidad || d == Destino::PrecioPor ||
            d == Destino::TasaIva)
            avisarMarcaColumna(i);
        // The row's text (textoFila) holds the cells read so far.
        f.celdasLeidas = i + 1;
        // An error of the workbook, or a formula it keeps no value of, names no category, unit or
        // account: the row is rejected naming the field, and nothing is looked up or created.
        if (sources::isFormulaWithoutValue(v) || !sources::errorCellText(v).isEmpty()) {
            if (const QString campo = campoQueNombra(d, numero, nombre); !campo.isEmpty()) {
                celdaSinTexto(f, v, campo);
                continue;
            }
        }
        switch (d) {
        case Destino::Codigo:
            if (celdaSinTexto(f, v, QStringLiteral("Codigo")) ||
                codigoSinCifras(f, v, QStringLiteral("Codigo"), escritoColumna(i)))
                break;
            if (!crudo.isEmpty()) {
                f.codigo = codigoPropioCelda(crudo);
                f.SinCodigoPropio = false;
                codigoEscrito(f, i, 0, QStringLiteral("Codigo"), f.codigo);
                codigoLargo(f, QStringLiteral("Codigo"), f.codigo);
            }
            break;
        case Destino::Linea:
            f.IdTipo = codigoReferencia(QStringLiteral("v_ta_tipoarticulo"), sinApostrofes(crudo));
            break;
        case Destino::RubroMarca:
            f.IdRubro = codigoReferencia(QStringLiteral("v_ta_rubros"), sinApostrofes(crudo));
            break;
        case Destino::Familia:
            f.familias[static_cast<std::size_t>(numero - 1)] = sinApostrofes(crudo);
            break;
        case Destino::UnidadMedida:
            // An empty cell names no unit: the article keeps its own.
            if (crudo.trimmed().isEmpty())
                continue;
            f.IdUnidad = codigoReferencia(QStringLiteral("v_ta_Unidad"), sinApostrofes(crudo));
            UnidadInformada = true;
            break;
        case Destino::UnidadEquivalencia:
            f.IdUnidad = codigoReferencia(QStringLiteral("v_ta_Unidad"), sinApostrofes(crudo));
            UnidadEquivalenciaInformada = true;
            break;
        case Destino::CodigoProv:
            if (celdaSinTexto(f, v, QStringLiteral("Codigo de proveedor")) ||
                codigoSinCifras(f, v, QStringLiteral("Codigo de proveedor"), escritoColumna(i)))
                break;
            if (v.isValid() && !v.isNull()) {
                f.codigoProv = codigoProvCelda(crudo);
                codigoEscrito(f, i, 1, QStringLiteral("Codigo de proveedor"), f.codigoProv);
                codigoLargo(f, QStringLiteral("Codigo de proveedor"), f.codigoProv);
            }
            break;
        case Destino::PrecioProv: {
            if (formulaSinValor(f, v, QStringLiteral("Precio")))
                break;
            const auto m = montoCelda(v, marca);
            if (m && *m == kNoDado && !textoCelda(v).trimmed().isEmpty()) {
                f.precioInvalido = textoCelda(v).trimmed();
            } else if (m) {
                Money precio = *m;
                // The list's discount, read when the list starts.
                const Money descuento = m_descuento;
                if (descuento > Money() && precio > Money())
                    precio = precio - Money::fromDouble((precio * descuento).toDouble() / 100.0);
                f.precioProv = precio;
            }
            break;
        }
        case Destino::Impuestos:
            if (formulaSinValor(f, v, QStringLiteral("Impuestos")))
                break;
            if (const auto m = montoCelda(v, marca);
                m && (celdaNumerica(v) || !celdaNoNumerica(f, v, QStringLiteral("Impuestos no numericos"),
                                                           textoCelda(v), marca, ado::decimal::Signs::Money)))
                f.impuestos = *m;
            break;
        case Destino::Precio:
            if (formulaSinValor(f, v, QStringLiteral("Precio %1").arg(nombre.at(10))))
                break;
            if (const auto m = montoCelda(v, marca);
                m && (celdaNumerica(v) ||
                      !celdaNoNumerica(f, v, QStringLiteral("Precio %1 no numerico").arg(nombre.at(10)),
                                       textoCelda(v), marca, ado::decimal::Signs::Money)))
                f.precios[static_cast<std::size_t>(numero)] = *m;
            break;
        case Destino::Sexo:
            if (!crudo.isEmpty())
                f.sexo = codigoReferencia(QStringLiteral("Sexo"), sinApostrofes(crudo));
            break;
        case Destino::Talle:
            f.talle = codigoReferencia(QStringLiteral("Talle"), sinApostrofes(crudo));
            break;
        case Destino::Color:
            f.color = codigoReferencia(QStringLiteral("Color"), sinApostrofes(crudo));
            break;
        case Destino::CuentaContableC:
            f.cuentaContableC = crudo;
            break;
        case Destino::CuentaContable:
            f.cuentaContable = crudo;
            break;
        case Destino::PrecioPor:
            f.precioPor =
                numeroCelda(f, v, QStringLiteral("Divisor"), QStringLiteral("Divisor no numerico"), marca);
            break;
        case Destino::UnidadCompra:
            f.UD_CPRA = codigoReferencia(QStringLiteral("v_ta_Unidad"), sinApostrofes(crudo));
            break;
        case Destino::Descripcion:
            if (!celdaSinTexto(f, v, QStringLiteral("Descripcion")))
                f.descripcion = descripcionCelda(crudo);
            break;
        case Destino::DescripcionAbrev:
            if (!celdaSinTexto(f, v, QStringLiteral("Descripcion abreviada")))
                f.descripcionAbrev = limpio(crudo);
            break;
        case Destino::Moneda: {
            QString m = limpio(crudo);
            static const std::pair<const char*, const char*> monedas[] = {
                {"1", "   1"},       {"2", "   2"},     {"$", "   1"},   {"PESO", "   1"}, {"PESOS", "   1"},
                {"DOLARES", "   2"}, {"DOLAR", "   2"}, {"U$S", "   2"}, {"U$D", "   2"}};
            for (const auto& [palabra, codigo] : monedas)
                if (m.compare(QLatin1String(palabra), Qt::CaseInsensitive) == 0) {
                    m = QLatin1String(codigo);
                    break;
                }
            f.moneda = m;
            break;
        }
        case Destino::TasaIva:
            // A rate may carry its "%" ("10,5%").
            f.tasaIva =
                numeroCelda(f, v, QStringLiteral("Tasa de IVA"), QStringLiteral("Tasa de IVA no numerica"),
                            marca, ado::decimal::Signs::TrailingPercent);
            break;
        case Destino::CodigoBarra:
            if (celdaSinTexto(f, v, QStringLiteral("Codigo de barras")) ||
                codigoSinCifras(f, v, QStringLiteral("Codigo de barras"), escritoColumna(i)))
                break;
            f.codigoBarra = codigoBarraCelda(crudo);
            codigoEscrito(f, i, 2, QStringLiteral("Codigo de barras"), f.codigoBarra);
            codigoLargo(f, QStringLiteral("Codigo de barras"), f.codigoBarra);
            break;
        case Destino::PuntoPedido:
        case Destino::PuntoMaximo: {
            // A stock point that is not a number rejects its row; an empty one is 0. A whole
            // number of ordinary size reads as itself through its text: it is taken as it is.
            int p = 0;
            const int tipo = v.typeId();
            if ((tipo == QMetaType::LongLong || tipo == QMetaType::Int) && v.toLongLong() > -1000000000LL &&
                v.toLongLong() < 1000000000LL) {
                p = static_cast<int>(std::clamp(v.toLongLong(), -32768LL, 32767LL));
            } else {
                const QString campo = d == Destino::PuntoPedido ? QStringLiteral("Punto de pedido")
                                                                : QStringLiteral("Punto maximo");
                const QString numero =
                    numeroCelda(f, v, campo, campo + QStringLiteral(" no numerico"), marca);
                const double d = TextoAMoneda(numero).toDouble();
                p = static_cast<int>(std::clamp(std::floor(d), -32768.0, 32767.0));
            }
            (d == Destino::PuntoPedido ? f.puntoPedido : f.puntoMaximo) = p;
            break;
        }
        case Destino::Utilidad:
            f.utilidad =
                numeroCelda(f, v, QStringLiteral("Utilidad"), QStringLiteral("Utilidad no numerica"), marca);
            break;
        case Destino::Ninguno:
            break;
        }
        if (!f.sexo.isEmpty() && f.talle.isEmpty() && f.color.isEmpty()) {
            f.talle = codigoReferencia(QStringLiteral("Talle"), QStringLiteral("-"));
            f.color = codigoReferencia(QStringLiteral("Color"), QStringLiteral("-"));
        }
    }
}

void Sincronizacion::codigoEscrito(Fila& f, int columna, int campo, const QString& nombre,
                                   const QString& codigo)
{
    // Only a cell the source typed as a number can read as a code another row wrote otherwise.
    const QString escrito = escritoColumna(columna);
    if (escrito.isNull() || codigo.trimmed().isEmpty())
        return;
    const QString anterior =
        m_codigosEscritos[static_cast<std::size_t>(campo)].anotar(codigo.trimmed(), escrito);
    if (!anterior.isNull() && f.celdaInvalida.isEmpty())
        f.celdaInvalida =
            QStringLiteral("%1 %2: se lee igual que %3, de una fila anterior; no se toma como el mismo "
                           "articulo")
                .arg(nombre, escrito, anterior);
}

QString Sincronizacion::textoFila(const Fila& f)
{
    QString t;
    for (int i = 0; f.celdas && i < f.celdasLeidas; ++i) {
        t += QLatin1Char(',');
        t += textoCelda((*f.celdas)[static_cast<std::size_t>(i)]);
    }
    return t;
}

QString Sincronizacion::nombreFila(const Fila& f) const
{
    // The first code the row's cells hold, as the file wrote it (a cell that holds an error of the
    // workbook names nothing).
    for (int i = 0; f.celdas && i < static_cast<int>(f.celdas->size()) &&
                    i < static_cast<int>(m_destinosColumnas.size());
         ++i) {
        const auto d = static_cast<Destino>(m_destinosColumnas[static_cast<std::size_t>(i)].first);
        if (d != Destino::Codigo && d != Destino::CodigoProv && d != Destino::CodigoBarra)
            continue;
        const QVariant& v = (*f.celdas)[static_cast<std::size_t>(i)];
        if (!sources::errorCellText(v).isEmpty() || sources::isFormulaWithoutValue(v))
            continue;
        const QString escrito = escritoColumna(i);
        const QString codigo = (escrito.isNull() ? textoCelda(v) : escrito).trimmed();
        if (!codigo.isEmpty())
            return QStringLiteral("(sin descripcion; codigo %1)").arg(codigo);
    }
    // Its row as the file shows it, where one row of the file stands behind the statement's; else
    // (a group, a union, a join) its place among the rows read.
    if (m_numeroFilaArchivo > 0)
        return QStringLiteral("(sin descripcion ni codigo; fila %1 del archivo)").arg(m_numeroFilaArchivo);
    return QStringLiteral("(sin descripcion ni codigo; fila %1 de las leidas del archivo)").arg(m_numeroFila);
}

bool Sincronizacion::prepararFila(Fila& f)
{
    DB_Dll& db = gDB();
    // Price choice and divisor.
    if (const int n = claseDelProveedor(ClasePrecioListaProv);
        n > 0 && f.precios[n] != Money() && f.precioProv == kNoDado)
        f.precioProv = f.precios[n];
    const Money divisor = TextoAMoneda(f.precioPor);
    if (divisor != Money() && f.precioProv != Money() && f.precioProv != kNoDado)
        f.precioProv = Money::fromDouble(f.precioProv.toDouble() / divisor.toDouble());

    // Family.
    QString juntas;
    for (const QString& t : f.familias)
        juntas += t;
    if (!juntas.isEmpty()) {
        QStringList niveles(f.familias.begin(), f.familias.end());
        f.IdFamilia = codigoReferencia(QStringLiteral("v_ta_familias"), niveles.join(QChar(0xFF)));
        f.politicaFamilia = politicaFamilia(f.IdFamilia);
    }
    if (f.moneda.isEmpty())
        f.moneda = QStringLiteral("   1");
    if (m_lista.ChkBloquerTodasLasAltas()) {
        m_lista.setChkSoloUpdate(true);
        m_lista.setChkSoloAltas(false);
    }

    // A supplier price that is not a number rejects the row: it is never taken as 0.
    if (!f.precioInvalido.isEmpty()) {
        // The mark of the price's column, for the line to say it where it matters.
        QChar marca = marcaColumna(-1);
        for (std::size_t i = 0; f.celdas && i < m_destinosColumnas.size() && i < f.celdas->size(); ++i) {
            if (static_cast<Destino>(m_destinosColumnas[i].first) == Destino::PrecioProv &&
                textoCelda((*f.celdas)[i]).trimmed() == f.precioInvalido) {
                marca = marcaColumna(static_cast<int>(i));
                break;
            }
        }
        reportar(QString(), f.descripcion,
                 QStringLiteral("Precio no numerico: ") + f.precioInvalido +
                     aclaracionNoNumerico(f.precioInvalido, marca, ado::decimal::Signs::Money));
        return false;
    }
    if (!f.celdaInvalida.isEmpty()) {
        reportar(QString(), f.descripcion, f.celdaInvalida);
        return false;
    }

    // A row that names no article.
    if (f.descripcion.isEmpty() && f.descripcionAbrev.isEmpty() && f.IdRubro.isEmpty() &&
        f.codigoProv.isEmpty() && f.codigo.isEmpty()) {
        reportar(QString(), f.descripcion,
                 QStringLiteral("Falta Descripcion, rubro y Codigo Art. Proveedor y Codigo Principal"));
        return false;
    }

    // Variant id.
    if (!f.codigo.isEmpty() && (!f.talle.isEmpty() || !f.color.isEmpty() || !f.sexo.isEmpty()) &&
        (db.ExisteEnTabla(QStringLiteral("v_ma_articulos"), FmtCodigo(f.codigo.trimmed(), 25),
                          QStringLiteral("IdArticulo")) ||
         db.ExisteEnTabla(QStringLiteral("v_ma_articulos"), CodigoAlineado(f.codigo),
                          QStringLiteral("IdArticulo")))) {
        QString sexo = f.sexo.trimmed(), talle = f.talle.trimmed(), color = f.color.trimmed();
        if (talle.isEmpty())
            talle = QStringLiteral("-");
        if (color.isEmpty())
            color = QStringLiteral("-");
        const QString id = f.codigo.trimmed() + QLatin1Char('|') + sexo + QLatin1Char('|') + talle +
                           QLatin1Char('|') + color;
        f.codigo = id;
        f.talleVariante = obtenerTalle(id);
        f.colorVariante = obtenerColor(id);
        f.codigoProv = id;
        if (sexo == QLatin1String("U"))
            sexo = QStringLiteral(" ");
        f.descripcion = f.descripcion.trimmed() + QLatin1Char(' ') + sexo + QLatin1Char(' ') +
                        f.talleVariante + QLatin1Char(' ') + f.colorVariante;
        f.sexo = sexo;
        f.SinCodigoPropio = false;
    }
    if (TextoAMoneda(f.tasaIva) == Money())
        f.tasaIva = QStringLiteral("0");
    if (TextoAMoneda(f.moneda) == Money())
        f.moneda = QStringLiteral("0");
    return true;
}

namespace {

const QStringList& nombresArticulo()
{
    return NombresColumnasArticulo();
}

bool conColumnasArticulo(const ado::Recordset& rs)
{
    return ConColumnasArticulo(rs);
}

// The position Recordset::fieldIndex finds for a name among kColumnasArticulo's columns (the
// same comparison over the same names), worked out once per name: for the names only known at
// run time (the list's price column).
int posicionArticulo(const QString& nombre)
{
    // The list's price column is asked twice for every row: the last answer is kept at hand.
    thread_local QString ultimo;
    thread_local int ultimaPosicion = -1;
    if (!ultimo.isNull() && nombre == ultimo)
        return ultimaPosicion;
    thread_local QHash<QString, int> posiciones;
    if (const auto it = posiciones.constFind(nombre); it != posiciones.cend()) {
        ultimo = nombre;
        ultimaPosicion = *it;
        return *it;
    }
    const QString buscado = nombre.trimmed();
    const QStringList& nombres = nombresArticulo();
    int posicion = -1;
    for (qsizetype i = 0; i < nombres.size() && posicion < 0; ++i)
        if (nombres.at(i).compare(buscado, Qt::CaseInsensitive) == 0)
            posicion = static_cast<int>(i);
    posiciones.insert(nombre, posicion);
    return posicion;
}

int campoArticulo(const Sincronizacion::Fila& f, const QString& nombre)
{
    return f.columnasArticulo ? posicionArticulo(nombre) : f.RsArticulo.fieldIndex(nombre);
}

// A column the row steps name: its position is known without looking the name up (any other
// recordset finds it by name, as fieldIndex does).
int campoArticulo(const Sincronizacion::Fila& f, ColumnaArticulo columna)
{
    return f.columnasArticulo ? static_cast<int>(columna)
                              : f.RsArticulo.fieldIndex(nombresArticulo().at(columna));
}

QString textoEn(const Sincronizacion::Fila& f, int i)
{
    return i < 0 ? QString() : TextoCampo(f.RsArticulo.value(i));
}

// A field of the row's article, as TextoCampo and montoCampo read it.
QString textoArticulo(const Sincronizacion::Fila& f, ColumnaArticulo columna)
{
    return textoEn(f, campoArticulo(f, columna));
}

Money montoArticulo(const Sincronizacion::Fila& f, const QString& nombre)
{
    return montoCampo(f.RsArticulo, campoArticulo(f, nombre));
}

// PRECIO1..PRECIO8 by number.
ColumnaArticulo precioArticulo(int n)
{
    return static_cast<ColumnaArticulo>(cPrecio1 + n - 1);
}

Money montoArticulo(const Sincronizacion::Fila& f, ColumnaArticulo columna)
{
    return montoCampo(f.RsArticulo, campoArticulo(f, columna));
}

} // namespace

namespace {

// The part of a code the comparison keeps: without trailing blanks, and with `todo` without
// leading ones.
QStringView parteComparable(QStringView codigo, bool todo)
{
    QStringView t = codigo;
    while (!t.isEmpty() && t.back() == QLatin1Char(' '))
        t.chop(1);
    qsizetype desde = 0;
    while (todo && desde < t.size() && t[desde] == QLatin1Char(' '))
        ++desde;
    return t.mid(desde);
}

// `t` with its letters in lower case, written to `salida` (t.size() characters); false when `t`
// is not plain ASCII.
bool minusculasAscii(QStringView t, char16_t* salida)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t ch = t[i].unicode();
        if (ch >= 0x80)
            return false;
        salida[i] = ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch;
    }
    return true;
}

// A code as the text collation compares it, for plain ASCII: trailing blanks dropped, letters in
// lower case; with `todo` the leading blanks go too (a code's plain and right-aligned forms).
// Empty for any other text, which is compared the long way.
std::optional<QString> codigoComparable(const QString& codigo, bool todo)
{
    const QStringView t = parteComparable(codigo, todo);
    // Written in place: asked several times for every row.
    QString r(t.size(), Qt::Uninitialized);
    if (!minusculasAscii(t, reinterpret_cast<char16_t*>(r.data())))
        return std::nullopt;
    return r;
}

// The last answer of a function of one text: a row asks about its own codes several times.
template <typename R> class UltimoCalculo {
public:
    template <typename Calcular> const R& de(const QString& texto, Calcular calcular)
    {
        if (!m_hay || m_texto != texto) {
            m_valor = calcular(texto);
            m_texto = texto;
            m_hay = true;
        }
        return m_valor;
    }

private:
    bool m_hay = false;
    QString m_texto;
    R m_valor{};
};

} // namespace

// The rows about to run are looked up with a few statements per few hundred rows, by the column
// each row's own statement names its article by (the supplier's code, the own code, the barcode,
// the description, or the purchase list's row), and each row's statement is then answered from what
// was read (AnticipoArticulos). Only on the embedded database, and only where nothing but the rows'
// own articles changes while they run: the retail cost correction writes other articles, so those
// lists ask row by row (the composites are rolled up after the list's last row); a row that wrote
// an article's variants ends the batch's look-up.
void Sincronizacion::anticiparArticulos(const QStringList& columnas,
                                        const std::vector<std::vector<QVariant>>& filas)
{
    m_anticipo.olvidar();
    m_pedidoAnticipo.reset();
    DB_Dll& db = gDB();
    if (!m_usarAnticipo || !db.gCnn.isOpen() || db.gCnn.dialect() != ado::Dialect::SqlServerOnSqlite ||
        filas.size() < 2 || m_lista.mRetail)
        return;
    // The source columns that give the keys (the last of a name holds, as when the row is read).
    int codigoProv = -1, codigoPropio = -1, descripcion = -1, codigoBarra = -1;
    for (int i = 0; i < columnas.size(); ++i) {
        const QString nombre = columnas.at(i).trimmed().toUpper();
        if (nombre == QLatin1String("ART_CODIGOPROV"))
            codigoProv = i;
        else if (nombre == QLatin1String("ART_CODIGO"))
            codigoPropio = i;
        else if (nombre == QLatin1String("ART_DESCRIPCION"))
            descripcion = i;
        else if (nombre == QLatin1String("ART_CODIGODEBARRA"))
            codigoBarra = i;
    }
    const auto celda = [](const std::vector<QVariant>& celdas, int i) {
        return i < 0 || i >= static_cast<int>(celdas.size())
                   ? QString()
                   : textoCelda(celdas[static_cast<std::size_t>(i)]);
    };
    const QString listaTexto = m_lista.txtFields[RegistroLista::Lista];
    const bool compras =
        m_lista.ChkListaCompras() && !listaTexto.trimmed().isEmpty() && m_lista.ChkSoloUpdate();
    const bool barras = m_lista.ChkClave(2);
    const QStringList asociados =
        CuentaProveedorLista.isEmpty() ? QStringList() : m_lista.CuentasProveedoresAsociados();
    AnticipoArticulos::Pedido pedido;
    for (const std::vector<QVariant>& celdas : filas) {
        // Each row's values as its own statements will name them (leerCampos, buscarArticulo).
        QString cod;
        if (codigoProv >= 0 && codigoProv < static_cast<int>(celdas.size()) &&
            !celdas[static_cast<std::size_t>(codigoProv)].isNull() &&
            celdas[static_cast<std::size_t>(codigoProv)].isValid()) {
            cod = codigoProvCelda(celda(celdas, codigoProv));
            if (cod.trimmed().size() > 25)
                cod = cod.trimmed().left(25);
        }
        const bool hayCodigo = !cod.trimmed().isEmpty();
        if (compras) {
            if (hayCodigo)
                pedido.codigosCompra << cod << CodigoAlineado(cod);
            continue;
        }
        if (const QString propio = celda(celdas, codigoPropio); !propio.isEmpty()) {
            const QString codigo = codigoPropioCelda(propio);
            pedido.valores[AnticipoArticulos::kIdArticulo] << codigo << CodigoAlineado(codigo);
            continue;
        }
        if (barras) {
            if (const QString b = codigoBarraCelda(celda(celdas, codigoBarra)).trimmed(); !b.isEmpty())
                pedido.valores[AnticipoArticulos::kCodigoBarra] << b;
            if (hayCodigo && !asociados.isEmpty())
                pedido.valores[AnticipoArticulos::kCodigoProveedor] << cod << CodigoAlineado(cod);
            continue;
        }
        if (hayCodigo) {
            // Without the list's price-list code the statement names the code trimmed too.
            pedido.valores[AnticipoArticulos::kCodigoProveedor] << cod << CodigoAlineado(cod);
            if (cod.trimmed() != cod)
                pedido.valores[AnticipoArticulos::kCodigoProveedor] << cod.trimmed();
        } else if (const QString d = descripcionCelda(celda(celdas, descripcion)); !d.isEmpty())
            pedido.valores[AnticipoArticulos::kDescripcion] << d;
    }
    if (compras)
        pedido.listasCompra = {FmtCodigo(listaTexto, 4), CodigoAlineadoEn(listaTexto, kAnchoLista)};
    // The rows' statements that name a supplier's code name the list's account too (and the
    // associated suppliers' when nothing answers): the articles of those accounts alone are read.
    if (!CuentaProveedorLista.isEmpty()) {
        pedido.cuentas = {CuentaProveedorLista, CodigoAlineadoEn(CuentaProveedorLista, kAnchoCuenta)};
        pedido.cuentas += asociados;
    }
    pedido.idListaPrecios = IdListaPrecios;
    // Read before the rows: a commit of another writer in between shows as a change at the next
    // stretch, which reads them again. Between stretches, the next stretch reads them when it
    // begins.
    if (m_lote.abierto)
        m_anticipo.leer(pedido, versionDatos());
    else
        m_pedidoAnticipo = std::move(pedido);
}

std::optional<qint64> Sincronizacion::versionDatos()
{
    ado::Connection& cn = gDB().gCnn;
    if (!cn.isOpen() || cn.dialect() != ado::Dialect::SqlServerOnSqlite)
        return std::nullopt;
    const ado::ErrorList antes = cn.errors();
    const ado::BatchResult r = cn.executeNative(QStringLiteral("PRAGMA data_version"));
    const bool leida = cn.errors().count() == antes.count() && r.rows && r.rows->rows.size() == 1 &&
                       !r.rows->rows.front().empty();
    cn.errors().restore(antes);
    if (!leida)
        return std::nullopt;
    return r.rows->rows.front().front().toInt64();
}

namespace {

// A hash of an article code as the sale-row statement reaches it: the family's other programs may
// hold an article's sale rows under the other layout of its code, and the statement names both, so
// both layouts (and the collation's case and trailing blanks) give one key. Only plain ASCII codes
// have a key; any other is compared the long way.
std::optional<std::size_t> claveCodigo(const QString& codigo)
{
    // qHash of codigoComparable(codigo, true), without building the text: a QString hashes as
    // its characters do.
    const QStringView t = parteComparable(codigo, true);
    QVarLengthArray<char16_t, 64> clave(t.size());
    if (!minusculasAscii(t, clave.data()))
        return std::nullopt;
    return qHash(QStringView(clave.constData(), clave.size()), 0);
}

// The parent a variant's code names ("<parent>|<size>|<colour>|..."): its code up to the first
// "|", trimmed, in capitals, as the parents with variants are kept.
QString padreDeVariante(const QString& codigo)
{
    return codigo.section(QLatin1Char('|'), 0, 0).trimmed().toUpper();
}

// The notes of the record of changes past `desde`, in their order, a page at a time along its key,
// each given to `cada` (its kind, the article code, and the number the code stands for as the
// highest article number counts it, when it is one). The order number of the last one, or none when
// they cannot tell every change since: the note `desde` itself is gone (the record let it go, or was
// emptied and numbers again from 1), one in between is missing, or the database failed.
std::optional<qint64>
leerCambiosDesde(qint64 desde, int pagina,
                 const std::function<void(QChar, const QString&, const std::optional<qint64>&)>& cada)
{
    ado::Connection& cn = gDB().gCnn;
    const QString sql =
        QStringLiteral("SELECT Orden, Clase, IdArticulo, %1 FROM %2 WHERE Orden >= ? ORDER BY "
                       "Orden LIMIT %3")
            .arg(embeddedArticleNumber(QStringLiteral("IdArticulo")), QLatin1String(kChangeRecordTable))
            .arg(pagina + 1);
    const ado::ErrorList antes = cn.errors();
    for (qint64 ultimo = desde;;) {
        const ado::BatchResult r = cn.executeNative(sql, {ado::Value(static_cast<std::int64_t>(ultimo))});
        const bool leidas = r.failedStatements == 0 && r.rows.has_value();
        cn.errors().restore(antes);
        if (!leidas)
            return std::nullopt;
        const std::vector<std::vector<ado::Value>>& filas = r.rows->rows;
        // The last note known is read again (none before the first): it tells the record goes on
        // from it.
        const bool conocida = !filas.empty() && filas.front().at(0).toInt64() == ultimo;
        if (ultimo > 0 && !conocida)
            return std::nullopt;
        for (std::size_t i = conocida ? 1 : 0; i < filas.size(); ++i) {
            const std::vector<ado::Value>& fila = filas[i];
            const qint64 orden = fila.at(0).toInt64();
            if (orden != ultimo + 1)
                return std::nullopt;
            ultimo = orden;
            const QString clase = TextoCampo(fila.at(1));
            cada(clase.isEmpty() ? QChar() : clase.at(0), TextoCampo(fila.at(2)),
                 fila.at(3).isNull() ? std::nullopt : std::optional<qint64>(fila.at(3).toInt64()));
        }
        if (static_cast<int>(filas.size()) <= pagina)
            return ultimo;
    }
}

} // namespace

// The order number of the record's last note (0 for a record that never had one), or none.
std::optional<qint64> Sincronizacion::finRegistroCambios()
{
    ado::Connection& cn = gDB().gCnn;
    const ado::ErrorList antes = cn.errors();
    const ado::BatchResult r =
        cn.executeNative(QStringLiteral("SELECT MAX(Orden) FROM ") + QLatin1String(kChangeRecordTable));
    cn.errors().restore(antes);
    if (r.failedStatements > 0 || !r.rows || r.rows->rows.empty() || r.rows->rows.front().empty())
        return std::nullopt;
    const ado::Value& fin = r.rows->rows.front().front();
    return fin.isNull() ? 0 : fin.toInt64();
}

// A stretch began (its transaction holds the embedded database: no other connection writes until
// it commits). What the run keeps of rows others write too is brought up to date when another
// connection has committed since the last stretch: the record of changes tells every article code
// another program's commits added or gave a sale row, whatever the rows' IDs and whether by an
// insert or an update (tomarCambiosDeOtros); where it cannot tell, what the list read once is read
// again when next needed (the articles with sale rows are then asked row by row). The articles of
// the look-up still to run are read again; the recipes' inputs are asked row by row from here on
// (as in a short list). One statement for the stretch in the usual case, where nobody else wrote.
void Sincronizacion::revisarLecturasCompartidas()
{
    const std::optional<qint64> anterior = std::exchange(m_versionTramo, versionDatos());
    if (!m_versionTramo || m_versionTramo != anterior) {
        if (!tomarCambiosDeOtros()) {
            m_cambiosLeidos.reset();
            m_ultimoCodigoVigente = false;
            if (m_filasVenta.leidas) {
                m_filasVenta.todas = true;
                m_filasVenta.bits = {};
            }
            m_padresConVariantes.reset();
        }
        if (m_insumos)
            m_insumos->todos = true;
    }
    // Where the record stands as the stretch begins: every later note is this stretch's own until
    // it commits (cerrarTransaccionFila).
    if (m_conRegistroCambios && !m_cambiosLeidos)
        m_cambiosLeidos = finRegistroCambios();
    if (m_pedidoAnticipo) {
        m_anticipo.leer(*m_pedidoAnticipo, m_versionTramo);
        m_pedidoAnticipo.reset();
        return;
    }
    if (!m_anticipo.activo() || (m_versionTramo && m_anticipo.version() == m_versionTramo))
        return;
    // The rows still to run: the values a row wrote ask the database themselves.
    if (!m_versionTramo || !m_anticipo.releer(m_versionTramo))
        m_anticipo.olvidar();
}

// The notes other programs' commits left in the record since the run last read it, taken into
// what the list keeps: a code that got a sale row gets its bit, a variant's parent joins the
// parents with variants, and a code's number raises the highest article number (a number the
// histories and snapshots name was an article's first, so the articles' notes tell every number
// that can be new). False when the record cannot tell (none, or the notes since are gone).
bool Sincronizacion::tomarCambiosDeOtros()
{
    if (!m_conRegistroCambios || !m_cambiosLeidos)
        return false;
    FilasVenta& v = m_filasVenta;
    const int relleno = AnchoRellenoCodigoArticulo();
    const auto tomar = [&](QChar clase, const QString& codigo, const std::optional<qint64>& numero) {
        if (clase == QLatin1Char('V')) {
            if (!v.leidas || v.todas)
                return;
            if (const std::optional<std::size_t> k = claveCodigo(codigo)) {
                v.poner(*k);
            } else {
                v.todas = true;
                v.bits = {};
            }
            return;
        }
        if (m_padresConVariantes && codigo.contains(QLatin1Char('|')))
            m_padresConVariantes->insert(padreDeVariante(codigo));
        const std::optional<qint64> contado = numero ? numero : NumeroArticuloContado(codigo, relleno);
        if (contado && m_ultimoCodigo && *contado > *m_ultimoCodigo)
            m_ultimoCodigo = *contado;
    };
    const std::optional<qint64> hasta = leerCambiosDesde(*m_cambiosLeidos, m_filasPorPagina, tomar);
    if (!hasta)
        return false;
    m_cambiosLeidos = hasta;
    return true;
}

// The row's article from the look-up of its batch, as the row's own statement (of these
// conditions) would find it. False when the row must ask the database (its values were not looked
// up, an earlier row wrote an article under them, or two articles answer and the database's order
// decides).
bool Sincronizacion::articuloAnticipado(Fila& f, const std::vector<CondicionArticulo>& condiciones)
{
    // Between statements that each commit on their own, another writer may insert the article.
    if (!m_anticipo.activo() || gDB().gCnn.transactionLevel() == 0)
        return false;
    bool unaDisposicion = false;
    const AnticipoArticulos::Respuesta r =
        m_anticipo.responder(condiciones, f.RsArticulo, &gDB().gCnn, unaDisposicion);
    if (r == AnticipoArticulos::Respuesta::Preguntar)
        return false;
    f.columnasArticulo = true;
    f.encontrado = r == AnticipoArticulos::Respuesta::Encontrado;
    f.unaDisposicion = unaDisposicion;
    f.listaUnaDisposicion = unaDisposicion && m_anticipo.listaUnaDisposicion();
    return true;
}

bool Sincronizacion::soloCodigoGuardado(const Fila& f) const
{
    // What the look-up knew holds while its stretch runs: nobody else writes meanwhile, and the
    // run's own rows never add a row under another article's other layout (a new code is free in
    // both layouts, and a row it adds for an article goes under that article's code).
    return f.unaDisposicion && m_lote.abierto;
}

bool Sincronizacion::soloListaGuardada(const Fila& f) const
{
    return f.listaUnaDisposicion && soloCodigoGuardado(f);
}

// A row ran: the values of what it wrote and found (its codes, barcode and description, and the
// stored ones of the article it found) no longer answer from the batch's look-up.
void Sincronizacion::anotarArticuloEscrito(const Fila& f)
{
    if (!m_anticipo.activo())
        return;
    // A row whose article has size and colour variants wrote them too (the price-only road); a new
    // variant makes its parent's later rows do so.
    if (f.IDARTICULO.contains(QLatin1Char('|')) || (f.actualizacionPrecio && tieneVariantes(f.IDARTICULO))) {
        m_anticipo.olvidar();
        return;
    }
    // Each column the articles were read by: the row's value, and the found article's as stored.
    const bool guardado = f.encontrado && f.RsArticulo.state() != ado::adStateClosed && !f.RsArticulo.eof();
    const auto tocar = [&](AnticipoArticulos::Clave clave, ColumnaArticulo columna,
                           std::initializer_list<const QString*> valores) {
        if (!m_anticipo.leida(clave))
            return;
        // A value the row holds twice (as read, as stored) is touched once: the same text but for
        // its leading blanks is the same value to the look-up.
        const QString almacenado = guardado ? textoArticulo(f, columna) : QString();
        QVarLengthArray<QStringView, 4> tocados;
        const auto una = [&](const QString& v) {
            QStringView suelto(v);
            while (!suelto.isEmpty() && suelto.front() == u' ')
                suelto = suelto.sliced(1);
            if (std::find(tocados.begin(), tocados.end(), suelto) != tocados.end())
                return;
            tocados.push_back(suelto);
            m_anticipo.tocar(clave, v);
        };
        for (const QString* v : valores)
            una(*v);
        if (guardado)
            una(almacenado);
    };
    tocar(AnticipoArticulos::kCodigoProveedor, cCodigoArtProveedor, {&f.codigoProv});
    tocar(AnticipoArticulos::kDescripcion, cDescripcion, {&f.descripcion});
    tocar(AnticipoArticulos::kCodigoBarra, cCodigoBarra, {&f.codigoBarra});
    tocar(AnticipoArticulos::kIdArticulo, cIdArticulo, {&f.codigo, &f.IDARTICULO});
}

bool Sincronizacion::buscarArticulo(Fila& f)
{
    const QString listaTexto = m_lista.txtFields[RegistroLista::Lista];
    // A statement of the row ("<the article's columns> WHERE " + `donde`), whose values are those of
    // its conditions in their order (`literales`: the first condition's are written in the text),
    // answered from its batch's look-up when that is sure of the answer the database would give.
    const auto abrir = [&](const QString& donde, const std::vector<CondicionArticulo>& condiciones,
                           bool literales = false) {
        if (articuloAnticipado(f, condiciones))
            return;
        Valores valores;
        for (std::size_t i = literales ? 1 : 0; i < condiciones.size(); ++i)
            for (const QString& v : condiciones[i].valores)
                valores.emplace_back(v);
        AbrirConValores(donde, valores, f.RsArticulo);
        f.columnasArticulo = conColumnasArticulo(f.RsArticulo);
        f.encontrado = f.RsArticulo.state() != ado::adStateClosed && !f.RsArticulo.eof();
    };
    const auto en = [](ColumnaArticulo columna, QStringList valores, bool recortada = false) {
        return CondicionArticulo{columna, std::move(valores), recortada};
    };
    // The statements' texts, the same for every row.
    const auto sql = [](const char* donde) {
        return SentenciaColumnasArticulo() + QStringLiteral(" WHERE ") + QLatin1String(donde);
    };
    static const QString porId = sql("IDARTICULO  IN (?, ?)");
    const auto porCodigoPropio = [&] {
        abrir(porId, {en(cIdArticulo, {f.codigo, CodigoAlineado(f.codigo)})});
    };
    f.encontrado = false;

    if (m_lista.ChkListaCompras() && !QStringView(listaTexto).trimmed().isEmpty() &&
        m_lista.ChkSoloUpdate()) {
        const QStringList listas{FmtCodigo(listaTexto, 4), CodigoAlineadoEn(listaTexto, kAnchoLista)};
        const QStringList codigos{f.codigoProv, CodigoAlineado(f.codigoProv)};
        std::optional<std::optional<QString>> deCompra;
        if (m_anticipo.activo() && gDB().gCnn.transactionLevel() > 0)
            deCompra = m_anticipo.articuloDeCompra(codigos, listas);
        if (!deCompra) {
            ado::Recordset lista;
            AbrirConValores(
                QStringLiteral(
                    "SELECT IDARTICULO FROM V_MA_PRECIOS WHERE TIPOLISTA = 'C' AND IDLISTA IN (?, ?) AND "
                    "idarticuloproveedor IN (?, ?)"),
                {listas.at(0), listas.at(1), codigos.at(0), codigos.at(1)}, lista);
            deCompra.emplace();
            if (lista.state() != ado::adStateClosed && !lista.eof())
                *deCompra = TextoCampo(lista.field(QStringLiteral("IdArticulo")));
        }
        if (*deCompra) {
            f.codigo = **deCompra;
            porCodigoPropio();
        }
        return true;
    }
    if (f.SinCodigoPropio) {
        if (QStringView(f.codigoProv).trimmed().size() > 25)
            f.codigoProv = f.codigoProv.trimmed().left(25);
        // The account, and as the family's other programs may store it.
        const QStringList cuentas{CuentaProveedorLista, CodigoAlineadoEn(CuentaProveedorLista, kAnchoCuenta)};
        // The code in either layout.
        const QString alineado = CodigoAlineado(f.codigoProv);
        const QString& cod = f.codigoProv;
        const QString& descr = f.descripcion;
        if (m_lista.ChkClave(2)) {
            f.codigoBarra = f.codigoBarra.trimmed();
            if (f.codigoBarra.isEmpty())
                return false;
            // Bound, so that every row runs one prepared statement; "IN" gives the trimmed column
            // the text collation of the columns, as a literal would, and seeks its index.
            static const QString porBarra = sql("ltrim(rtrim(CODIGOBARRA)) IN (?)");
            abrir(porBarra, {en(cCodigoBarra, {f.codigoBarra}, true)});
            if (f.encontrado) {
                f.IDARTICULO = textoArticulo(f, cIdArticulo);
                if (m_lista.ChkSoloAltas())
                    return false;
            } else {
                f.IDARTICULO.clear();
            }
        } else {
            const bool tipos = m_lista.ChkClave(1);
            const QString k = tipos ? f.IdTipo : f.IdRubro;
            const bool hayCuenta = !CuentaProveedorLista.isEmpty();
            const bool hayCodigo = !QStringView(f.codigoProv).trimmed().isEmpty();
            // The type and the category as their tables hold them, and in the other layout.
            const auto ks = [&k] { return QStringList{k, OtraDisposicion(k, 4)}; };
            if (k.isEmpty() && hayCuenta && hayCodigo && !QStringView(listaTexto).trimmed().isEmpty()) {
                static const QString cuentaCodigoLista =
                    sql("CUENTAPROVEEDOR IN (?, ?) AND CODIGOARTPROVEEDOR IN (?, ?) AND PRESENTACION = ?");
                abrir(cuentaCodigoLista,
                      {en(cCuentaProveedor, cuentas), en(cCodigoArtProveedor, {cod, alineado}),
                       en(cPresentacion, {ListaEnCurso})});
            } else if (k.isEmpty() && hayCuenta && hayCodigo) {
                static const QString cuentaCodigo =
                    sql("CUENTAPROVEEDOR IN (?, ?) AND (CODIGOARTPROVEEDOR = ? OR CODIGOARTPROVEEDOR "
                        "= ? OR CODIGOARTPROVEEDOR = ? )");
                abrir(cuentaCodigo, {en(cCuentaProveedor, cuentas),
                                     en(cCodigoArtProveedor, {cod, f.codigoProv.trimmed(), alineado})});
            } else if (k.isEmpty() && !hayCuenta && !hayCodigo) {
                static const QString descripcion = sql("DESCRIPCION = ?");
                abrir(descripcion, {en(cDescripcion, {descr})});
            } else if (k.isEmpty() && hayCuenta) {
                static const QString cuentaDescripcion = sql("CUENTAPROVEEDOR IN (?, ?) AND DESCRIPCION = ?");
                abrir(cuentaDescripcion, {en(cCuentaProveedor, cuentas), en(cDescripcion, {descr})});
            } else if (k.isEmpty()) {
                static const QString codigo = sql("CODIGOARTPROVEEDOR IN (?, ?)");
                abrir(codigo, {en(cCodigoArtProveedor, {cod, alineado})});
            } else if (!hayCuenta && !hayCodigo) {
                if (tipos) {
                    static const QString descripcionTipo = sql("DESCRIPCION = ? and idtipo IN (?, ?)");
                    abrir(descripcionTipo, {en(cDescripcion, {descr}), en(cIdTipo, ks())});
                } else if (m_lista.ChkClave(0)) {
                    static const QString descripcionRubro = sql("DESCRIPCION = ? and IDRUBRO IN (?, ?)");
                    abrir(descripcionRubro, {en(cDescripcion, {descr}), en(cIdRubro, ks())});
                } else {
                    static const QString descripcion = sql("DESCRIPCION = ?");
                    abrir(descripcion, {en(cDescripcion, {descr})});
                }
            } else if (tipos) {
                static const QString cuentaTipoCodigo =
                    sql("CUENTAPROVEEDOR IN (?, ?) AND idtipo IN (?, ?) AND CODIGOARTPROVEEDOR IN (?, ?)");
                abrir(cuentaTipoCodigo, {en(cCuentaProveedor, cuentas), en(cIdTipo, ks()),
                                         en(cCodigoArtProveedor, {cod, alineado})});
            } else {
                static const QString cuentaRubroCodigoLista = sql(
                    "CUENTAPROVEEDOR IN (?, ?) AND IDRUBRO IN (?, ?) AND CODIGOARTPROVEEDOR IN (?, ?) AND "
                    "PRESENTACION = ?");
                abrir(cuentaRubroCodigoLista,
                      {en(cCuentaProveedor, cuentas), en(cIdRubro, ks()),
                       en(cCodigoArtProveedor, {cod, alineado}), en(cPresentacion, {ListaEnCurso})});
            }
        }
        if (!f.encontrado && !QStringView(f.codigoProv).trimmed().isEmpty() &&
            !CuentaProveedorLista.isEmpty()) {
            const QStringList asociados = m_lista.CuentasProveedoresAsociados();
            if (!asociados.isEmpty()) {
                // The accounts are written in the text as literals.
                abrir(SentenciaColumnasArticulo() + QStringLiteral(" WHERE CUENTAPROVEEDOR IN (") +
                          m_lista.ListaSqlProveedoresAsociados() +
                          QStringLiteral(") AND CODIGOARTPROVEEDOR IN (?, ?)"),
                      {en(cCuentaProveedor, asociados), en(cCodigoArtProveedor, {f.codigoProv, alineado})},
                      true);
                f.PorProveedorAsociado = f.encontrado;
            }
        }
        return true;
    }
    porCodigoPropio();
    return true;
}

bool Sincronizacion::articuloCodigoExponente(Fila& f)
{
    // (A row named by its bar code or its description names it by no code.)
    if (f.SinCodigoPropio && (m_lista.ChkClave(2) || QStringView(f.codigoProv).trimmed().isEmpty()))
        return true;
    QString& codigo = f.SinCodigoPropio ? f.codigoProv : f.codigo;
    const QString viejo = codigoConExponente(codigo);
    if (viejo.isEmpty())
        return true;
    const QString escrito = codigo;
    codigo = viejo;
    const bool seguir = buscarArticulo(f);
    if (!f.encontrado) {
        codigo = escrito;
        return seguir;
    }
    // The number the stored form stands for, against the code's: "1e+16" is 10000000000000000,
    // while "1.23456789012346e+17" may be any of a hundred codes.
    QString digitos = escrito.trimmed();
    while (digitos.size() > 1 && digitos.front() == QLatin1Char('0'))
        digitos.remove(0, 1);
    const auto numero = ado::decimal::parseInvariant(viejo);
    if (numero && ado::decimal::toInvariantText(*numero) == digitos)
        return seguir; // the article keeps its code as it was stored
    const QString articulo = textoArticulo(f, cIdArticulo).trimmed();
    codigo = escrito;
    f.encontrado = false;
    reportar(QString(), f.descripcion,
             QStringLiteral(
                 "%1 %2: una version anterior del programa guardo el articulo %3 con el codigo %4, que no "
                 "dice todos sus digitos y puede ser este u otro; no se toma como el mismo articulo "
                 "(corrija el codigo guardado)")
                 .arg(f.SinCodigoPropio ? QStringLiteral("Codigo de proveedor") : QStringLiteral("Codigo"),
                      escrito.trimmed(), articulo, viejo));
    return false;
}

void Sincronizacion::factorUnidad(Fila& f)
{
    const QString idArt = textoArticulo(f, cIdArticulo);
    const QString ua = textoArticulo(f, cIdUnidad);
    if (!UnidadInformada && !UnidadEquivalenciaInformada)
        f.IdUnidad = ua;
    if (f.IdUnidad.trimmed().compare(ua.trimmed(), Qt::CaseInsensitive) != 0) {
        QString origen = f.IdUnidad.trimmed();
        const double factor = ConvertirCantidadUnidad(idArt, origen, 1.0, ua.trimmed());
        if (factor != 0) {
            if (f.precioProv != kNoDado)
                f.precioProv = Money::fromDouble(f.precioProv.toDouble() * factor);
            if (!f.IdUnidad.trimmed().isEmpty())
                UnidadInformada = true;
        } else {
            mensaje(QStringLiteral("No hay equivalencia registrada para el articulo ") + f.codigo, 64,
                    QStringLiteral("Aviso"));
        }
    }
    if (!UnidadInformada) {
        QString uc = textoArticulo(f, cUdCpra).trimmed();
        if (!uc.isEmpty() && uc.compare(ua.trimmed(), Qt::CaseInsensitive) != 0 && !m_preciosSinUnidad) {
            const double factor = ConvertirCantidadUnidad(idArt, uc, 1.0, ua.trimmed());
            if (factor != 0 && f.precioProv != kNoDado)
                f.precioProv = Money::fromDouble(f.precioProv.toDouble() * factor);
        }
    }
    UnidadInformada = false;
}

namespace {

bool claveDuplicada(const ado::ErrorList& errores)
{
    for (const ado::Error& e : errores)
        if (e.nativeError == 2627 || e.nativeError == 2601)
            return true;
    return false;
}

// The codes a statement gives, read a page at a time in code order so that a million of them are
// never held whole (the process would keep that memory for the whole run). `consulta` holds "%1"
// for the page's size and "%2" where the pages after the first add their condition on the code;
// `valores` are its own values. Each code goes to `cada`, which ends the reading by answering
// false. False when the database failed.
bool LeerCodigosPorPagina(const QString& consulta, int pagina, const Valores& valores,
                          const std::function<bool(const ado::Value&)>& cada)
{
    const QString primera = consulta.arg(pagina).arg(QString());
    const QString siguiente = consulta.arg(pagina).arg(QStringLiteral(" AND IDARTICULO > ?"));
    DB_Dll& db = gDB();
    std::optional<ado::Value> ultimo;
    for (;;) {
        ado::Recordset rs;
        db.gCnn.errors().clear();
        Valores conUltimo = valores;
        if (ultimo)
            conUltimo.push_back(*ultimo);
        AbrirConValores(ultimo ? siguiente : primera, conUltimo, rs);
        if (rs.state() == ado::adStateClosed || db.gCnn.errors().count() > 0) {
            db.gCnn.errors().clear();
            return false;
        }
        int leidas = 0;
        bool seguir = true;
        for (; seguir && !rs.eof(); rs.moveNext()) {
            ++leidas;
            ultimo = rs.value(0);
            seguir = cada(*ultimo);
        }
        db.CierraRecordset(rs);
        if (!seguir || leidas < pagina)
            return true;
    }
}

} // namespace

QString Sincronizacion::nuevoCodigoArticulo()
{
    // The highest purely numeric code, in either layout, counted on in memory. Codes with letters
    // ("  12A") do not count, so they never make the next number collide; nor do long codes with
    // leading zeros. Read inside a stretch, while no other connection has committed since, the
    // numbers after it are free in both layouts (nobody else writes during a stretch, and its start
    // tells whether anybody did before, revisarLecturasCompartidas): a stretch that follows another
    // writer's commit takes the numbers of the articles it added from the record of changes, or
    // where the record cannot tell reads it again, one seek along each table's index of numbers,
    // before its first new article. Statement by statement (or on a server) each number is checked in both
    // layouts right before its insert: one found taken makes the highest code read again, and the
    // next free one is taken.
    DB_Dll& db = gDB();
    const bool enTramo = m_lote.abierto && m_versionTramo.has_value();
    const QString tabla = QStringLiteral("V_MA_ARTICULOS");
    const QString columna = QStringLiteral("IDARTICULO");
    const auto armar = [](qint64 n) { return FmtCodigo(QString::number(n), kAnchoArticulo); };
    const auto leerMayor = [&] {
        // Those the histories, snapshots and notes still name count too: a number freed by a
        // deleted article is never given to another. So do the codes the import assistant fills
        // with zeros.
        m_ultimoCodigo = MayorNumeroArticulo(db.gCnn, true, AnchoRellenoCodigoArticulo()).value_or(0);
        m_ultimoCodigoVigente = enTramo;
    };
    try {
        if (!m_ultimoCodigo || (enTramo && !m_ultimoCodigoVigente)) {
            leerMayor();
        } else if (!enTramo &&
                   CodigoEnUso(db.gCnn, tabla, columna, armar(*m_ultimoCodigo + 1), kAnchoArticulo)) {
            leerMayor();
            if (const std::optional<QString> libre =
                    PrimerCodigoLibre(db.gCnn, tabla, columna, kAnchoArticulo, *m_ultimoCodigo + 1, armar))
                m_ultimoCodigo = libre->trimmed().toLongLong() - 1;
        }
    } catch (const NumberedError&) {
        // The insert meets the same fault and reports it on the row.
        db.gCnn.errors().clear();
        if (!m_ultimoCodigo)
            m_ultimoCodigo = 0;
    }
    return armar(*m_ultimoCodigo + 1);
}

void Sincronizacion::altaArticulo(Fila& f)
{
    DB_Dll& db = gDB();
    if (m_lista.ChkSoloUpdate())
        return;
    if (f.codigoProv.trimmed().size() > 25)
        f.codigoProv = f.codigoProv.trimmed().left(25);
    if (f.descripcion.isEmpty())
        f.descripcion = f.codigoProv;
    if (f.descripcion.isEmpty()) {
        reportar(f.IDARTICULO, f.descripcion, QStringLiteral("Falta Descripcion"));
        return;
    }
    const Money precio = f.precioProv == kNoDado ? Money() : f.precioProv;
    f.IDARTICULO = f.SinCodigoPropio ? nuevoCodigoArticulo() : f.codigo;
    asegurarVersiones();

    const ado::Value politicaValor =
        valorPolitica(PoliticaLista.isEmpty() && !f.politicaFamilia.trimmed().isEmpty() ? f.politicaFamilia
                                                                                        : PoliticaLista);

    const bool costo = esColumnaCosto(ColumnaPrecioProv);
    if (!m_sentenciasAlta || m_sentenciasAlta->columnaPrecioProv != ColumnaPrecioProv ||
        m_sentenciasAlta->otrasColumnasPrecio != OtrasColumnasPrecio)
        m_sentenciasAlta = sentenciasAlta(ColumnaPrecioProv, OtrasColumnasPrecio);
    const SentenciasAlta& textos = *m_sentenciasAlta;
    Valores otrasValores;
    otrasValores.reserve(textos.otras.size());
    for (const int n : textos.otras)
        otrasValores.push_back(monto(f.precios[n] == kNoDado ? Money() : f.precios[n]));

    // The padded texts the article and its price-list rows share.
    const QString codigoAlta = f.IDARTICULO;
    const ado::Value idArticulo = ancho(codigoAlta, 25);
    const ado::Value rubro = ancho(f.IdRubro, 4);
    const ado::Value unidad = ancho(f.IdUnidad, 4);
    const ado::Value politica = ancho(politicaValor, 4);
    const ado::Value moneda = ancho(f.moneda, 4);
    Valores valores;
    valores.reserve(23 + otrasValores.size());
    agregar(valores, idArticulo, f.descripcion, monto(f.impuestos == kNoDado ? Money() : f.impuestos), rubro,
            f.IdFamilia, ancho(textoONulo(f.IdTipo), 4), monto(precio));
    if (!costo)
        agregar(valores, monto(precio));
    agregar(valores, ListaEnCurso, unidad, CuentaProveedorLista, f.codigoProv, politica, f.descripcionAbrev,
            moneda, monto(TextoAMoneda(f.tasaIva)), f.codigoBarra, ancho(textoONulo(f.sexo), 1),
            textoONulo(f.talleVariante), textoONulo(f.colorVariante), textoONulo(f.cuentaContableC),
            textoONulo(f.cuentaContable), ancho(textoONulo(f.UD_CPRA), 4));
    valores.insert(valores.end(), otrasValores.begin(), otrasValores.end());

    db.gCnn.errors().clear();
    EjecutarConValores(textos.articulo, valores);
    // The run counts its new codes on in memory: when another program (a second run, a user at
    // the article form) has taken the next one since, the highest code is read again and the
    // article gets the next free one.
    for (int intento = 0; f.SinCodigoPropio && intento < 20 && claveDuplicada(db.gCnn.errors()); ++intento) {
        m_ultimoCodigo.reset();
        f.IDARTICULO = nuevoCodigoArticulo();
        valores[0] = ado::Value(f.IDARTICULO);
        db.gCnn.errors().clear();
        EjecutarConValores(textos.articulo, valores);
    }
    if (db.gCnn.errors().count() > 0) {
        reportar(f.IDARTICULO, f.descripcion,
                 explainedError(db.gCnn.errors().first(), QString(), ErrorLayout::OneLine));
        db.gCnn.errors().clear();
        // No price-list rows for an article that was not created.
        return;
    }
    if (f.SinCodigoPropio && m_ultimoCodigo)
        m_ultimoCodigo = *m_ultimoCodigo + 1;
    {
        // The reception's own article: no copy, and what it holds once its rows are in is recorded
        // (its rows are the run's own, under its code).
        const QString clave = CodigoLeido(f.IDARTICULO).toUpper();
        m_articulos.marcar(clave, kCreado);
        if (m_lote.abierto)
            m_lote.creados.push_back(clave);
        anotarEscrito(f.IDARTICULO, clave, true);
    }
    if (m_padresConVariantes && f.IDARTICULO.contains(QLatin1Char('|')))
        m_padresConVariantes->insert(padreDeVariante(f.IDARTICULO));
    GrabarHistorialPrecioProv(QStringLiteral("A"), f.IDARTICULO, precio, Money(), false);
    c.Altas += 1;

    // Price-list rows: one batch, the purchase row's values before the sale row's.
    // A retry may have given the article another code.
    const ado::Value idFila = f.IDARTICULO == codigoAlta ? idArticulo : ancho(f.IDARTICULO, 25);
    const bool compras = listaCompras();
    const bool ventas = listaVentas();
    Valores valoresFilas;
    valoresFilas.reserve(2 * (13 + otrasValores.size()));
    const auto fila = [&](bool compra) {
        agregar(valoresFilas, idFila, f.descripcion, rubro, ancho(f.IdTipo, 4), monto(precio));
        if (compra && !costo)
            agregar(valoresFilas, monto(precio));
        agregar(valoresFilas, unidad, CuentaProveedorLista, f.codigoProv, politica, moneda,
                ancho(IdListaPrecios, 4), ListaEnCurso);
        valoresFilas.insert(valoresFilas.end(), otrasValores.begin(), otrasValores.end());
    };
    if (compras)
        fila(true);
    if (ventas) {
        fila(false);
        anotarFilaVenta(f.IDARTICULO);
    }
    if (compras || ventas) {
        db.gCnn.errors().clear();
        EjecutarConValores(compras && ventas ? textos.filasCompraYVenta
                           : compras         ? textos.filaCompra
                                             : textos.filaVenta,
                           valoresFilas);
        if (db.gCnn.errors().count() > 0) {
            mensaje(explainedError(db.gCnn.errors().first()), 64, QStringLiteral("Aviso"));
            db.gCnn.errors().clear();
        }
    }
}

namespace {

// The articles that have sale price-list rows, list by list, each code's key (claveCodigo) given
// to `cada`: the lists' codes one seek each along the index of the lists' key, then each list's
// sale rows along the same index (their articles' codes are in it: the rows themselves are never
// read). False when it cannot be known here (a code without a key, or the database failed).
bool leerArticulosConFilasVenta(int pagina, const std::function<void(std::size_t)>& cada)
{
    DB_Dll& db = gDB();
    std::optional<ado::Value> lista;
    for (;;) {
        ado::Recordset rs;
        db.gCnn.errors().clear();
        AbrirConValores(
            lista ? QStringLiteral("SELECT TOP 1 IDLISTA FROM V_MA_PRECIOS WHERE IDLISTA > ? ORDER BY "
                                   "IDLISTA")
                  : QStringLiteral("SELECT TOP 1 IDLISTA FROM V_MA_PRECIOS ORDER BY IDLISTA"),
            lista ? Valores{*lista} : Valores{}, rs);
        if (rs.state() == ado::adStateClosed || db.gCnn.errors().count() > 0) {
            db.gCnn.errors().clear();
            return false;
        }
        if (rs.eof())
            return true;
        lista = rs.value(0);
        db.CierraRecordset(rs);
        bool sinClave = false;
        const bool leidas = LeerCodigosPorPagina(
            QStringLiteral(
                "SELECT TOP %1 IDARTICULO FROM V_MA_PRECIOS WHERE IDLISTA = ? AND TIPOLISTA = 'V'%2 "
                "ORDER BY IDARTICULO"),
            pagina, {*lista}, [&](const ado::Value& codigo) {
                const std::optional<std::size_t> k = claveCodigo(TextoCampo(codigo));
                if (!k) {
                    sinClave = true;
                    return false;
                }
                cada(*k);
                return true;
            });
        if (!leidas || sinClave)
            return false;
    }
}

} // namespace

// The slot of a key among the bits: the hash mixed by a multiplication, so that a hash whose low
// bits vary little still spreads.
std::size_t Sincronizacion::FilasVenta::ranura(std::size_t clave)
{
    const std::uint64_t h = static_cast<std::uint64_t>(clave) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h >> 32) & (kBits - 1);
}

void Sincronizacion::FilasVenta::poner(std::size_t clave)
{
    if (bits.empty())
        bits.assign(kBits / 64, 0);
    const std::size_t r = ranura(clave);
    bits[r / 64] |= std::uint64_t{1} << (r % 64);
}

bool Sincronizacion::FilasVenta::tiene(std::size_t clave) const
{
    if (bits.empty())
        return false;
    const std::size_t r = ranura(clave);
    return (bits[r / 64] >> (r % 64)) & 1U;
}

// Most articles have no sale price-list row, and the supplier price went to the sale rows with one
// statement per changed article: past the first rows of a list, the codes of the articles that
// have sale rows are read once and the statement runs only for those. They are kept as bits of
// their hashes: a code whose slot another code set only runs a statement that changes nothing
// (with a million articles on sale lists, about three rows in a hundred). A code that is not plain
// ASCII, among the rows or the stored codes, always takes the statement. In stretches, after
// another program's commit the codes it gave sale rows are taken from the record of changes
// (revisarLecturasCompartidas; a row it deleted or moved away leaves a bit that only runs a
// statement that changes nothing). Statement by statement (lecturasDeListaVigentes) every
// changed article takes it: a sale row another program adds during the run is reached by the first
// change of its article after the commit.
bool Sincronizacion::conFilasVenta(const QString& idArticulo)
{
    if (!lecturasDeListaVigentes())
        return true;
    FilasVenta& v = m_filasVenta;
    const std::optional<std::size_t> clave = claveCodigo(idArticulo);
    if (!clave)
        return true;
    const auto todas = [&v] {
        v.todas = true;
        v.bits = {};
    };
    if (!v.leidas) {
        // A short list asks row by row rather than read every sale row of the database.
        if (++v.consultas <= m_filasVentaPorFila)
            return true;
        v.leidas = true;
        if (!leerArticulosConFilasVenta(m_filasPorPagina, [&v](std::size_t k) { v.poner(k); }))
            todas();
    }
    return v.todas || v.tiene(*clave);
}

void Sincronizacion::anotarFilaVenta(const QString& idArticulo)
{
    if (!m_filasVenta.leidas || m_filasVenta.todas)
        return;
    if (const std::optional<std::size_t> clave = claveCodigo(idArticulo))
        m_filasVenta.poner(*clave);
    else
        m_filasVenta.todas = true;
}

void Sincronizacion::GrabarHistorialPrecioProv(const QString& tipo, const QString& idArticulo,
                                               Money precioProv, Money precioProvAnt, bool soloGuardado,
                                               bool conCompra)
{
    DB_Dll& db = gDB();
    Valores valores{ancho(tipo, 1),    momentoServidor(),    ancho(idArticulo, 25),
                    monto(precioProv), monto(precioProvAnt), NroTransmision};
    if (m_lote.abierto) {
        // Nothing in the run reads the history back: the stretch's rows are written together
        // just before its commit, in the order they came, so every commit carries the history of
        // what it commits.
        m_lote.historial.insert(m_lote.historial.end(), std::make_move_iterator(valores.begin()),
                                std::make_move_iterator(valores.end()));
    } else {
        EjecutarConValores(SentenciaHistorialPrecioProv(), valores);
        db.gCnn.errors().clear();
    }
    if (precioProv == precioProvAnt || !conFilasVenta(idArticulo))
        return;
    if (conCompra && soloGuardado) {
        m_ventasAplazadas = VentasAplazadas{idArticulo, precioProv};
        return;
    }
    precioProvListasVenta(idArticulo, precioProv, soloGuardado);
}

// The supplier price into the article's sale price-list rows (their cost, or the column the list
// takes it in). A failure changes nothing and is not reported: the article's own price holds.
void Sincronizacion::precioProvListasVenta(const QString& idArticulo, Money precioProv, bool soloGuardado)
{
    DB_Dll& db = gDB();
    thread_local std::array<SentenciaDeLista, 2> listasVenta;
    Valores listas{monto(precioProv), gUsuarioSistema};
    for (ado::Value& v : ValoresCodigoDe(idArticulo, kAnchoArticulo, soloGuardado))
        listas.push_back(std::move(v));
    EjecutarConValores(listasVenta[soloGuardado ? 1 : 0].para(ColumnaPrecioProv,
                                                              [soloGuardado](const QString& columna) {
                                                                  return SentenciaPrecioProvListasVenta(
                                                                      columna, soloGuardado);
                                                              }),
                       listas);
    db.gCnn.errors().clear();
}

// The waiting history rows, many to a statement (a few statement shapes, each prepared once). A
// statement that fails wrote none of its rows: they are written one by one then, each failing on
// its own as when it was written with its row.
void Sincronizacion::grabarHistorialPendiente()
{
    constexpr std::size_t kValoresFila = 6;
    constexpr std::size_t kMaximo = 128;
    static const QString uno = SentenciaHistorialPrecioProv();
    static const QString tupla = uno.mid(uno.lastIndexOf(QStringLiteral("(?")));
    std::vector<ado::Value>& pendiente = m_lote.historial;
    DB_Dll& db = gDB();
    std::size_t desde = 0;
    const std::size_t total = pendiente.size() / kValoresFila;
    while (desde < total) {
        std::size_t filas = kMaximo;
        while (filas > total - desde)
            filas /= 2;
        QString sql = uno;
        for (std::size_t i = 1; i < filas; ++i)
            sql += QLatin1Char(',') + tupla;
        const auto primero = pendiente.begin() + static_cast<std::ptrdiff_t>(desde * kValoresFila);
        const auto ultimo = primero + static_cast<std::ptrdiff_t>(filas * kValoresFila);
        db.gCnn.errors().clear();
        EjecutarConValores(sql, Valores(primero, ultimo));
        if (db.gCnn.errors().count() > 0) {
            for (auto it = primero; it != ultimo; it += kValoresFila) {
                db.gCnn.errors().clear();
                EjecutarConValores(uno, Valores(it, it + kValoresFila));
            }
        }
        db.gCnn.errors().clear();
        desde += filas;
    }
    pendiente.clear();
}

// The batch's waiting snapshot rows, written before anything else of the snapshot and before the
// commit. The snapshot table refuses no row on this road (PrepararSnapshotEnEspera): a failure is
// the database's, and the batch is undone. At the commit (`alConfirmar`), a copy of an article the
// stretch changed nothing of is not written: the article reads as not copied (nor written) by the
// run, which copies it again before it next writes it.
bool Sincronizacion::grabarSnapshotsPendientes(bool alConfirmar)
{
    if (m_lote.snapshots == 0)
        return true;
    QStringList sinCambios;
    const QString error = pricing::GrabarSnapshotsEnEspera(alConfirmar ? &sinCambios : nullptr);
    m_lote.snapshots = 0;
    if (error.isEmpty()) {
        for (const QString& id : sinCambios) {
            const QString clave = CodigoLeido(id).toUpper();
            m_articulos.desmarcar(clave, kCopiado);
            m_clavesPorGrabar.remove(clave);
            std::erase_if(m_porGrabar, [&clave](const pricing::ArticuloGrabado& a) {
                return CodigoLeido(a.idArticulo).toUpper() == clave;
            });
        }
        return true;
    }
    fallaBase(error);
    return false;
}

bool Sincronizacion::abrirVersionesTramo()
{
    if (!m_conRegistro || NroTransmision <= 0 || !cerrarVersionesTramo())
        return true;
    const QString error = pricing::AbrirVersionesRecepcion(NroTransmision);
    if (error.isEmpty())
        return true;
    fallaBase(error);
    return false;
}

// Statement by statement (no stretch, or after a message committed the row's stretch) the row's
// writes take the reception's versions of their own, from the row's first write to its end.
void Sincronizacion::asegurarVersiones()
{
    if (!m_lote.abierto && pricing::RecepcionConVersionesAbiertas() == 0)
        abrirVersionesTramo();
}

bool Sincronizacion::cerrarVersionesTramo()
{
    if (pricing::RecepcionConVersionesAbiertas() == 0)
        return true;
    const QString error = pricing::CerrarVersionesRecepcion();
    if (error.isEmpty())
        return true;
    fallaBase(error);
    return false;
}

bool Sincronizacion::copiado(const QString& clave) const
{
    return (m_articulos.marcas(clave) & kCopiado) != 0;
}

bool Sincronizacion::creado(const QString& clave) const
{
    return (m_articulos.marcas(clave) & kCreado) != 0;
}

// The article's prices copied into the reception's snapshot before the run first changes them
// (a row's article, or a composite the roll-up is about to write). False when no copy was made:
// `error` holds the database's description, or is empty when the batch was undone under it.
bool Sincronizacion::copiarPrecios(const QString& idArticulo, QString& error, bool soloGuardado, bool cambia)
{
    // An article this run copied is not read again, nor is one it created (its undo deletes it);
    // whether the reception holds a copy of any other is the database's to say, where the copy is
    // written.
    asegurarVersiones();
    const QString clave = CodigoLeido(idArticulo).toUpper();
    if (copiado(clave) || creado(clave)) {
        anotarEscrito(idArticulo, clave, soloGuardado || creado(clave));
        return true;
    }
    // Inside the batch the copy is read now and written with the batch's others before it
    // commits (one statement for them all); a copy that cannot be read so is made as always,
    // after those waiting, so that the rows keep their order.
    bool apartada = false;
    if (m_snapshotEnEspera && m_lote.abierto) {
        apartada =
            pricing::ApartarSnapshotArticulo(NroTransmision, idArticulo, soloGuardado, cambia).isEmpty();
        if (apartada)
            ++m_lote.snapshots;
        else if (!grabarSnapshotsPendientes())
            return false;
    }
    error = apartada ? QString() : pricing::GuardarSnapshotArticulo(NroTransmision, idArticulo, soloGuardado);
    if (!error.isEmpty())
        return false;
    m_articulos.marcar(clave, kCopiado);
    if (m_lote.abierto)
        m_lote.copiados.push_back(clave);
    anotarEscrito(idArticulo, clave, soloGuardado);
    return true;
}

// The article is written by the reception: what it holds once its rows are in is recorded. An
// article recorded in an earlier stretch is looked at first: when it no longer holds that record,
// someone else wrote it in between, and its record says so from now on (its undo leaves it).
void Sincronizacion::anotarEscrito(const QString& idArticulo, const QString& clave, bool soloGuardado)
{
    if (NroTransmision <= 0 || !m_conRegistro)
        return;
    m_tocadosFila.push_back(idArticulo);
    if (m_clavesPorGrabar.contains(clave))
        return;
    bool ajeno = m_ajenos.contains(clave);
    const bool previo = (m_articulos.marcas(clave) & kGrabado) != 0;
    if (!ajeno && previo) {
        QString error;
        if (!pricing::EscritoVigente(NroTransmision, idArticulo, error)) {
            ajeno = true;
            m_ajenos.insert(clave);
        }
        gDB().gCnn.errors().clear();
    }
    m_porGrabar.push_back({idArticulo, ajeno, soloGuardado, previo});
    m_clavesPorGrabar.insert(clave);
}

// What the articles written since the last record hold now goes into the reception's record: in a
// stretch before its commit (a failure is the database's, and undoes the stretch), statement by
// statement at the end of the row (a failure leaves the article without a record, which its undo
// leaves as it is, and says so on the row).
bool Sincronizacion::grabarEscritosPendientes()
{
    // Statement by statement the row's versions end with it.
    if (!m_lote.abierto)
        cerrarVersionesTramo();
    if (m_porGrabar.empty())
        return true;
    const QString error = pricing::GrabarEscritos(NroTransmision, m_porGrabar);
    if (error.isEmpty()) {
        // In a stretch the record lasts only with its commit.
        if (!m_lote.abierto)
            escritosConfirmados();
        return true;
    }
    if (m_lote.abierto) {
        fallaBase(error);
        return false;
    }
    for (const pricing::ArticuloGrabado& a : m_porGrabar)
        reportar(
            a.idArticulo, QString(),
            QStringLiteral("No se pudo anotar en la recepcion lo que grabo en el articulo (su anulacion lo "
                           "dejara como este): ") +
                error);
    gDB().gCnn.errors().clear();
    m_porGrabar.clear();
    m_clavesPorGrabar.clear();
    return false;
}

void Sincronizacion::escritosConfirmados()
{
    // The keys of the articles recorded (one for each, as they were put in).
    for (const QString& clave : std::as_const(m_clavesPorGrabar))
        m_articulos.marcar(clave, kGrabado);
    m_porGrabar.clear();
    m_clavesPorGrabar.clear();
}

// A row the reception created for an article that existed before (a price-list row, or a draft the
// roll-up added) is noted under the reception, with the article's copy when that waits for the
// stretch's commit. A note that fails leaves the row to read as added by someone else.
void Sincronizacion::anotarFilaCreada(const QString& idArticulo, const QString& idLista, const QString& tipo)
{
    const bool enEspera = m_snapshotEnEspera && m_lote.abierto;
    const QString error = pricing::AnotarFilaCreada(NroTransmision, idArticulo, idLista, tipo, enEspera);
    if (error.isEmpty()) {
        if (enEspera)
            ++m_lote.snapshots;
    } else if (!ado::databaseFault(gDB().gCnn.errors())) {
        reportar(idArticulo, QString(),
                 QStringLiteral("No se pudo anotar en la recepcion la fila que agrego: ") + error);
    }
}

// The variants the row's article is copied onto go into the reception's snapshot first, so that
// its undo gives them their prices back too. False: a copy could not be made, and the variants are
// left as they are.
bool Sincronizacion::copiarVariantes(Fila& f)
{
    bool leidos = false;
    const QStringList variantes = CodigosVariantes(f.IDARTICULO, leidos);
    if (!leidos) {
        reportar(
            f.IDARTICULO, f.descripcion,
            QStringLiteral("No se pudieron leer los talles y colores para guardar su copia de precios: no se "
                           "actualizan"));
        return false;
    }
    for (const QString& variante : variantes) {
        QString error;
        if (copiarPrecios(variante, error)) {
            // Columns of the parent that no copy keeps and that the step changes on the variant: the
            // undo cannot give them back, and names the variant.
            bool leidas = false;
            QStringList cambian = ColumnasQueCambiariaLaCopia(f.IDARTICULO, variante, leidas);
            // (Who wrote the row last is no data of the article's.)
            cambian.removeIf([](const QString& c) {
                return pricing::ColumnaGuardadaEnCopia(c) ||
                       c.compare(QLatin1String("USUARIO"), Qt::CaseInsensitive) == 0 ||
                       c.compare(QLatin1String("DESDETRIGGER"), Qt::CaseInsensitive) == 0;
            });
            if ((!leidas || !cambian.isEmpty()) && NroTransmision > 0) {
                error = pricing::AnotarVarianteCopiada(NroTransmision, variante, QString());
                if (!error.isEmpty()) {
                    reportar(variante, f.descripcion,
                             QStringLiteral("No se pudo anotar en la recepcion el talle y color: ") + error +
                                 QStringLiteral(" (no se actualizan los talles y colores)"));
                    return false;
                }
            }
            continue;
        }
        if (!error.isEmpty())
            reportar(variante, f.descripcion,
                     QStringLiteral("No se pudo guardar la copia de precios de la recepcion: ") + error +
                         QStringLiteral(" (no se actualizan los talles y colores)"));
        return false;
    }
    return true;
}

bool Sincronizacion::actualizacionCompleta(Fila& f)
{
    DB_Dll& db = gDB();
    if (f.precioProv == kNoDado)
        f.precioProv = montoArticulo(f, ColumnaPrecioProv);
    if (f.impuestos == kNoDado)
        f.impuestos = montoArticulo(f, cImpuestos);
    f.IDARTICULO = textoArticulo(f, cIdArticulo);
    QString error;
    // A full update stamps the cost date; a new supplier price changes the article too.
    const bool cambia = m_lista.ChkTodo || !mismoImporte(montoArticulo(f, ColumnaPrecioProv), f.precioProv);
    if (!copiarPrecios(f.IDARTICULO, error, soloCodigoGuardado(f), cambia)) {
        // Without its copy the reception could not give the article its prices back: it is
        // left as it is.
        if (!error.isEmpty())
            reportar(f.IDARTICULO, f.descripcion,
                     QStringLiteral("No se pudo guardar la copia de precios de la recepcion: ") + error);
        f.sinSnapshot = true; // (with no error the batch was undone: the row writes nothing more)
        return false;
    }

    const QString guardada = textoArticulo(f, cPoliticaPrecios);
    QString politica = PoliticaLista;
    if (politica.isEmpty()) {
        if (!f.politicaFamilia.trimmed().isEmpty())
            politica = f.politicaFamilia;
        else if (!guardada.isEmpty())
            politica = guardada;
    } else if (NoRemplazarPolitica) {
        politica = guardada;
    }
    f.politica = politica;

    // Completion from the stored article.
    const auto completar = [&](QString& valor, ColumnaArticulo columna) {
        if (valor.isEmpty())
            valor = textoArticulo(f, columna);
    };
    completar(f.descripcion, cDescripcion);
    completar(f.IdRubro, cIdRubro);
    completar(f.IdTipo, cIdTipo);
    completar(f.IdUnidad, cIdUnidad);
    f.CuentaProveedor = CuentaProveedorLista;
    completar(f.CuentaProveedor, cCuentaProveedor);
    completar(f.codigoProv, cCodigoArtProveedor);
    completar(f.descripcionAbrev, cDescripAbrev);
    completar(f.codigoBarra, cCodigoBarra);
    completar(f.IdFamilia, cIdFamilia);
    completar(f.talleVariante, cTalleDefault);
    completar(f.colorVariante, cColorDefault);
    completar(f.cuentaContableC, cCuentaContableC);
    completar(f.cuentaContable, cCuentaContable);
    completar(f.UD_CPRA, cUdCpra);
    if (!m_lista.ChkTodo)
        return false;

    const QString cuenta = f.PorProveedorAsociado ? textoArticulo(f, cCuentaProveedor) : f.CuentaProveedor;
    const Money anterior = montoArticulo(f, ColumnaPrecioProv);
    Valores valores{monto(f.precioProv)};
    if (!esColumnaCosto(ColumnaPrecioProv))
        valores.push_back(monto(f.precioProv));
    for (const ado::Value& v :
         {ado::Value(momentoServidor()),
          ado::Value(f.descripcion),
          ado::Value(f.IdRubro),
          textoONulo(f.IdTipo),
          ado::Value(ListaEnCurso),
          ado::Value(f.IdUnidad),
          ado::Value(cuenta),
          ado::Value(codigoGuardado(f.codigoProv, textoArticulo(f, cCodigoArtProveedor))),
          valorPolitica(politica),
          ado::Value(f.descripcionAbrev),
          ado::Value(gUsuarioSistema),
          ado::Value(codigoGuardado(f.codigoBarra, textoArticulo(f, cCodigoBarra))),
          ado::Value(f.IdFamilia),
          ado::Value(f.moneda),
          monto(TextoAMoneda(f.tasaIva)),
          textoONulo(f.talleVariante),
          textoONulo(f.colorVariante),
          textoONulo(f.cuentaContableC),
          textoONulo(f.cuentaContable),
          textoONulo(f.UD_CPRA),
          ado::Value(f.puntoPedido),
          ado::Value(f.puntoMaximo),
          ado::Value(f.IDARTICULO)})
        valores.push_back(v);
    db.gCnn.errors().clear();
    thread_local SentenciaDeLista completa;
    EjecutarConValores(completa.para(ColumnaPrecioProv, SentenciaActualizacionCompleta), valores);
    if (db.gCnn.errors().count() > 0) {
        reportar(f.IDARTICULO, f.descripcion,
                 explainedError(db.gCnn.errors().first(), QString(), ErrorLayout::OneLine));
        db.gCnn.errors().clear();
        f.escrituraFallida = true;
        return true;
    }
    c.Regrabados += 1;
    if (!mismoImporte(anterior, f.precioProv)) {
        f.precioCambiado = true;
        c.Actualizados += 1;
        GrabarHistorialPrecioProv(QStringLiteral("M"), f.IDARTICULO, f.precioProv, anterior,
                                  soloCodigoGuardado(f));
    } else {
        c.SinCambios += 1;
    }
    return true;
}

void Sincronizacion::actualizarPrecio(Fila& f)
{
    DB_Dll& db = gDB();
    f.actualizacionPrecio = true;
    const Money anterior = montoArticulo(f, ColumnaPrecioProv);
    // Two prices rounded to cents differ by a cent at least exactly when their money texts
    // differ: the one rule of both roads for what counts as a change.
    const bool cambioReal = !mismoImporte(anterior, f.precioProv) && f.precioProv != kNoDado;
    f.precioCambiado = cambioReal;
    const bool conTasa = f.tasaIva != QLatin1String("0");
    Valores valores{monto(f.precioProv)};
    if (cambioReal)
        valores.push_back(momentoServidor());
    if (conTasa)
        valores.push_back(monto(TextoAMoneda(f.tasaIva)));
    valores.push_back(gUsuarioSistema);
    valores.push_back(f.IDARTICULO);
    db.gCnn.errors().clear();
    thread_local std::array<SentenciaDeLista, 4> soloPrecio;
    EjecutarConValores(
        soloPrecio[(cambioReal ? 2 : 0) + (conTasa ? 1 : 0)].para(
            ColumnaPrecioProv,
            [&](const QString& columna) { return SentenciaActualizarPrecio(columna, cambioReal, conTasa); }),
        valores);
    if (db.gCnn.errors().count() > 0) {
        reportar(f.IDARTICULO, f.descripcion,
                 explainedError(db.gCnn.errors().first(), QString(), ErrorLayout::OneLine));
        db.gCnn.errors().clear();
        f.escrituraFallida = true;
    } else {
        // Only a changed value makes the article count as updated.
        if (cambioReal)
            f.ArticuloModificado = true;
        GrabarHistorialPrecioProv(QStringLiteral("M"), f.IDARTICULO, f.precioProv, anterior,
                                  soloCodigoGuardado(f), ventasConCompra(f));
    }

    // The supplier's class holds the supplier price: the row's own value for that class must not
    // be written over it here (the sale-price step would write it back on the next run).
    if (const int n = claseDelProveedor(ClasePrecioListaProv))
        f.precios[n] = f.precioProv;

    // Sale prices and internal taxes.
    for (int n = 1; n <= 9; ++n) {
        const Money nuevo = n <= 8 ? f.precios[n] : f.impuestos;
        if (nuevo == kNoDado ||
            mismoImporte(montoArticulo(f, n <= 8 ? precioArticulo(n) : cImpuestos), nuevo))
            continue;
        db.gCnn.errors().clear();
        EjecutarConValores(sentenciaPrecioArticulo(n), {monto(nuevo), gUsuarioSistema, f.IDARTICULO});
        if (db.gCnn.errors().count() > 0) {
            if (!f.escrituraFallida)
                reportar(f.IDARTICULO, f.descripcion,
                         explainedError(db.gCnn.errors().first(), QString(), ErrorLayout::OneLine));
            db.gCnn.errors().clear();
            f.escrituraFallida = true;
        } else {
            f.ArticuloModificado = true;
        }
    }

    // A row whose write failed is counted once, as an error, never as updated.
    if (!f.escrituraFallida) {
        if (f.ArticuloModificado)
            c.Actualizados += 1;
        else
            c.SinCambios += 1;
    }
    c.Regrabados += 1;
    preciosVenta(f);
}

void Sincronizacion::preciosVenta(Fila& f)
{
    DB_Dll& db = gDB();
    if (const int n = claseDelProveedor(ClasePrecioListaProv))
        f.precios[n] = f.precioProv;
    for (int n = 1; n <= 8; ++n) {
        if (f.precios[n] == kNoDado || mismoImporte(montoArticulo(f, precioArticulo(n)), f.precios[n]))
            continue;
        EjecutarConValores(sentenciaPrecioArticulo(n), {monto(f.precios[n]), gUsuarioSistema, f.IDARTICULO});
    }
    db.gCnn.errors().clear();

    const bool guardadas = soloListaGuardada(f);
    const auto lista = [&](bool compra) {
        if (compra && costoCompraDirecto(f))
            return;
        const Valores condicion = ValoresFilaPrecios(IdListaPrecios, f.IDARTICULO, guardadas);
        const auto conCondicion = [&](Valores v) {
            v.insert(v.end(), condicion.begin(), condicion.end());
            return v;
        };
        // By purchase (1) and the codes as stored alone (2).
        static const std::array<QString, 4> leer{
            SentenciaLeerFilaPrecios(false, false), SentenciaLeerFilaPrecios(true, false),
            SentenciaLeerFilaPrecios(false, true), SentenciaLeerFilaPrecios(true, true)};
        static const std::array<QString, 4> costo{
            SentenciaCostoFilaPrecios(false, false), SentenciaCostoFilaPrecios(true, false),
            SentenciaCostoFilaPrecios(false, true), SentenciaCostoFilaPrecios(true, true)};
        const std::size_t forma = (compra ? 1 : 0) + (guardadas ? 2 : 0);
        static const QString costoColumna = QStringLiteral("COSTO");
        ado::Recordset fila;
        AbrirConValores(leer[forma], condicion, fila);
        if (fila.state() == ado::adStateClosed || fila.eof()) {
            const bool costo = esColumnaCosto(ColumnaPrecioProv);
            const ado::Value politicaValor = valorPolitica(f.politica);
            Valores valores{ancho(f.IDARTICULO, 25), f.descripcion, ancho(f.IdRubro, 4), ancho(f.IdTipo, 4),
                            monto(f.precioProv)};
            if (!costo)
                valores.push_back(monto(f.precioProv));
            for (const ado::Value& v : {ancho(f.IdUnidad, 4), ado::Value(f.CuentaProveedor),
                                        ado::Value(f.codigoProv), ancho(politicaValor, 4), ancho(f.moneda, 4),
                                        ancho(IdListaPrecios, 4), ado::Value(ListaEnCurso)})
                valores.push_back(v);
            if (!compra)
                anotarFilaVenta(f.IDARTICULO);
            db.gCnn.errors().clear();
            thread_local std::array<SentenciaDeLista, 2> insertar;
            EjecutarConValores(insertar[compra ? 1 : 0].para(ColumnaPrecioProv,
                                                             [compra](const QString& columna) {
                                                                 return SentenciaInsertarFilaPrecios(compra,
                                                                                                     columna);
                                                             }),
                               valores);
            if (db.gCnn.errors().count() > 0) {
                mensaje(explainedError(db.gCnn.errors().first()), 64, QStringLiteral("Aviso"));
                db.gCnn.errors().clear();
            } else {
                // The reception added the row to an article that existed before: its undo leaves it
                // and tells it apart from rows others add later.
                anotarFilaCreada(f.IDARTICULO, IdListaPrecios,
                                 compra ? QStringLiteral("C") : QStringLiteral("V"));
            }
            AbrirConValores(leer[forma], condicion, fila);
        }
        if (!mismoImporte(montoCampo(fila, costoColumna), f.precioProv)) {
            db.gCnn.errors().clear();
            EjecutarConValores(costo[forma], conCondicion({monto(f.precioProv), gUsuarioSistema}));
            if (compra && db.gCnn.errors().count() > 0)
                mensaje(explainedError(db.gCnn.errors().first()), 64, QStringLiteral("Aviso"));
            db.gCnn.errors().clear();
        }
        for (int n = 1; n <= 8; ++n) {
            const QString& columna = columnaPrecio(n);
            if (f.precios[n] == kNoDado || mismoImporte(montoCampo(fila, columna), f.precios[n]))
                continue;
            EjecutarConValores(sentenciaPrecioFilaPrecios(compra, n, guardadas),
                               conCondicion({monto(f.precios[n]), gUsuarioSistema}));
        }
        db.gCnn.errors().clear();
        db.CierraRecordset(fila);
    };
    if (listaCompras())
        lista(true);
    // The purchase row's statement took the sale rows' with it; were it not reached, they go alone.
    if (m_ventasAplazadas)
        ventasAplazadasSolas();
    if (listaVentas())
        lista(false);
}

// The purchase price-list row's cost when it surely changes, in one statement on the embedded
// database: the row's read and its update become an update whose condition holds the read's test.
// Only for a supplier price that changed the article's own (the row's most likely changes too)
// and no sale prices to compare. The condition takes only stored numbers more than half a cent
// and a bit away from the new price once rounded to cents: those give another two-decimal text
// whatever the reading's roundings (to four decimals, then to cents, halves to even). Every
// other case (a nearer number, no number, no row, a failed statement, which writes nothing) is
// left to the read, which decides as always. The list's key makes the row one at most.
bool Sincronizacion::costoCompraDirecto(Fila& f)
{
    DB_Dll& db = gDB();
    if (!costoCompraDirectoPosible(f)) {
        if (m_ventasAplazadas)
            ventasAplazadasSolas();
        return false;
    }
    const double centavos = f.precioProv.rounded(2).toDouble();
    const bool guardadas = soloListaGuardada(f);
    if (m_ventasAplazadas && guardadas && m_ventasAplazadas->idArticulo == f.IDARTICULO &&
        m_ventasAplazadas->precioProv == f.precioProv) {
        // The sale rows held back with this row's purchase row: one statement for both, each row
        // under the condition its own statement puts (every sale row of the article; the purchase
        // row far enough from the new price). The purchase row written is counted apart. Only
        // where no trigger but the fix-ups lies on the table: nothing else sees the rows change
        // in another order, nor ActualizaBase named for the sale rows too.
        static const QString juntas =
            QStringLiteral(
                "UPDATE V_MA_PRECIOS SET COSTO = ?, DESDETRIGGER = 0, usuario = ?, ActualizaBase = "
                "CASE WHEN TIPOLISTA = 'V' THEN ActualizaBase ELSE ") +
            QLatin1String(ado::kCountedRowFunction) +
            QStringLiteral(
                "(1) END WHERE IDARTICULO = ? AND (TIPOLISTA = 'V' OR TIPOLISTA = 'C' AND IDLISTA = ? "
                "AND COSTO BETWEEN -1000000000000 AND 1000000000000 AND (COSTO < ? OR COSTO > ?))");
        m_ventasAplazadas.reset();
        ado::Connection& cn = db.gCnn;
        cn.errors().clear();
        const ado::BatchResult r =
            cn.executeNative(juntas, {monto(f.precioProv), gUsuarioSistema, f.IDARTICULO, IdListaPrecios,
                                      centavos - 0.0051, centavos + 0.0051});
        if (cn.errors().count() == 0)
            return r.countedRows > 0;
        // It wrote nothing: each statement on its own, as always.
        cn.errors().clear();
        precioProvListasVenta(f.IDARTICULO, f.precioProv, true);
        return false;
    }
    if (m_ventasAplazadas)
        ventasAplazadasSolas();
    static const std::array<QString, 2> sentencia = [] {
        const QString lejos = QStringLiteral(
            " AND COSTO BETWEEN -1000000000000 AND 1000000000000 AND (COSTO < ? OR COSTO > ?)");
        return std::array<QString, 2>{SentenciaCostoFilaPrecios(true, false) + lejos,
                                      SentenciaCostoFilaPrecios(true, true) + lejos};
    }();
    long filas = -1;
    db.gCnn.errors().clear();
    Valores valores{monto(f.precioProv), gUsuarioSistema};
    for (ado::Value& v : ValoresFilaPrecios(IdListaPrecios, f.IDARTICULO, guardadas))
        valores.push_back(std::move(v));
    valores.emplace_back(centavos - 0.0051);
    valores.emplace_back(centavos + 0.0051);
    EjecutarConValores(sentencia[guardadas ? 1 : 0], valores, &filas);
    if (db.gCnn.errors().count() > 0) {
        db.gCnn.errors().clear();
        return false;
    }
    return filas > 0;
}

bool Sincronizacion::costoCompraDirectoPosible(const Fila& f) const
{
    const DB_Dll& db = gDB();
    if (!f.precioCambiado || !db.gCnn.isOpen() || db.gCnn.dialect() != ado::Dialect::SqlServerOnSqlite)
        return false;
    for (int n = 1; n <= 8; ++n)
        if (f.precios[n] != kNoDado)
            return false;
    // Far from the ends of the range, where a double still holds a cent's fraction exactly enough.
    constexpr std::int64_t kLimite = std::int64_t(1000000000) * 10000;
    return f.precioProv.raw() > -kLimite && f.precioProv.raw() < kLimite;
}

// Whether the sale rows' statement of a changed supplier price may wait for the purchase row's:
// the row's next statement on the database is that one (no sale price, tax or supplier's class
// writes anything in between), both name the codes as stored alone, and the supplier price is the
// cost the purchase row takes.
bool Sincronizacion::ventasConCompra(const Fila& f) const
{
    return m_preciosSinDisparadores && listaCompras() && esColumnaCosto(ColumnaPrecioProv) &&
           (f.impuestos == kNoDado || mismoImporte(montoArticulo(f, cImpuestos), f.impuestos)) &&
           claseDelProveedor(ClasePrecioListaProv) == 0 && soloListaGuardada(f) &&
           costoCompraDirectoPosible(f);
}

// The sale rows held back go on their own, as they would have gone with their row's price.
void Sincronizacion::ventasAplazadasSolas()
{
    const VentasAplazadas v = *std::exchange(m_ventasAplazadas, std::nullopt);
    precioProvListasVenta(v.idArticulo, v.precioProv, true);
}

bool Sincronizacion::tieneVariantes(const QString& idArticulo)
{
    // The parents that have size and colour variants, read once per list (one pass over the
    // master instead of a pattern search per row). Statement by statement nothing tells the run
    // that another program committed, and no seek can ask for one parent's variants (a variant may
    // be stored right-aligned behind any number of blanks): there the parents are read again once
    // the last read is older than twenty times what it took, and a second at least. A variant
    // another program commits during the run reaches every row that starts that long after the
    // commit, and the reading costs the run a twentieth of its time at most. In stretches, the
    // parents of the variants another program's commit made (by an insert or a change of code) are
    // taken from the record of changes as the next stretch begins (revisarLecturasCompartidas).
    if (m_padresConVariantes && !lecturasDeListaVigentes() &&
        m_padresLeidos.elapsed() >=
            m_vigenciaVariantesMs.value_or(std::max<qint64>(1000, 20 * m_duracionLecturaPadresMs)))
        m_padresConVariantes.reset();
    // A read that failed (the database said so) leaves the row to ask for its variants itself.
    if (!m_padresConVariantes && !leerPadresConVariantes())
        return true;
    // The row's price step and its end ask of the same article.
    thread_local UltimoCalculo<QString> clave;
    return m_padresConVariantes->contains(
        clave.de(idArticulo, [](const QString& id) { return id.trimmed().toUpper(); }));
}

// The parents with variants (padreDeVariante of each variant's code), read whole. False, and none
// kept, when the read failed: the next row reads them again.
bool Sincronizacion::leerPadresConVariantes()
{
    DB_Dll& db = gDB();
    m_padresLeidos.start();
    m_padresConVariantes.emplace();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE IDARTICULO LIKE '%[|]%'"),
                      rs);
    const bool leidos = rs.state() != ado::adStateClosed;
    for (; leidos && !rs.eof(); rs.moveNext())
        m_padresConVariantes->insert(padreDeVariante(TextoCampo(rs.field(0))));
    db.CierraRecordset(rs);
    m_duracionLecturaPadresMs = m_padresLeidos.restart();
    if (!leidos)
        m_padresConVariantes.reset();
    return leidos;
}

// The codes of a recipe column, of the composites that follow their inputs' costs.
Sincronizacion::CodigosReceta Sincronizacion::leerCodigosReceta(const QString& columna)
{
    CodigosReceta r;
    DB_Dll& db = gDB();
    ado::Recordset rs;
    db.gCnn.errors().clear();
    // The family's other programs write recipes: a recipe row reaches its composite under either
    // layout of the code it holds.
    db.AbrirRecordset(QStringLiteral("SELECT DISTINCT V_MA_INSUMOS.") + columna +
                          QStringLiteral(" FROM V_MA_INSUMOS INNER JOIN V_MA_ARTICULOS ON ") +
                          CondicionUnionCodigo(QStringLiteral("V_MA_ARTICULOS.IDARTICULO"),
                                               QStringLiteral("V_MA_ARTICULOS"),
                                               QStringLiteral("V_MA_INSUMOS.IdArticulo"), kAnchoArticulo) +
                          QStringLiteral(" WHERE v_ma_articulos.ActualizaCosto = 1"),
                      rs);
    if (rs.state() == ado::adStateClosed || db.gCnn.errors().count() > 0) {
        db.gCnn.errors().clear();
        r.todos = true;
    }
    for (; !r.todos && !rs.eof(); rs.moveNext()) {
        const std::optional<QString> clave = codigoComparable(TextoCampo(rs.field(0)), true);
        if (clave)
            r.claves.insert(*clave);
        else
            r.todos = true;
    }
    db.CierraRecordset(rs);
    return r;
}

bool Sincronizacion::CodigosReceta::puedeSer(const QString& codigo) const
{
    if (todos)
        return true;
    const std::optional<QString> clave = codigoComparable(codigo, true);
    return !clave || claves.contains(*clave);
}

// Whether the article is an input of a composite that follows its inputs' costs: a row whose
// article none of the inputs read once per list can be asks nothing; the others ask the database as
// always.
bool Sincronizacion::esInsumo(const QString& idArticulo)
{
    // Statement by statement every row asks (one seek along the recipes' inputs): a recipe another
    // program adds during the run is reached by the first row of its input after the commit.
    if (!lecturasDeListaVigentes())
        return TieneInsumos(idArticulo);
    if (!m_insumos)
        m_insumos = leerCodigosReceta(QStringLiteral("idarticuloINSUMO"));
    return m_insumos->puedeSer(idArticulo) && TieneInsumos(idArticulo);
}

void Sincronizacion::colaFila(Fila& f)
{
    DB_Dll& db = gDB();
    if (f.actualizacionPrecio && tieneVariantes(f.IDARTICULO) && copiarVariantes(f)) {
        QString id = f.IDARTICULO;
        bool editando = false;
        ActualizaTalleColor(id, true, editando);
    }
    if (!f.utilidad.trimmed().isEmpty() && f.precioProv != kNoDado) {
        const Money u = TextoAMoneda(f.utilidad);
        double v = f.precioProv.toDouble() + f.precioProv.toDouble() * u.toDouble() / 100.0;
        if (MaestroArticuloConIVA) {
            const Money tasaFila = TextoAMoneda(f.tasaIva);
            const double r = tasaFila > Money() ? tasaFila.toDouble() : TextoAMoneda(PIVA).toDouble();
            v = v + v * r / 100.0;
        }
        db.gCnn.errors().clear();
        thread_local SentenciaDeLista utilidad;
        EjecutarConValores(utilidad.para(ClasePrecioVenta, SentenciaUtilidad),
                           {monto(u), monto(Money::fromDouble(v)), gUsuarioSistema, f.IDARTICULO});
        if (db.gCnn.errors().count() > 0) {
            reportar(f.IDARTICULO, f.descripcion,
                     explainedError(db.gCnn.errors().first(), QString(), ErrorLayout::OneLine));
            db.gCnn.errors().clear();
        }
    }
    // The composites are rolled up once, at the list's end, from what all its rows leave.
    if (m_lista.ChkActualizarInsumos() && esInsumo(f.IDARTICULO)) {
        const QString clave = f.IDARTICULO.trimmed().toUpper();
        if (!m_claveInsumosCambiados.contains(clave)) {
            m_claveInsumosCambiados.insert(clave);
            m_insumosCambiados << f.IDARTICULO;
            // Committed with the row: a run killed before the roll-up leaves it owed.
            const QString error = pricing::AnotarCompuestoPendiente(NroTransmision, f.IDARTICULO);
            if (!error.isEmpty() && !ado::databaseFault(db.gCnn.errors()))
                reportar(f.IDARTICULO, f.descripcion,
                         QStringLiteral("No se pudo anotar la actualizacion pendiente de sus compuestos: ") +
                             error);
        }
    }
}

} // namespace corvina::sync
