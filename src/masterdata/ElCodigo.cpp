#include "masterdata/ElCodigo.h"

#include "masterdata/AccesoMaestros.h"

#include "data/CodigoDisposiciones.h"
#include "data/CodigoNuevo.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace corvina {

using maestros::abrir;
using maestros::campo;
using maestros::hayFila;
using maestros::literal;

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// The width of the family code column: a family stored right-aligned fills it.
constexpr int kAnchoFamilia = 12;

// The short-code tables: code column of the new-code statements, code field read from a found
// row, column list of the INSERT, and whether the new code is laid out in 4 by FmtCodigo.
struct TablaCodigoCorto {
    const char* tabla;
    const char* columnaNueva;
    const char* campoLeido;
    const char* columnasInsert;
    bool formato4;
    int cortarA; // 0: the description is not cut
};

constexpr std::array<TablaCodigoCorto, 3> kTablasCortas{{
    {"v_ta_tipoarticulo", "IdTipo", "idTipo", "(idtipo,descripcion)", false, 0},
    {"v_ta_rubros", "IdRubro", "idRubro", "(idrubro,descripcion)", true, 50},
    {"v_ta_Unidad", "IdUnidad", "idUnidad", "(idUnidad,descripcion)", true, 0},
}};

QString relleno(qint64 n, int ancho)
{
    return QStringLiteral("%1").arg(n, ancho, 10, QLatin1Char('0'));
}

ado::Connection& conexion()
{
    return gDB().gCnn;
}

// The next free code of one prefix (a blank, a digit, a letter or a doubled letter), by the
// highest number its codes stand for in any layout; none when its range is full.
std::optional<QString> siguienteDePrefijo(const QString& tabla, const QString& c, const QString& prefijo)
{
    const bool letra = prefijo.at(0).isLetter();
    QString condicion;
    int desde = 0;
    qint64 primero = 1;
    std::function<QString(qint64)> armar;
    if (prefijo == QLatin1String(" ")) {
        // A blank and three digits: the number is also stored right-aligned ("  14") or trimmed
        // ("14"), and counts in every layout.
        condicion = QStringLiteral("SUBSTRING(") + c + QStringLiteral(", 1, 1) = ' ' OR LEN(LTRIM(RTRIM(") +
                    c + QStringLiteral("))) < 4");
        armar = [](qint64 n) { return n > 999 ? QString() : QLatin1Char(' ') + relleno(n, 3); };
    } else if (!letra) {
        // Four digits that begin with the prefix (a shorter code stored trimmed is form 1's).
        condicion = QStringLiteral("SUBSTRING(") + c + QStringLiteral(", 1, 1) = ") + literal(prefijo) +
                    QStringLiteral(" AND LEN(LTRIM(RTRIM(") + c + QStringLiteral("))) = 4");
        primero = prefijo.toLongLong() * 1000;
        armar = [primero](qint64 n) { return n > primero + 999 ? QString() : QString::number(n); };
    } else if (prefijo.size() == 1) {
        condicion = QStringLiteral("SUBSTRING(") + c + QStringLiteral(", 1, 1) = ") + literal(prefijo) +
                    QStringLiteral(" AND NOT (SUBSTRING(") + c + QStringLiteral(", 1, 2) = ") +
                    literal(prefijo + prefijo) + QLatin1Char(')');
        desde = 1;
        armar = [prefijo](qint64 n) { return n > 999 ? QString() : prefijo + relleno(n, 3); };
    } else {
        condicion = QStringLiteral("SUBSTRING(") + c + QStringLiteral(", 1, 2) = ") + literal(prefijo);
        desde = 2;
        armar = [prefijo](qint64 n) { return n > 99 ? QString() : prefijo + relleno(n, 2); };
    }
    const std::optional<qint64> mayor = MayorNumeroCodigo(conexion(), tabla, c, condicion, desde);
    // The blank form is taken up only once a code of it exists (or the table is empty).
    if (!mayor && prefijo == QLatin1String(" "))
        return std::nullopt;
    return PrimerCodigoLibre(conexion(), tabla, c, 4, mayor ? std::max(*mayor + 1, primero) : primero, armar);
}

