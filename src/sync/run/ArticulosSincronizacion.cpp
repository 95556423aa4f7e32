// The steps of one source row: reading the target fields, row preparation, article matching,
// unit factor, new article with its history and price-list rows, update of an existing article
// (full or price-only), sale prices and price-list rows, and the row tail (variants, margin,
// composite articles).

#include "common/FechaServidor.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "masterdata/ElCodigo.h"
#include "masterdata/Stock.h"
#include "masterdata/Variantes.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "pricing/CostosCompuestos.h"
#include "pricing/SnapshotPrecios.h"
#include "sync/run/FilaSincronizacion.h"
#include "sync/run/Sincronizacion.h"

#include <QDebug>
#include <QRegularExpression>
#include <cmath>

namespace corvina::sync {

namespace {

QString texto(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

QString numero(Money m)
{
    return SQLValue(m, QStringLiteral("@"));
}

QString textoONull(const QString& t)
{
    return t.isEmpty() ? QStringLiteral("NULL") : texto(t);
}

// Two-decimal money text, the form prices are compared in.
QString textoMoneda(Money m)
{
    return FmtMoneda(m, 2, false);
}

Money montoCampo(const ado::Recordset& rs, const QString& columna)
{
    const int i = rs.fieldIndex(columna);
    if (i < 0)
        return Money();
    const ado::Field f = rs.field(i);
    if (f.isNull())
        return Money();
    return Money::fromCurrencyRaw(f.value.toCurrency());
}

QString textoCampo(const ado::Recordset& rs, const QString& columna)
{
    const int i = rs.fieldIndex(columna);
    return i < 0 ? QString() : TextoCampo(rs.field(i));
}

// A cell as text: "" for an empty cell; a number without a useless fraction.
QString textoCelda(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<long long>(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(v.toLongLong());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

// An amount from a cell: numbers as they are, text read by the program's own number reader
// (never pasted into SQL).
std::optional<Money> montoCelda(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return Money::fromDouble(v.toDouble());
    // Text must read as a number as a whole: a price such as "abc" or "12A" is no price.
    const QString t = v.toString().trimmed();
    static const QRegularExpression numero(QStringLiteral("^[-+]?[0-9.,]*[0-9][0-9.,]*$"));
    if (t.isEmpty())
        return std::nullopt;
    if (!numero.match(t).hasMatch())
        return kNoDado;
    return TextoAMoneda(t);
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

bool esColumnaCosto(const QString& columna)
{
    return columna.compare(QLatin1String("costo"), Qt::CaseInsensitive) == 0;
}

} // namespace

void Sincronizacion::leerCampos(Fila& f, const QStringList& columnas, const std::vector<QVariant>& celdas)
{
    for (int i = 0; i < columnas.size() && i < static_cast<int>(celdas.size()); ++i) {
        const QString nombre = columnas.at(i).trimmed().toUpper();
        const QVariant& v = celdas[static_cast<std::size_t>(i)];
        const QString crudo = textoCelda(v);
        f.TextoFila += QLatin1Char(',') + crudo;
        if (nombre == QLatin1String("ART_CODIGO")) {
            if (!crudo.isEmpty()) {
                QString cod = crudo.trimmed();
                cod = QuitarCaracteres(cod, QString(QChar(0xA0)), QString(QChar(0xA1)), QString(QChar(0xA2)));
                f.codigo = FmtCodigo(sinApostrofes(cod.trimmed()), 25);
                f.SinCodigoPropio = false;
            }
        } else if (nombre == QLatin1String("ART_LINEA")) {
            f.IdTipo = ElCodigo(QStringLiteral("v_ta_tipoarticulo"), sinApostrofes(crudo));
        } else if (nombre == QLatin1String("ART_RUBRO") || nombre == QLatin1String("ART_MARCA")) {
            f.IdRubro = ElCodigo(QStringLiteral("v_ta_rubros"), sinApostrofes(crudo));
        } else if (nombre.startsWith(QLatin1String("ART_FAMILIA")) && nombre.size() == 12 &&
                   nombre.at(11) >= '1' && nombre.at(11) <= '6') {
            f.familias[static_cast<std::size_t>(nombre.at(11).digitValue() - 1)] = sinApostrofes(crudo);
        } else if (nombre == QLatin1String("ART_UNIDADMEDIDA")) {
            f.IdUnidad = ElCodigo(QStringLiteral("v_ta_Unidad"), sinApostrofes(crudo));
            UnidadInformada = true;
        } else if (nombre == QLatin1String("ART_UNIDAD_EQ_VENTA_COMPRA")) {
            f.IdUnidad = ElCodigo(QStringLiteral("v_ta_Unidad"), sinApostrofes(crudo));
            UnidadEquivalenciaInformada = true;
        } else if (nombre == QLatin1String("ART_CODIGOPROV")) {
            if (v.isValid() && !v.isNull()) {
                QString cod = LimpiarCodigo(crudo).trimmed();
                if (ListaSeleccionada.compare(QLatin1String("Repuestos Quenvar"), Qt::CaseInsensitive) == 0)
                    cod.remove(QLatin1Char(' '));
                cod.replace(QLatin1Char(','), QLatin1Char('.'));
                f.codigoProv = FmtCodigo(sinApostrofes(cod.trimmed()), 25);
            }
        } else if (nombre == QLatin1String("ART_PRECIOPROV")) {
            const auto m = montoCelda(v);
            if (m && *m == kNoDado && !crudo.trimmed().isEmpty()) {
                f.precioInvalido = crudo.trimmed();
            } else if (m) {
                Money precio = *m;
                const Money descuento = TextoAMoneda(m_lista.TxtDescuento);
                if (descuento > Money() && precio > Money())
                    precio = precio - Money::fromDouble((precio * descuento).toDouble() / 100.0);
                f.precioProv = precio;
            }
        } else if (nombre == QLatin1String("ART_IMPUESTOS")) {
            if (const auto m = montoCelda(v))
                f.impuestos = *m;
        } else if (nombre.size() == 11 && nombre.startsWith(QLatin1String("ART_PRECIO")) &&
                   nombre.at(10) >= '1' && nombre.at(10) <= '8') {
            if (const auto m = montoCelda(v))
                f.precios[static_cast<std::size_t>(nombre.at(10).digitValue())] = *m;
        } else if (nombre == QLatin1String("ART_SEXO")) {
            if (!crudo.isEmpty())
                f.sexo = ElCodigo(QStringLiteral("Sexo"), sinApostrofes(crudo));
        } else if (nombre == QLatin1String("ART_TALLEDEFAULT")) {
            f.talle = ElCodigo(QStringLiteral("Talle"), sinApostrofes(crudo));
        } else if (nombre == QLatin1String("ART_COLORDEFAULT")) {
            f.color = ElCodigo(QStringLiteral("Color"), sinApostrofes(crudo));
        } else if (nombre == QLatin1String("ART_CUENTACONTABLEC")) {
            f.cuentaContableC = crudo;
        } else if (nombre == QLatin1String("ART_CUENTACONTABLE")) {
            f.cuentaContable = crudo;
        } else if (nombre == QLatin1String("ART_PRECIOPOR")) {
            f.precioPor = crudo;
        } else if (nombre == QLatin1String("ART_UNIDADMEDIDA_CPRA")) {
            f.UD_CPRA = ElCodigo(QStringLiteral("v_ta_Unidad"), sinApostrofes(crudo));
        } else if (nombre == QLatin1String("ART_DESCRIPCION")) {
            f.descripcion = limpio(crudo).left(100);
        } else if (nombre == QLatin1String("ART_DESCRIPCIONABREV")) {
            f.descripcionAbrev = limpio(crudo);
        } else if (nombre == QLatin1String("ART_MONEDA")) {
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
        } else if (nombre == QLatin1String("ART_TASAIVA")) {
            f.tasaIva = limpio(crudo);
        } else if (nombre == QLatin1String("ART_CODIGODEBARRA")) {
            const QString b = limpio(crudo);
            f.codigoBarra = b.isEmpty() ? b : FmtCodigo(b, 25);
        } else if (nombre == QLatin1String("ART_PUNTOPEDIDO") || nombre == QLatin1String("ART_PUNTOMAXIMO")) {
            // A stock point that is not a number keeps its starting value.
            const double d = TextoAMoneda(limpio(crudo)).toDouble();
            const int p = static_cast<int>(std::clamp(std::floor(d), -32768.0, 32767.0));
            (nombre.endsWith(QLatin1String("PEDIDO")) ? f.puntoPedido : f.puntoMaximo) = p;
            f.puntosDados = true;
        } else if (nombre == QLatin1String("ART_UTILIDAD")) {
            f.utilidad = limpio(crudo);
        }
        if (!f.sexo.isEmpty() && f.talle.isEmpty() && f.color.isEmpty()) {
            f.talle = ElCodigo(QStringLiteral("Talle"), QStringLiteral("-"));
            f.color = ElCodigo(QStringLiteral("Color"), QStringLiteral("-"));
        }
    }
}

bool Sincronizacion::prepararFila(Fila& f)
{
    DB_Dll& db = gDB();
    // Price choice and divisor.
    for (int n = 1; n <= 8; ++n)
        if (ClasePrecioListaProv == QString::number(n) && f.precios[n] != Money() && f.precioProv == kNoDado)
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
        f.IdFamilia = ElCodigo(QStringLiteral("v_ta_familias"), niveles.join(QChar(0xFF)));
        f.politicaFamilia = db.DatosTabla(QStringLiteral("v_ta_familias"), f.IdFamilia,
                                          QStringLiteral("idPolitica"), QStringLiteral("idFamilia"));
    }
    if (f.moneda.isEmpty())
        f.moneda = QStringLiteral("   1");
    if (m_lista.ChkBloquerTodasLasAltas()) {
        m_lista.setChkSoloUpdate(true);
        m_lista.setChkSoloAltas(false);
    }

    // A supplier price that is not a number rejects the row: it is never taken as 0.
    if (!f.precioInvalido.isEmpty()) {
        reportar(QString(), f.descripcion, QStringLiteral("Precio no numerico: ") + f.precioInvalido);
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
        db.ExisteEnTabla(QStringLiteral("v_ma_articulos"), FmtCodigo(f.codigo.trimmed(), 25),
                         QStringLiteral("IdArticulo"))) {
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

bool Sincronizacion::buscarArticulo(Fila& f)
{
    DB_Dll& db = gDB();
    const QString base = QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE ");
    const QString listaTexto = m_lista.txtFields[RegistroLista::Lista];
    const auto abrir = [&](const QString& sql) {
        db.AbrirRecordset(sql, f.RsArticulo);
        f.encontrado = f.RsArticulo.state() != ado::adStateClosed && !f.RsArticulo.eof();
    };
    f.encontrado = false;

    if (m_lista.ChkListaCompras() && !listaTexto.trimmed().isEmpty() && m_lista.ChkSoloUpdate()) {
        ado::Recordset lista;
        db.AbrirRecordset(QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE TIPOLISTA = 'C' AND IDLISTA = ") +
                              texto(FmtCodigo(listaTexto, 4)) +
                              QStringLiteral(" AND idarticuloproveedor = ") + texto(f.codigoProv),
                          lista);
        if (lista.state() != ado::adStateClosed && !lista.eof()) {
            f.codigo = TextoCampo(lista.field(QStringLiteral("IdArticulo")));
            abrir(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO  = ") + texto(f.codigo));
        }
        return true;
    }
    if (f.SinCodigoPropio) {
        if (f.codigoProv.trimmed().size() > 25)
            f.codigoProv = f.codigoProv.trimmed().left(25);
        const QString cuenta = texto(CuentaProveedorLista);
        const QString cod = texto(f.codigoProv);
        const QString descr = texto(f.descripcion);
        if (m_lista.ChkClave(2)) {
            f.codigoBarra = f.codigoBarra.trimmed();
            if (f.codigoBarra.isEmpty())
                return false;
            abrir(base + QStringLiteral("ltrim(rtrim(CODIGOBARRA)) = ") + texto(f.codigoBarra));
            if (f.encontrado) {
                f.IDARTICULO = textoCampo(f.RsArticulo, QStringLiteral("IdArticulo"));
                if (m_lista.ChkSoloAltas())
                    return false;
            } else {
                f.IDARTICULO.clear();
            }
        } else {
            const bool tipos = m_lista.ChkClave(1);
            const QString k = tipos ? f.IdTipo : f.IdRubro;
            const bool hayCuenta = !CuentaProveedorLista.isEmpty();
            const bool hayCodigo = !f.codigoProv.trimmed().isEmpty();
            QString resto;
            if (k.isEmpty() && hayCuenta && hayCodigo && !listaTexto.trimmed().isEmpty())
                resto = QStringLiteral("CUENTAPROVEEDOR = ") + cuenta +
                        QStringLiteral(" AND CODIGOARTPROVEEDOR = ") + cod +
                        QStringLiteral(" AND PRESENTACION = ") + texto(ListaEnCurso);
            else if (k.isEmpty() && hayCuenta && hayCodigo)
                resto = QStringLiteral("CUENTAPROVEEDOR = ") + cuenta +
                        QStringLiteral(" AND (CODIGOARTPROVEEDOR = ") + cod +
                        QStringLiteral(" OR CODIGOARTPROVEEDOR = ") + texto(f.codigoProv.trimmed()) +
                        QStringLiteral(" )");
            else if (k.isEmpty() && !hayCuenta && !hayCodigo)
                resto = QStringLiteral("DESCRIPCION = ") + descr;
            else if (k.isEmpty() && hayCuenta)
                resto = QStringLiteral("CUENTAPROVEEDOR = ") + cuenta +
                        QStringLiteral(" AND DESCRIPCION = ") + descr;
            else if (k.isEmpty())
                resto = QStringLiteral("CODIGOARTPROVEEDOR = ") + cod;
            else if (!hayCuenta && !hayCodigo)
                resto = tipos ? QStringLiteral("DESCRIPCION = ") + descr + QStringLiteral(" and idtipo = ") +
                                    texto(f.IdTipo)
                        : m_lista.ChkClave(0) ? QStringLiteral("DESCRIPCION = ") + descr +
                                                    QStringLiteral(" and IDRUBRO = ") + texto(f.IdRubro)
                                              : QStringLiteral("DESCRIPCION = ") + descr;
            else
                resto =
                    tipos
                        ? QStringLiteral("CUENTAPROVEEDOR = ") + cuenta + QStringLiteral(" AND idtipo = ") +
                              texto(f.IdTipo) + QStringLiteral(" AND CODIGOARTPROVEEDOR = ") + cod
                        : QStringLiteral("CUENTAPROVEEDOR = ") + cuenta + QStringLiteral(" AND IDRUBRO = ") +
                              texto(f.IdRubro) + QStringLiteral(" AND CODIGOARTPROVEEDOR = ") + cod +
                              QStringLiteral(" AND PRESENTACION = ") + texto(ListaEnCurso);
            abrir(base + resto);
        }
        if (!f.encontrado && !f.codigoProv.trimmed().isEmpty() && !CuentaProveedorLista.isEmpty()) {
            const QString asociados = m_lista.ListaSqlProveedoresAsociados();
            if (!asociados.isEmpty()) {
                abrir(base + QStringLiteral("CUENTAPROVEEDOR IN (") + asociados +
                      QStringLiteral(") AND CODIGOARTPROVEEDOR = ") + texto(f.codigoProv));
                f.PorProveedorAsociado = f.encontrado;
            }
        }
        return true;
    }
    abrir(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO  = ") + texto(f.codigo));
    return true;
}

void Sincronizacion::factorUnidad(Fila& f)
{
    const QString idArt = textoCampo(f.RsArticulo, QStringLiteral("IdArticulo"));
    const QString ua = textoCampo(f.RsArticulo, QStringLiteral("idUnidad"));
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
        QString uc = textoCampo(f.RsArticulo, QStringLiteral("UD_CPRA")).trimmed();
        if (!uc.isEmpty() && uc.compare(ua.trimmed(), Qt::CaseInsensitive) != 0 && !m_preciosSinUnidad) {
            const double factor = ConvertirCantidadUnidad(idArt, uc, 1.0, ua.trimmed());
            if (factor != 0 && f.precioProv != kNoDado)
                f.precioProv = Money::fromDouble(f.precioProv.toDouble() * factor);
        }
    }
    UnidadInformada = false;
}

QString Sincronizacion::nuevoCodigoArticulo()
{
    // The highest purely numeric code, read once per list and counted on in memory. Codes with
    // letters ("  12A") do not count, so they never make the next number collide.
    if (!m_ultimoCodigo) {
        long long maximo = 0;
        ado::Recordset rs;
        gDB().AbrirRecordset(
            QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE IDARTICULO LIKE ' %'"), rs);
        for (; rs.state() != ado::adStateClosed && !rs.eof(); rs.moveNext()) {
            const QString t = TextoCampo(rs.field(0)).trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('0')))
                continue;
            bool ok = false;
            const long long n = t.toLongLong(&ok);
            if (ok && n > maximo)
                maximo = n;
        }
        m_ultimoCodigo = maximo;
    }
    return FmtCodigo(QString::number(*m_ultimoCodigo + 1), 25);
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

    QString politica = PoliticaLista;
    if ((politica.trimmed().isEmpty() ||
         politica.trimmed().compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) &&
        !f.politicaFamilia.trimmed().isEmpty())
        politica = f.politicaFamilia;
    politica = FmtCodigo(politica, 4).trimmed().remove(QLatin1Char('\''));
    const bool sinPolitica =
        politica.isEmpty() || politica.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
    const QString politicaSql = sinPolitica ? QStringLiteral("NULL") : texto(FmtCodigo(politica, 4));

    const bool costo = esColumnaCosto(ColumnaPrecioProv);
    QStringList otrasValores;
    for (int n = 1; n <= 8; ++n)
        if (OtrasColumnasPrecio.contains(QStringLiteral("PRECIO%1").arg(n)))
            otrasValores << numero(f.precios[n] == kNoDado ? Money() : f.precios[n]);

    QString sql =
        QStringLiteral(
            "INSERT INTO V_MA_ARTICULOS (IDARTICULO,DESCRIPCION,Impuestos,IdRUBRO,IDFAMILIA,IDTIPO,") +
        ColumnaPrecioProv +
        (costo ? QStringLiteral(",PRESENTACION,IDUNIDAD,CUENTAPROVEEDOR,CODIGOARTPROVEEDOR,POLITICAPRECIOS,"
                                "DESCRIPABREV,DESDETRIGGER, Moneda, TasaIVA, CodigoBarra ,SexoDefault, "
                                "TalleDefault, ColorDefault, CuentaContableC, CuentaContable, UD_CPRA,")
               : QStringLiteral(",Costo, PRESENTACION,IDUNIDAD,CUENTAPROVEEDOR,CODIGOARTPROVEEDOR,"
                                "POLITICAPRECIOS,DESCRIPABREV,DESDETRIGGER, Moneda, TasaIVA, CodigoBarra , "
                                "SexoDefault, TalleDefault, ColorDefault, CuentaContableC, CuentaContable, "
                                "UD_CPRA, ")) +
        OtrasColumnasPrecio + QStringLiteral(") VALUES (");
    QStringList valores{texto(f.IDARTICULO),
                        texto(f.descripcion),
                        numero(f.impuestos == kNoDado ? Money() : f.impuestos),
                        texto(f.IdRubro),
                        texto(f.IdFamilia),
                        f.IdTipo.isEmpty() ? QStringLiteral("null") : texto(f.IdTipo),
                        numero(precio)};
    if (!costo)
        valores << numero(precio);
    valores << texto(ListaEnCurso) << texto(f.IdUnidad) << texto(CuentaProveedorLista) << texto(f.codigoProv)
            << politicaSql << texto(f.descripcionAbrev) << QStringLiteral("0") << texto(f.moneda)
            << texto(f.tasaIva) << texto(f.codigoBarra) << textoONull(f.sexo) << textoONull(f.talleVariante)
            << textoONull(f.colorVariante) << textoONull(f.cuentaContableC) << textoONull(f.cuentaContable)
            << textoONull(f.UD_CPRA);
    valores << otrasValores;
    sql += valores.join(QLatin1Char(',')) + QLatin1Char(')');

    db.gCnn.errors().clear();
    db.EjecutaConsultaSQL(sql);
    if (db.gCnn.errors().count() > 0) {
        reportar(f.IDARTICULO, f.descripcion, db.gCnn.errors().first().description);
        db.gCnn.errors().clear();
        // No price-list rows for an article that was not created.
        return;
    }
    if (f.SinCodigoPropio && m_ultimoCodigo)
        m_ultimoCodigo = *m_ultimoCodigo + 1;
    if (m_padresConVariantes && f.IDARTICULO.contains(QLatin1Char('|')))
        m_padresConVariantes->insert(f.IDARTICULO.section(QLatin1Char('|'), 0, 0).trimmed().toUpper());
    GrabarHistorialPrecioProv(QStringLiteral("A"), f.IDARTICULO, precio, Money());
    c.Altas += 1;

    // Price-list rows.
    QStringList filas;
    const auto fila = [&](bool compra) {
        QString s = QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO,DESCRIPCIONARTICULO,RUBRO,TIPO,") +
                    ColumnaPrecioProv;
        if (compra)
            s += costo
                     ? QStringLiteral(
                           ",IDUNIDAD,CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER,"
                           "ActualizaBase, IdMoneda, TipoLista, IDLISTA, nombre, ")
                     : QStringLiteral(",Costo, IDUNIDAD,CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,"
                                      "DESDETRIGGER,ActualizaBase, IdMoneda, TipoLista, IDLISTA, nombre, ");
        else
            s += QStringLiteral(",IDUNIDAD,CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER, "
                                "IdMoneda, TipoLista, IDLISTA, nombre, ");
        s += OtrasColumnasPrecio + QStringLiteral(") VALUES (");
        QStringList v{texto(f.IDARTICULO), texto(f.descripcion), texto(f.IdRubro), texto(f.IdTipo),
                      numero(precio)};
        if (compra && !costo)
            v << numero(precio);
        v << texto(f.IdUnidad) << texto(CuentaProveedorLista) << texto(f.codigoProv) << politicaSql
          << QStringLiteral("0");
        if (compra)
            v << QStringLiteral("1");
        v << texto(f.moneda) << (compra ? QStringLiteral("'C'") : QStringLiteral("'V'"))
          << texto(IdListaPrecios) << texto(ListaEnCurso) << otrasValores;
        filas << s + v.join(QLatin1Char(',')) + QLatin1Char(')');
    };
    if (m_lista.ChkListaCompras())
        fila(true);
    if (m_lista.ChkListaVentas())
        fila(false);
    if (!filas.isEmpty()) {
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(filas.join(QStringLiteral("\r\n")));
        if (db.gCnn.errors().count() > 0) {
            mensaje(db.gCnn.errors().first().description, 64, QStringLiteral("Aviso"));
            db.gCnn.errors().clear();
        }
    }
}

void Sincronizacion::GrabarHistorialPrecioProv(const QString& tipo, const QString& idArticulo,
                                               Money precioProv, Money precioProvAnt)
{
    DB_Dll& db = gDB();
    db.EjecutaConsultaSQL(
        QStringLiteral("Insert Into V_AV_AzeciosProvHis (Tipo,FechaHora,IdArticulo,PrecioProv,PrecioProvAnt, "
                       "Transmision) Values ('") +
        tipo + QStringLiteral("',") + SQLValue(ado::Value(fechaServidor()), QStringLiteral("'")) +
        QLatin1Char(',') + texto(idArticulo) + QLatin1Char(',') + numero(precioProv) + QLatin1Char(',') +
        numero(precioProvAnt) + QLatin1Char(',') + QString::number(NroTransmision) + QLatin1Char(')'));
    db.gCnn.errors().clear();
    if (precioProv == precioProvAnt)
        return;
    db.EjecutaConsultaSQL(
        QStringLiteral(" update v_ma_precios set ") + ColumnaPrecioProv + QStringLiteral(" = ") +
        numero(precioProv) + QStringLiteral(",desdetrigger = 0, usuario = ") + texto(gUsuarioSistema) +
        QStringLiteral(" where idarticulo =  ") + texto(idArticulo) + QStringLiteral(" and TipoLista = 'V'"));
    db.gCnn.errors().clear();
}

bool Sincronizacion::actualizacionCompleta(Fila& f)
{
    DB_Dll& db = gDB();
    ado::Recordset& rs = f.RsArticulo;
    if (f.precioProv == kNoDado)
        f.precioProv = montoCampo(rs, ColumnaPrecioProv);
    if (f.impuestos == kNoDado)
        f.impuestos = montoCampo(rs, QStringLiteral("Impuestos"));
    f.IDARTICULO = textoCampo(rs, QStringLiteral("IdArticulo"));
    // The reception was numbered by this run: only the articles it copied already have rows.
    const QString clave = f.IDARTICULO.trimmed().toUpper();
    if (!m_conSnapshot.contains(clave)) {
        pricing::GuardarSnapshotArticulo(NroTransmision, f.IDARTICULO, false);
        m_conSnapshot.insert(clave);
    }

    const QString guardada = textoCampo(rs, QStringLiteral("PoliticaPrecios"));
    QString politica = PoliticaLista;
    if (politica.trimmed().isEmpty() ||
        politica.trimmed().compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
        if (!f.politicaFamilia.trimmed().isEmpty())
            politica = f.politicaFamilia;
        else if (!guardada.isEmpty())
            politica = guardada;
    } else if (NoRemplazarPolitica) {
        politica = guardada;
    }
    politica = FmtCodigo(politica, 4).trimmed().remove(QLatin1Char('\''));
    const bool sinPolitica =
        politica.isEmpty() || politica.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;

    // Completion from the stored article.
    const auto completar = [&](QString& valor, const char* columna) {
        if (valor.isEmpty())
            valor = textoCampo(rs, QString::fromLatin1(columna));
    };
    completar(f.descripcion, "DESCRIPCION");
    completar(f.IdRubro, "IdRUBRO");
    completar(f.IdTipo, "IDTIPO");
    completar(f.codigoProv, "CODIGOARTPROVEEDOR");
    completar(f.descripcionAbrev, "DESCRIPABREV");
    completar(f.codigoBarra, "CodigoBarra");
    completar(f.IdFamilia, "IDFAMILIA");
    completar(f.talleVariante, "TalleDefault");
    completar(f.colorVariante, "ColorDefault");
    completar(f.cuentaContableC, "CuentaContableC");
    completar(f.cuentaContable, "CuentaContable");
    completar(f.UD_CPRA, "UD_CPRA");
    if (!m_lista.ChkTodo)
        return false;

    const QString cuenta =
        f.PorProveedorAsociado ? textoCampo(rs, QStringLiteral("CuentaProveedor")) : CuentaProveedorLista;
    const Money anterior = montoCampo(rs, ColumnaPrecioProv);
    QString sql = QStringLiteral("UPDATE V_MA_ARTICULOS SET ") + ColumnaPrecioProv + QStringLiteral(" = ") +
                  numero(f.precioProv);
    if (!esColumnaCosto(ColumnaPrecioProv))
        sql += QStringLiteral(", Costo = ") + numero(f.precioProv);
    sql += QStringLiteral(",FHULTIMOCOSTO = ") + SQLValue(ado::Value(fechaServidor()), QStringLiteral("'")) +
           QStringLiteral(",DESCRIPCION=") + texto(f.descripcion) + QStringLiteral(", IdRUBRO = ") +
           texto(f.IdRubro) + QStringLiteral(", IDTIPO = ") + textoONull(f.IdTipo) +
           QStringLiteral(",PRESENTACION = ") + texto(ListaEnCurso) + QStringLiteral(",IDUNIDAD = ") +
           texto(f.IdUnidad) + QStringLiteral(",CUENTAPROVEEDOR = ") + texto(cuenta) +
           QStringLiteral(",CODIGOARTPROVEEDOR = ") + texto(f.codigoProv) +
           QStringLiteral(",POLITICAPRECIOS = ") +
           (sinPolitica ? QStringLiteral("NULL") : texto(FmtCodigo(politica, 4))) +
           QStringLiteral(",DESCRIPABREV = ") + texto(f.descripcionAbrev) +
           QStringLiteral(",DESDETRIGGER = 0 , usuario = ") + texto(gUsuarioSistema) +
           QStringLiteral(", CodigoBarra = ") + texto(f.codigoBarra) + QStringLiteral(",idfamilia = ") +
           texto(f.IdFamilia) + QStringLiteral(", Moneda = ") + texto(f.moneda) +
           QStringLiteral(" , tasaiva = ") + numero(TextoAMoneda(f.tasaIva)) +
           QStringLiteral(", TalleDefault = ") + textoONull(f.talleVariante) +
           QStringLiteral(", ColorDefault = ") + textoONull(f.colorVariante) +
           QStringLiteral(" , CuentaContableC = ") + textoONull(f.cuentaContableC) +
           QStringLiteral(" , CuentaContable = ") + textoONull(f.cuentaContable) +
           QStringLiteral(" , UD_CPRA = ") + textoONull(f.UD_CPRA) + QStringLiteral(" , PUNTOPEDIDO = ") +
           QString::number(f.puntosDados ? f.puntoPedido
                                         : textoCampo(rs, QStringLiteral("PUNTOPEDIDO")).toInt()) +
           QStringLiteral(" , PUNTOMAXIMO = ") +
           QString::number(f.puntosDados ? f.puntoMaximo
                                         : textoCampo(rs, QStringLiteral("PUNTOMAXIMO")).toInt()) +
           QStringLiteral(" WHERE IDARTICULO = ") + texto(f.IDARTICULO);
    db.gCnn.errors().clear();
    db.EjecutaConsultaSQL(sql);
    if (db.gCnn.errors().count() > 0) {
        reportar(f.IDARTICULO, f.descripcion, db.gCnn.errors().first().description);
        db.gCnn.errors().clear();
        f.escrituraFallida = true;
        return true;
    }
    c.Regrabados += 1;
    if (textoMoneda(anterior) != textoMoneda(f.precioProv)) {
        c.Actualizados += 1;
        GrabarHistorialPrecioProv(QStringLiteral("M"), f.IDARTICULO, f.precioProv, anterior);
    } else {
        c.SinCambios += 1;
    }
    return true;
}

void Sincronizacion::actualizarPrecio(Fila& f)
{
    DB_Dll& db = gDB();
    ado::Recordset& rs = f.RsArticulo;
    f.actualizacionPrecio = true;
    const QString usuario = texto(gUsuarioSistema);
    const QString donde = QStringLiteral(" WHERE IDARTICULO = ") + texto(f.IDARTICULO);
    const Money anterior = montoCampo(rs, ColumnaPrecioProv);
    const QString viejo = textoMoneda(anterior);
    const QString nuevoTexto = textoMoneda(f.precioProv);
    // The money texts are regional: their difference is taken through the program's reader.
    const bool cambioReal =
        viejo != nuevoTexto && f.precioProv != kNoDado &&
        std::fabs(TextoAMoneda(viejo).toDouble() - TextoAMoneda(nuevoTexto).toDouble()) > 0.01;
    QString sql = QStringLiteral("UPDATE V_MA_ARTICULOS SET ") + ColumnaPrecioProv + QStringLiteral(" = ") +
                  numero(f.precioProv);
    const QString tasa = f.tasaIva == QLatin1String("0") ? QString() : numero(TextoAMoneda(f.tasaIva));
    if (cambioReal) {
        sql +=
            QStringLiteral(", FHULTIMOCOSTO = ") + SQLValue(ado::Value(fechaServidor()), QStringLiteral("'"));
        if (!tasa.isEmpty())
            sql += QStringLiteral(",TASAIVA = ") + tasa;
        sql += QStringLiteral(",DESDETRIGGER = 0, usuario = ") + usuario + donde;
    } else if (!tasa.isEmpty()) {
        sql += QStringLiteral(" ,TASAIVA = ") + tasa + QStringLiteral(",DESDETRIGGER = 1, usuario = ") +
               usuario + donde;
    } else {
        sql += QStringLiteral(", DESDETRIGGER = 1, usuario = ") + usuario + donde;
    }
    db.gCnn.errors().clear();
    db.EjecutaConsultaSQL(sql);
    if (db.gCnn.errors().count() > 0) {
        reportar(f.IDARTICULO, f.descripcion, db.gCnn.errors().first().description);
        db.gCnn.errors().clear();
        f.escrituraFallida = true;
    } else {
        // Only a changed value makes the article count as updated.
        if (cambioReal)
            f.ArticuloModificado = true;
        GrabarHistorialPrecioProv(QStringLiteral("M"), f.IDARTICULO, f.precioProv, anterior);
    }

    // Sale prices and internal taxes.
    static const char* columnas[] = {nullptr,   "PRECIO1", "PRECIO2", "PRECIO3", "PRECIO4",
                                     "PRECIO5", "PRECIO6", "PRECIO7", "PRECIO8"};
    for (int n = 1; n <= 9; ++n) {
        const QString columna = n <= 8 ? QString::fromLatin1(columnas[n]) : QStringLiteral("IMPUESTOS");
        const Money nuevo = n <= 8 ? f.precios[n] : f.impuestos;
        if (nuevo == kNoDado || textoMoneda(montoCampo(rs, columna)) == textoMoneda(nuevo))
            continue;
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE V_MA_ARTICULOS SET ") +
                              (n <= 8 ? columna : QStringLiteral("impuestos")) + QStringLiteral(" = ") +
                              numero(nuevo) + QStringLiteral(", DESDETRIGGER = 0, usuario = ") + usuario +
                              donde);
        if (db.gCnn.errors().count() > 0) {
            if (!f.escrituraFallida)
                reportar(f.IDARTICULO, f.descripcion, db.gCnn.errors().first().description);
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
    ado::Recordset& rs = f.RsArticulo;
    const QString usuario = texto(gUsuarioSistema);
    for (int n = 1; n <= 8; ++n)
        if (ClasePrecioListaProv == QString::number(n))
            f.precios[n] = f.precioProv;
    for (int n = 1; n <= 8; ++n) {
        const QString columna = QStringLiteral("PRECIO%1").arg(n);
        if (f.precios[n] == kNoDado || textoMoneda(montoCampo(rs, columna)) == textoMoneda(f.precios[n]))
            continue;
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE V_MA_ARTICULOS SET ") + columna + QStringLiteral(" = ") +
                              numero(f.precios[n]) + QStringLiteral(", DESDETRIGGER = 0, usuario = ") +
                              usuario + QStringLiteral(" WHERE IDARTICULO = ") + texto(f.IDARTICULO));
    }
    db.gCnn.errors().clear();

    const auto lista = [&](const QString& tipo) {
        const bool compra = tipo == QLatin1String("C");
        const QString condicion = QStringLiteral(" WHERE TIPOLISTA = '") + tipo +
                                  QStringLiteral("' AND IDLISTA = ") + texto(IdListaPrecios) +
                                  QStringLiteral(" AND IDARTICULO = ") + texto(f.IDARTICULO);
        ado::Recordset fila;
        db.AbrirRecordset(QStringLiteral("SELECT * FROM V_MA_PRECIOS") + condicion, fila);
        if (fila.state() == ado::adStateClosed || fila.eof()) {
            const bool costo = esColumnaCosto(ColumnaPrecioProv);
            QString politica = PoliticaLista.trimmed().remove(QLatin1Char('\''));
            const QString politicaSql =
                politica.isEmpty() || politica.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0
                    ? QStringLiteral("NULL")
                    : texto(FmtCodigo(politica, 4));
            QString s =
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO,DESCRIPCIONARTICULO,RUBRO,TIPO,") +
                ColumnaPrecioProv;
            if (!costo)
                s += compra ? QStringLiteral(",costo") : QStringLiteral(",Costo");
            s += compra ? QStringLiteral(
                              ",IDUNIDAD,CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER,"
                              "ActualizaBase, IdMoneda, TipoLista, IDLISTA, nombre) VALUES (")
                        : QStringLiteral(
                              ",IDUNIDAD,CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER, "
                              "IdMoneda, TipoLista, IDLISTA, nombre) VALUES (");
            s += texto(f.IDARTICULO) + QLatin1Char(',') + texto(f.descripcion) + QLatin1Char(',') +
                 texto(f.IdRubro) + QLatin1Char(',') + texto(f.IdTipo) + QLatin1Char(',') +
                 numero(f.precioProv);
            if (!costo)
                s += QLatin1Char(',') + numero(f.precioProv);
            s += QLatin1Char(',') + texto(f.IdUnidad) + QLatin1Char(',') + texto(CuentaProveedorLista) +
                 QLatin1Char(',') + texto(f.codigoProv) + QLatin1Char(',') + politicaSql +
                 (compra ? QStringLiteral(",0,1,") : QStringLiteral(",0,")) + texto(f.moneda) +
                 (compra ? QStringLiteral(",'C',") : QStringLiteral(",'V',")) + texto(IdListaPrecios) +
                 QLatin1Char(',') + texto(ListaEnCurso) + QLatin1Char(')');
            db.gCnn.errors().clear();
            db.EjecutaConsultaSQL(s);
            if (db.gCnn.errors().count() > 0) {
                mensaje(db.gCnn.errors().first().description, 64, QStringLiteral("Aviso"));
                db.gCnn.errors().clear();
            }
            db.AbrirRecordset(QStringLiteral("SELECT * FROM V_MA_PRECIOS") + condicion, fila);
        }
        const QString fin = compra ? QStringLiteral(",ActualizaBase = 1") : QString();
        if (textoMoneda(montoCampo(fila, QStringLiteral("COSTO"))) != textoMoneda(f.precioProv)) {
            db.gCnn.errors().clear();
            db.EjecutaConsultaSQL(QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = ") + numero(f.precioProv) +
                                  QStringLiteral(",DESDETRIGGER = 0, usuario = ") + usuario + fin +
                                  condicion);
            if (compra && db.gCnn.errors().count() > 0)
                mensaje(db.gCnn.errors().first().description, 64, QStringLiteral("Aviso"));
            db.gCnn.errors().clear();
        }
        for (int n = 1; n <= 8; ++n) {
            const QString columna = QStringLiteral("PRECIO%1").arg(n);
            if (f.precios[n] == kNoDado ||
                textoMoneda(montoCampo(fila, columna)) == textoMoneda(f.precios[n]))
                continue;
            db.EjecutaConsultaSQL(QStringLiteral("UPDATE V_MA_PRECIOS SET ") + columna +
                                  QStringLiteral(" = ") + numero(f.precios[n]) +
                                  QStringLiteral(",DESDETRIGGER = 0, usuario = ") + usuario + fin +
                                  condicion);
        }
        db.gCnn.errors().clear();
        db.CierraRecordset(fila);
    };
    if (m_lista.ChkListaCompras())
        lista(QStringLiteral("C"));
    if (m_lista.ChkListaVentas())
        lista(QStringLiteral("V"));
}

bool Sincronizacion::tieneVariantes(const QString& idArticulo)
{
    // The parents that have size and colour variants, read once per list (one pass over the
    // master instead of a pattern search per row).
    if (!m_padresConVariantes) {
        m_padresConVariantes.emplace();
        ado::Recordset rs;
        gDB().AbrirRecordset(
            QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE IDARTICULO LIKE '%[|]%'"), rs);
        for (; rs.state() != ado::adStateClosed && !rs.eof(); rs.moveNext())
            m_padresConVariantes->insert(
                TextoCampo(rs.field(0)).section(QLatin1Char('|'), 0, 0).trimmed().toUpper());
    }
    return m_padresConVariantes->contains(idArticulo.trimmed().toUpper());
}

void Sincronizacion::colaFila(Fila& f)
{
    DB_Dll& db = gDB();
    if (f.actualizacionPrecio && tieneVariantes(f.IDARTICULO)) {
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
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE V_MA_ARTICULOS SET utilidad = ") + numero(u) +
                              QStringLiteral(", precio") + ClasePrecioVenta + QStringLiteral(" = ") +
                              numero(Money::fromDouble(v)) + QStringLiteral(", usuario = ") +
                              texto(gUsuarioSistema) + QStringLiteral(" WHERE IDARTICULO = ") +
                              texto(f.IDARTICULO));
        if (db.gCnn.errors().count() > 0) {
            reportar(f.IDARTICULO, f.descripcion, db.gCnn.errors().first().description);
            db.gCnn.errors().clear();
        }
    }
    if (m_lista.ChkActualizarInsumos() && TieneInsumos(f.IDARTICULO))
        pricing::costosCompuestos().RecalcularCompuestos(f.IDARTICULO);
}

} // namespace corvina::sync
