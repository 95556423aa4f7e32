#include "masterdata/ElCodigo.h"

#include "masterdata/AccesoMaestros.h"

#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"

#include <QStringList>
#include <array>
#include <optional>

namespace corvina {

using maestros::abrir;
using maestros::campo;
using maestros::hayFila;
using maestros::literal;

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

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

// The strict number of a stored code (blanks around allowed); anything else is a type
// mismatch that goes to the caller, as the original's conversion did.
qint64 numeroEstricto(const QString& texto)
{
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    if (!ok)
        throw NumberedError(ErrorNumber::TypeMismatch,
                            QStringLiteral("El código '%1' no es numérico.").arg(texto));
    return n;
}

// The lenient number (leading blanks skipped, no number reads 0).
qint64 numeroLeniente(const QString& texto)
{
    return static_cast<qint64>(Val(texto));
}

QString relleno(qint64 n, int ancho)
{
    return QStringLiteral("%1").arg(n, ancho, 10, QLatin1Char('0'));
}

ado::Value maximo(const QString& sql)
{
    ado::Recordset rs;
    abrir(sql, rs);
    if (!hayFila(rs))
        return ado::Value();
    return rs.value(QStringLiteral("Maximo"));
}

// The next code of one prefix: a blank, a digit, a letter or a doubled letter.
std::optional<QString> candidatoDePrefijo(const QString& tabla, const QString& c, const QString& prefijo)
{
    {
        ado::Recordset rs;
        abrir(QStringLiteral("SELECT * From ") + tabla, rs);
        if (!hayFila(rs))
            return QStringLiteral("   1");
    }
    const QString base = QStringLiteral("SELECT MAX(") + c + QStringLiteral(") AS Maximo From ") + tabla;
    const bool letra = prefijo.at(0).isLetter();
    QString sql;
    if (!letra)
        sql = base + QStringLiteral(" WHERE (SUBSTRING(") + c + QStringLiteral(", 1, 1) = ") +
              literal(prefijo) + QStringLiteral(") ");
    else if (prefijo.size() == 1)
        sql = base + QStringLiteral(" WHERE (SUBSTRING(") + c + QStringLiteral(", 1, 1) = ") +
              literal(prefijo) + QStringLiteral(")   and not(( SUBSTRING( ") + c +
              QStringLiteral(", 1, 2) =  ") + literal(prefijo + prefijo) + QStringLiteral(") ) ");
    else
        sql = base + QStringLiteral(" WHERE (SUBSTRING(") + c + QStringLiteral(", 1, 2) = ") +
              literal(prefijo) + QStringLiteral(") ");

    const ado::Value m = maximo(sql);
    QString candidato;
    if (m.isNull()) {
        if (prefijo == QLatin1String(" "))
            return std::nullopt;
        candidato = letra ? prefijo + QLatin1Char('1') : prefijo + QStringLiteral("000");
    } else {
        const QString texto = TextoCampo(m);
        if (prefijo == QLatin1String(" "))
            candidato = QLatin1Char(' ') + QString::number(numeroEstricto(texto) + 1);
        else if (!letra)
            candidato = QString::number(numeroEstricto(texto) + 1);
        else
            candidato = prefijo + QString::number(numeroEstricto(texto.mid(prefijo.size())) + 1);
    }
    if (candidato.size() > 4)
        return std::nullopt;
    return candidato;
}

// The search for a new short code over the four forms, in their order.
QString nuevoCodigoCorto(const QString& tabla, const QString& c)
{
    std::optional<QString> candidato = candidatoDePrefijo(tabla, c, QStringLiteral(" "));
    for (char d = '1'; !candidato && d <= '9'; ++d) {
        const QString p(QLatin1Char{d});
        candidato = candidatoDePrefijo(tabla, c, p);
        if (candidato && !candidato->startsWith(p))
            candidato.reset();
    }
    for (char l = 'A'; !candidato && l <= 'Z'; ++l)
        candidato = candidatoDePrefijo(tabla, c, QString(QLatin1Char{l}));
    if (candidato)
        return candidato->left(1) + relleno(numeroLeniente(candidato->mid(1)), 3);
    for (char l = 'A'; l <= 'Z'; ++l) {
        const QString p = QString(2, QLatin1Char{l});
        candidato = candidatoDePrefijo(tabla, c, p);
        if (candidato)
            return candidato->left(2) + relleno(numeroLeniente(candidato->mid(2)), 2);
    }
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
        QString codigo;
        if (!padre.isEmpty()) {
            const ado::Value m =
                maximo(QStringLiteral("SELECT MAX(Idfamilia) AS Maximo From ") + tabla +
                       QStringLiteral(" WHERE substring(idfamilia,1,") + QString::number(padre.size()) +
                       QStringLiteral(") = ") + literal(padre) +
                       QStringLiteral(" and LEN(LTRIM(RTRIM(Idfamilia))) = ") + QString::number(ancho) +
                       QLatin1Char(' '));
            const qint64 siguiente =
                m.isNull() ? 1 : numeroLeniente(TextoCampo(m).trimmed().mid(padre.size())) + 1;
            codigo = padre + relleno(siguiente, 2);
        } else {
            const ado::Value m = maximo(QStringLiteral("SELECT MAX(Idfamilia) AS Maximo From ") + tabla +
                                        QStringLiteral(" WHERE LEN(LTRIM(RTRIM(Idfamilia))) = ") +
                                        QString::number(ancho) + QLatin1Char(' '));
            codigo = relleno(m.isNull() ? 1 : numeroEstricto(TextoCampo(m)) + 1, ancho);
        }
        codigo = codigo.trimmed();
        // A parent with its 99 children (or a level with 99 families) has no room for one more:
        // a longer code would land on the next level.
        if (codigo.size() != ancho)
            throw NumberedError(ErrorNumber::Overflow,
                                QStringLiteral("No quedan códigos libres para la familia %1 en el nivel %2.")
                                    .arg(parte)
                                    .arg(i + 1));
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
    const ado::Value m =
        maximo(QStringLiteral("SELECT MAX(DESCRIPCION) AS Maximo From TA_CONFIGURACION WHERE CLAVE LIKE '") +
               tabla + QStringLiteral("_ART_%' "));
    QString codigo = FmtCodigo(QStringLiteral("1"), 25);
    if (!m.isNull())
        codigo = FmtCodigo(QString::number(numeroEstricto(TextoCampo(m).mid(1)) + 1), 25);
    codigo = FmtCodigo(codigo, 25);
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