// The search for a new short code over the four forms, in their order.
QString nuevoCodigoCorto(const QString& tabla, const QString& c)
{
    {
        ado::Recordset rs;
        abrir(QStringLiteral("SELECT * From ") + tabla, rs);
        if (!hayFila(rs))
            return QStringLiteral(" 001");
    }
    std::optional<QString> codigo = siguienteDePrefijo(tabla, c, QStringLiteral(" "));
    for (char d = '1'; !codigo && d <= '9'; ++d)
        codigo = siguienteDePrefijo(tabla, c, QString(QLatin1Char{d}));
    for (char l = 'A'; !codigo && l <= 'Z'; ++l)
        codigo = siguienteDePrefijo(tabla, c, QString(QLatin1Char{l}));
    for (char l = 'A'; !codigo && l <= 'Z'; ++l)
        codigo = siguienteDePrefijo(tabla, c, QString(2, QLatin1Char{l}));
    if (codigo)
        return *codigo;
    // Every code of the four forms is in use: inserting a row with an empty code would only
    // hide the problem, so the run is told instead.
    throw NumberedError(ErrorNumber::Overflow,
                        QStringLiteral("No quedan códigos libres en la tabla %1.").arg(tabla));
}

std::optional<QString> buscarCorto(const TablaCodigoCorto& t, const QString& tabla, const QString& valor)
{
    ado::Recordset rs;
    if (gDB().ExisteEnTablaST(tabla, valor, QStringLiteral("descripcion"), &rs, 8, QString(), false))
        return campo(rs, QString::fromLatin1(t.campoLeido));
    return std::nullopt;
}

QString codigoCorto(const TablaCodigoCorto& t, const QString& tabla, QString valor)
{
    if (t.cortarA > 0)
        valor = CortarTexto(valor, t.cortarA);
    if (auto codigo = buscarCorto(t, tabla, valor))
        return *codigo;
    QString codigo = nuevoCodigoCorto(tabla, QString::fromLatin1(t.columnaNueva));
    if (t.formato4)
        codigo = FmtCodigo(codigo, 4);
    const QString sql = QStringLiteral("insert into ") + tabla + QString::fromLatin1(t.columnasInsert) +
                        QStringLiteral(" values(") + literal(codigo) + QLatin1Char(',') + literal(valor) +
                        QLatin1Char(')');
    if (maestros::ejecutarConAviso(sql))
        return codigo;
    // Rejected: the article must not get a code without its reference row. Another program
    // may have created the same description meanwhile; its code is then the right one.
    return buscarCorto(t, tabla, valor).value_or(QString());
}

// ---- Families ----------------------------------------------------------------------------

std::optional<QString> buscarFamilia(const QString& tabla, const QString& parte, int ancho)
{
    ado::Recordset rs;
    const QString condicion = QStringLiteral(" where Descripcion = ") + literal(parte) +
                              QStringLiteral(" and len(ltrim(rtrim(idfamilia))) = ") + QString::number(ancho);
    if (gDB().ExisteEnTablaST(tabla, parte, QStringLiteral("descripcion"), &rs, 8, condicion, false))
        return campo(rs, QStringLiteral("IdFamilia"));
    return std::nullopt;
}

QString codigoFamilia(const QString& tabla, const QString& valor)
{
    const QStringList partes = valor.split(kSeparadorFamilias);
    QString resultado;
    QString padre;
    for (int i = 0; i < partes.size(); ++i) {
        const QString parte = partes.at(i).trimmed();
        if (parte.isEmpty())
            continue;
        const int ancho = 2 * (i + 1);
        if (auto encontrado = buscarFamilia(tabla, parte, ancho)) {
            resultado = padre = *encontrado;
            continue;
        }
        // The parent as the level above holds it, in either layout: its children carry it trimmed.
        const QString base = padre.trimmed();
        const QString mismoNivel = QStringLiteral("LEN(LTRIM(RTRIM(Idfamilia))) = ") + QString::number(ancho);
        std::optional<QString> nuevo;
        if (!base.isEmpty()) {
            const QString hijos = mismoNivel + QStringLiteral(" AND LEFT(LTRIM(Idfamilia), ") +
                                  QString::number(base.size()) + QStringLiteral(") = ") + literal(base);
            const std::optional<qint64> mayor =
                MayorNumeroCodigo(conexion(), tabla, QStringLiteral("Idfamilia"), hijos, int(base.size()));
            nuevo = PrimerCodigoLibre(
                conexion(), tabla, QStringLiteral("Idfamilia"), kAnchoFamilia, mayor.value_or(0) + 1,
                [&base](qint64 n) { return n > 99 ? QString() : base + relleno(n, 2); });
        } else {
            const std::optional<qint64> mayor =
                MayorNumeroCodigo(conexion(), tabla, QStringLiteral("Idfamilia"), mismoNivel);
            nuevo = PrimerCodigoLibre(conexion(), tabla, QStringLiteral("Idfamilia"), kAnchoFamilia,
                                      mayor.value_or(0) + 1, [ancho](qint64 n) {
                                          const QString t = relleno(n, ancho);
                                          return t.size() == ancho ? t : QString();
                                      });
        }
        // A parent with its 99 children (or a level with 99 families) has no room for one more:
        // a longer code would land on the next level.
        if (!nuevo)
            throw NumberedError(ErrorNumber::Overflow,
                                QStringLiteral("No quedan códigos libres para la familia %1 en el nivel %2.")
                                    .arg(parte)
                                    .arg(i + 1));
        QString codigo = *nuevo;
        const QString sql = QStringLiteral("insert into ") + tabla +
                            QStringLiteral("(idfamilia,descripcion) values(") + literal(codigo) +
                            QLatin1Char(',') + literal(parte) + QLatin1Char(')');
        if (!maestros::ejecutarConAviso(sql)) {
            const auto otro = buscarFamilia(tabla, parte, ancho);
            if (!otro)
                return QString(); // no child goes under a family that could not be stored
            codigo = *otro;
        }
        resultado = padre = codigo;
    }
    return resultado;
}

// ---- Sizes, colours, sex -----------------------------------------------------------------

QString prefijoClave(bool talle)
{
    return talle ? QStringLiteral("TALLE_ART_") : QStringLiteral("COLOR_ART_");
}

std::optional<QString> buscarTalleColor(bool talle, const QString& nombre)
{
    ado::Recordset rs;
    abrir(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE VALOR = ") + literal(nombre) +
              QStringLiteral(" AND CLAVE LIKE '") + prefijoClave(talle) + QStringLiteral("%'"),
          rs);
    if (hayFila(rs))
        return campo(rs, QStringLiteral("DESCRIPCION"));
    return std::nullopt;
}

QString codigoTalleColor(const QString& tabla, bool talle, const QString& valor)
{
    const QString nombre = valor.trimmed();
    if (nombre.isEmpty())
        return QString();
    if (auto codigo = buscarTalleColor(talle, nombre))
        return *codigo;
    // Each kind's codes, right-aligned in 25 as this program writes them or trimmed.
    const QString deSuClase = QStringLiteral("CLAVE LIKE '") + tabla + QStringLiteral("_ART_%'");
    const std::optional<qint64> mayor = MayorNumeroCodigo(conexion(), QStringLiteral("TA_CONFIGURACION"),
                                                          QStringLiteral("DESCRIPCION"), deSuClase);
    const std::optional<QString> libre = PrimerCodigoLibre(
        conexion(), QStringLiteral("TA_CONFIGURACION"), QStringLiteral("DESCRIPCION"), 25,
        mayor.value_or(0) + 1, [](qint64 n) { return FmtCodigo(QString::number(n), 25); }, deSuClase);
    if (!libre)
        throw NumberedError(ErrorNumber::Overflow,
                            QStringLiteral("No quedan códigos libres para %1.").arg(nombre));
    const QString codigo = *libre;
    const QString sql =
        QStringLiteral("insert into TA_CONFIGURACION (Grupo,Clave,Valor,Descripcion) values('DATOS',") +
        literal(prefijoClave(talle) + nombre) + QLatin1Char(',') + literal(nombre) + QLatin1Char(',') +
        literal(codigo) + QLatin1Char(')');
    if (maestros::ejecutarConAviso(sql))
        return codigo;
    return buscarTalleColor(talle, nombre).value_or(QString());
}

QString codigoSexo(const QString& valor)
{
    struct Sexo {
        const char* codigo;
        QStringList textos;
    };
    static const std::array<Sexo, 4> kSexos{{
        {"M",
         {QStringLiteral("M"), QStringLiteral("MASCULINO"), QStringLiteral("MAN"), QStringLiteral("MEN")}},
        {"F", {QStringLiteral("F"), QStringLiteral("FEMENINO"), QStringLiteral("FEMALE")}},
        {"D", {QStringLiteral("D"), QStringLiteral("DERECHO"), QStringLiteral("DERECHA")}},
        {"I", {QStringLiteral("I"), QStringLiteral("IZQUIERDO"), QStringLiteral("IZQUIERDA")}},
    }};
    for (const Sexo& s : kSexos)
        if (EnLista(valor, s.textos))
            return QString::fromLatin1(s.codigo);
    return QStringLiteral("U");
}

// The size or colour part of a variant code, laid out as the codes are stored.
QString parteVariante(const QString& articulo, bool talle)
{
    const QString codigo = articulo.trimmed();
    const QStringList partes = codigo.split(QLatin1Char('|'));
    QString parte;
    if (partes.size() >= 4)
        parte = talle ? partes.at(2) : partes.mid(3).join(QLatin1Char('|'));
    else if (!talle)
        parte = codigo;
    return FmtCodigo(parte.trimmed(), 25);
}

QString nombreVariante(const QString& articulo, bool talle)
{
    const QString clave = parteVariante(articulo, talle);
    ado::Recordset rs;
    // The size or colour code is stored right-aligned in 25 or trimmed.
    abrir(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE LEFT(CLAVE,10) ='") + prefijoClave(talle) +
              QStringLiteral("' AND ") + CondicionCodigoTexto(QStringLiteral("DESCRIPCION"), clave, 25),
          rs);
    const QString nombre = hayFila(rs) ? campo(rs, QStringLiteral("VALOR")).trimmed() : QString();
    gDB().CierraRecordset(rs);
    return nombre;
}

} // namespace

QString ElCodigo(const QString& Tabla, const QString& Valor)
{
    const QString valor =
        QuitarCaracteres(Valor, QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(","));
    if (valor.isEmpty())
        return QString();
    for (const TablaCodigoCorto& t : kTablasCortas)
        if (Tabla.compare(QLatin1String(t.tabla), CI) == 0)
            return codigoCorto(t, Tabla, valor);
    if (Tabla.compare(QLatin1String("v_ta_familias"), CI) == 0)
        return codigoFamilia(Tabla, valor);
    if (Tabla.compare(QLatin1String("Talle"), CI) == 0)
        return codigoTalleColor(Tabla, true, valor);
    if (Tabla.compare(QLatin1String("Color"), CI) == 0)
        return codigoTalleColor(Tabla, false, valor);
    if (Tabla.compare(QLatin1String("Sexo"), CI) == 0)
        return codigoSexo(valor);
    return QString();
}

QString obtenerTalle(const QString& Articulo)
{
    return nombreVariante(Articulo, true);
}

QString obtenerColor(const QString& Articulo)
{
    return nombreVariante(Articulo, false);
}

} // namespace corvina
