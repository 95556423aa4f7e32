#include "controls/BusquedaCodigo.h"

#include "masterdata/ConsultaStock.h"
#include "platform/ado/Command.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"

#include <QRegularExpression>

namespace corvina {

namespace {

bool es(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool esUno(const QString& a, std::initializer_list<const char*> nombres)
{
    for (const char* n : nombres)
        if (es(a, n))
            return true;
    return false;
}

bool empieza(const QString& a, const char* prefijo, int desde = 0)
{
    return a.mid(desde, static_cast<int>(qstrlen(prefijo)))
               .compare(QLatin1String(prefijo), Qt::CaseInsensitive) == 0;
}

// Tables that offer the quick add: code width and, for a maintenance row, the account column.
struct TablaAlta {
    const char* tabla;
    int ancho;
};
constexpr TablaAlta kTablasAlta[] = {
    {"TA_ESTADOS", 4},      {"TA_CCOSTO", 4},          {"TA_CLASIFICACIONES", 4},
    {"TA_TIPOVEHICULO", 4}, {"TA_MARCAVEHICULO", 4},   {"TA_PAISES", 4},
    {"TA_TIPICOS", 4},      {"TA_TIPODOCUMENTO", 4},   {"V_TA_Bancos", 4},
    {"V_Ta_Cajas", 4},      {"V_TA_Categoria", 4},     {"V_TA_DEPOSITO", 4},
    {"V_TA_DESTINO", 4},    {"V_TA_MotivoStock", 4},   {"V_TA_Origen", 4},
    {"V_TA_Rubros", 4},     {"V_TA_Tecnicos", 4},      {"V_TA_TipoArticulo", 4},
    {"V_TA_Unidad", 4},     {"V_TA_UnidadNegocio", 4}, {"V_MA_MANTENIMIENTOS", 25},
    {"V_TA_VENDEDORES", 4},
};

const char* const kMeses[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                              "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

} // namespace

QString CodigoDerivado(const QString& TB, const QString& prefijo, bool quitarS)
{
    const int donde = static_cast<int>(TB.indexOf(prefijo, 0, Qt::CaseInsensitive));
    QString resto = donde < 0 ? TB : TB.mid(donde + prefijo.size());
    if (quitarS && (resto.endsWith(QLatin1Char('S')) || resto.endsWith(QLatin1Char('s'))))
        resto.chop(1);
    return QStringLiteral("ID") + resto;
}

BusquedaCodigo::BusquedaCodigo() = default;

BusquedaCodigo::~BusquedaCodigo()
{
    mCnn.close();
}

void BusquedaCodigo::aplicarCatalogo(QString& TB, bool& disponible)
{
    const auto columnas = [this](const QString& c, const QString& d) {
        mCampoCodigo = c;
        mCampoDescripcion = d;
    };
    if (es(TB, "vt_clientes") || es(TB, "vt_proveedores")) {
        columnas(QStringLiteral("Codigo"), QStringLiteral("Razon_Social"));
    } else if (es(TB, "VT_CLIENTES_TEL")) {
        // The phone search of the family's sales windows: not offered here.
        disponible = false;
    } else if (esUno(TB, {"V_TA_Cpte", "TA_COMPROBANTES"})) {
        columnas(QStringLiteral("Codigo"), QStringLiteral("Descripcion"));
    } else if (es(TB, "V_TA_PERCEPCION")) {
        columnas(QStringLiteral("IDPERCEPCION"), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "V_TA_RETENCIONES")) {
        columnas(QStringLiteral("IDRETENCION"), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "V_TA_UNIDADNEGOCIO")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "V_ta_PoliticaPrecios")) {
        columnas(QStringLiteral("codigo"), QStringLiteral("Descripcion"));
    } else if (es(TB, "V_TA_CATEGORIAARTICULO")) {
        columnas(QStringLiteral("idcategoria"), QStringLiteral("DESCRIPCION"));
    } else if (esUno(TB,
                     {"V_TA_ORIGEN", "V_TA_DESTINO", "V_TA_CATEGORIA", "V_TA_CPRA_VTA", "V_TA_MotivoStock",
                      "V_TA_Rubros", "V_TA_TipoArticulo", "V_TA_Unidad", "V_TA_Tareas", "V_TA_Tecnicos",
                      "V_TA_Deposito", "V_TA_MotivoCpra", "V_TA_MotivoVta", "V_TA_Bancos", "V_TA_Cajas"})) {
        QString c = CodigoDerivado(TB, QStringLiteral("V_TA_"));
        if (es(TB, "V_TA_CPRA_VTA"))
            c = QStringLiteral("IDCOND_CPRA_VTA");
        else if (es(TB, "V_TA_TipoArticulo"))
            c = QStringLiteral("IDTIPO");
        else if (es(TB, "V_TA_Cajas"))
            c = QStringLiteral("IDCajas");
        columnas(c, es(TB, "V_TA_Tecnicos") ? QStringLiteral("NOMBRE") : QStringLiteral("DESCRIPCION"));
    } else if (esUno(TB, {"P_TA_EstadoCivil", "P_TA_Parentesco", "P_TA_ESTADOPOSTULANTE", "P_TA_TITULOs",
                          "P_TA_IDIOMAS", "P_TA_Areas", "P_TA_EstadoBusqueda", "P_TA_Grupos",
                          "P_TA_MotivoEgreso", "P_TA_ObraSocial", "P_TA_ZONARESIDENCIA", "P_MA_Empresas",
                          "P_TA_FormasDePago", "P_TA_CentroMedico", "P_TA_Categorizacion",
                          "P_TA_CONOCIMIENTOS", "P_TA_NIVELESTUDIO"})) {
        QString resto = TB.mid(5);
        if (!es(TB, "P_TA_Areas") && (resto.endsWith(QLatin1Char('S')) || resto.endsWith(QLatin1Char('s'))))
            resto.chop(1);
        columnas(QStringLiteral("ID") + resto,
                 es(TB, "P_MA_Empresas") ? QStringLiteral("NombreEmpresa") : QStringLiteral("Descripcion"));
    } else if (es(TB, "P_SINDICATOS")) {
        columnas(QStringLiteral("IdSindicato"), QStringLiteral("Descripcion"));
    } else if (es(TB, "P_TA_Funciones")) {
        columnas(QStringLiteral("ID") + TB.mid(5), QStringLiteral("DESCRIPCION"));
    } else if (esUno(TB, {"TA_Rubros", "TA_TipoArticulo", "TA_MotivoStock", "TA_Deposito", "TA_Categoria"})) {
        columnas(es(TB, "TA_TipoArticulo") ? QStringLiteral("IDTIPO")
                                           : CodigoDerivado(TB, QStringLiteral("TA_")),
                 QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "P_MA_Clientes")) {
        columnas(QStringLiteral("IDCLIENTE"), QStringLiteral("RAZON_SOCIAL"));
    } else if (es(TB, "TA_Cpte") || es(TB, "V_MA_MANTENIMIENTOS")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "V_TA_VENDEDORES")) {
        columnas(QStringLiteral("idvendedor"), QStringLiteral("NOMBRE"));
    } else if (es(TB, "V_MA_ARTICULOS")) {
        if (DeshabilitarBCArticulos) {
            disponible = false;
            return;
        }
        columnas(CodigoDerivado(TB, QStringLiteral("V_MA_")), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "V_MV_COTIZAR")) {
        columnas(QStringLiteral("IDARTICULO"), QStringLiteral("COT_OBSERVACIONES"));
    } else if (es(TB, "MA_ARTICULOS")) {
        columnas(CodigoDerivado(TB, QStringLiteral("MA_")), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "MA_MODELOS")) {
        columnas(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"));
    } else if (es(TB, "MA_CHOFERES")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("APELLIDO"));
    } else if (es(TB, "MA_DESTINATARIOS")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    } else if (es(TB, "MA_VEHICULOS")) {
        columnas(QStringLiteral("PATENTE"), QStringLiteral("PATENTE"));
    } else if (es(TB, "MV_EJERCICIOS")) {
        columnas(QStringLiteral("PERIODO"), QStringLiteral("DESCRIPCION"));
    } else if (es(TB, "TA_USUARIOS")) {
        columnas(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"));
    } else if (empieza(TB, "TA_") || empieza(TB, "TA_", 4)) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        if (empieza(TB, "FIS_")) {
            TB = TB.mid(4);
            Tabla = TB;
        }
        if (es(TB, "TA_COMPROBANTES_1")) {
            TB = QStringLiteral("TA_COMPROBANTES");
            Tabla = TB;
        }
    } else if (empieza(TB, "MA_")) {
        const bool razon = empieza(TB, "MA_PRO") || empieza(TB, "MA_VEN") || empieza(TB, "MA_TRA") ||
                           empieza(TB, "MA_CON") || empieza(TB, "MA_AGE") || empieza(TB, "MA_CLI");
        columnas(QStringLiteral("Codigo"),
                 razon ? QStringLiteral("Razon_Social") : QStringLiteral("Descripcion"));
    } else if (empieza(TB, "[MA")) {
        if (empieza(TB, "[MA_CA"))
            columnas(QStringLiteral("Codigo"), QStringLiteral("nombre"));
    } else if (empieza(TB, "MV_")) {
        if (empieza(TB, "MV_PRO"))
            columnas(QStringLiteral("ID"), QStringLiteral("ASUNTO"));
    } else if (es(TB, "SERIE") || es(TB, "MPAGO")) {
        columnas(QStringLiteral("CodigoOpcional"), QStringLiteral("Descripcion"));
        Tabla = QStringLiteral("VT_MP_PAGOS");
    } else if (es(TB, "TC")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        TB = QStringLiteral("TA_COMPROBANTES");
        Tabla = TB;
    } else if (es(TB, "V_TA_MOTIVOS")) {
        columnas(QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        Tabla = TB;
    } else if (es(TB, "FECHA")) {
        m_modoFecha = true;
    } else {
        disponible = false;
    }
}

void BusquedaCodigo::aplicarCondicion(const QString& TB, bool& disponible)
{
    mCondicion.clear();
    if (es(Tabla, "MA_CUENTAS_CAJAYBANCO")) {
        Tabla = QStringLiteral("MA_CUENTAS");
        mCondicion =
            QStringLiteral("and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1");
        disponible = true;
    } else if (es(Tabla, "MA_CUENTAS")) {
        mCondicion = QStringLiteral(" and Dada_De_Baja = 0 ");
        disponible = true;
    } else if (es(Tabla, "MA_CUENTAS/SOLOIMPUTABLES")) {
        Tabla = QStringLiteral("MA_CUENTAS");
        mCondicion =
            QStringLiteral(" and (TIPOVISTA IS NULL OR TIPOVISTA = '') AND (MEDIODEPAGO IS NULL OR "
                           "MEDIODEPAGO = '' OR MEDIODEPAGO = 'RI' OR MEDIODEPAGO = 'RG' OR MEDIODEPAGO = "
                           "'RB')  AND TITULO = 0 AND Dada_De_Baja = 0 ");
        disponible = true;
    } else if (es(Tabla, "VT_PROVEEDORES") || es(Tabla, "VT_CLIENTES")) {
        mCondicion = QStringLiteral("and Dada_De_Baja = 0");
    } else if (es(Tabla, "V_MA_ARTICULOS") || es(Tabla, "VT_MA_ARTICULOS")) {
        mCondicion = QStringLiteral("and SUSPENDIDO = 0");
        disponible = true;
    } else if (es(Tabla, "MA_CONTACTOS")) {
        mCampoCodigo = QStringLiteral("IdContacto");
        mCampoDescripcion = QStringLiteral("Nombre_y_Apellido");
        disponible = true;
    } else if (es(Tabla, "V_TA_FAMILIAS")) {
        mCampoCodigo = QStringLiteral("IDFAMILIA");
        mCampoDescripcion = QStringLiteral("DESCRIPCION");
        Tabla = TB;
        disponible = true;
    }
}

bool BusquedaCodigo::BusquedaDisponible(QString& TB)
{
    if (DeshabilitarBCTodos)
        return false;
    m_modoFecha = false;
    Tabla = TB.trimmed();
    bool disponible = true;
    aplicarCatalogo(TB, disponible);
    if (es(TB, "V_MA_ARTICULOS") && DeshabilitarBCArticulos)
        return false;
    aplicarCondicion(TB, disponible);
    if (!mConectado)
        AbrirConexion();
    AltaDisponible();
    return disponible;
}

void BusquedaCodigo::AbrirConexion()
{
    if (gConnString.trimmed().isEmpty()) {
        mConectado = false;
        return;
    }
    mCnn.close();
    mCnn.errors().clear();
    if (!mCnn.open(gConnString))
        return;
    mConectado = true;
    mCnn.setCommandTimeout(60);
    QString aux;
    DeshabilitarBCArticulos = es(sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigoArt"), aux).trimmed(), "SI");
    DeshabilitarBCTodos = es(sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigo"), aux).trimmed(), "SI");
}

QString BusquedaCodigo::sp_Cfg(const QString& Campo, QString& ValorAux)
{
    ValorAux.clear();
    ado::Recordset rs;
    if (!rs.open(QStringLiteral("SELECT TOP 1 VALOR, VALORAUX FROM TA_CONFIGURACION WHERE CLAVE = ?"), mCnn,
                 {ado::Value(Campo)}) ||
        rs.eof()) {
        mCnn.errors().clear();
        return QStringLiteral(" ");
    }
    QString valor = TextoCampo(rs.value(0));
    ValorAux = TextoCampo(rs.value(1));
    if (valor.isEmpty() && !ValorAux.isEmpty() &&
        esUno(Campo, {"Mensaje_Respuesta", "Mensaje_Recibido", "Mensaje_Bienvenida", "Mensaje_FueraHorario",
                      "Mensaje_ContactosIgnorados"}))
        valor = ValorAux;
    return valor;
}

void BusquedaCodigo::Busqueda()
{
    m_filas.clear();
    TextoIngresado = Buscar;
    if (m_modoFecha || es(Tabla, "FECHA"))
        return;
    if (Buscar.isEmpty() || Tabla.isEmpty() || !mConectado) {
        Buscar.clear();
        return;
    }
    // The typed text is only ever a bound pattern: its own wildcards are literal, blanks match any run.
    const QString patron = QLatin1Char('%') +
                           TextoLiteralLike(Buscar).replace(QLatin1Char(' '), QLatin1Char('%')) +
                           QLatin1Char('%');
    QString sql;
    std::vector<ado::Value> parametros;
    if (!idLista.trimmed().isEmpty()) {
        sql = QStringLiteral(
                  "select top 100 DESCRIPCION, v_ma_articulos.IDarticulo from v_ma_articulos inner join "
                  "v_ma_precios on v_ma_articulos.idarticulo = v_ma_precios.idarticulo and idlista = ? "
                  "  where (v_ma_articulos.idarticulo like ? or Descripcion like ?)  ") +
              mCondicion + QStringLiteral(" order by DESCRIPCION ");
        parametros = {ado::Value(FmtCodigo(idLista, 4)), ado::Value(patron), ado::Value(patron)};
    } else if (es(Tabla, "MA_MODELOS")) {
        sql = QStringLiteral("select top 100 NOMBRE from MA_MODELOS where NOMBRE like ?  GROUP BY NOMBRE ");
        parametros = {ado::Value(patron)};
    } else {
        sql = QStringLiteral("select top 100 ") + mCampoDescripcion + QLatin1Char(',') + mCampoCodigo +
              QStringLiteral(" from ") + Tabla + QStringLiteral(" where (") + mCampoDescripcion +
              QStringLiteral(" like ? or ") + mCampoCodigo + QStringLiteral(" like ? )  ") + mCondicion +
              QStringLiteral(" order by ") + mCampoDescripcion;
        parametros = {ado::Value(patron), ado::Value(patron)};
    }
    ado::Recordset rs;
    if (rs.open(sql, mCnn, parametros)) {
        const bool unaColumna = rs.fieldCount() < 2;
        for (; !rs.eof(); rs.moveNext())
            m_filas.push_back(
                {TextoCampo(rs.value(0)), unaColumna ? TextoCampo(rs.value(0)) : TextoCampo(rs.value(1))});
    } else {
        mCnn.errors().clear();
    }
    Buscar.clear();
}

void BusquedaCodigo::ObtieneCodigo(bool DesdeTxt, const QString& textoBusqueda, int fila)
{
    if (DesdeTxt || m_modoFecha) {
        codigo = textoBusqueda.trimmed();
        m_modoFecha = false;
        return;
    }
    const QString elegido = fila >= 0 && fila < static_cast<int>(m_filas.size())
                                ? m_filas[static_cast<std::size_t>(fila)].codigo.trimmed()
                                : QString();
    codigo = elegido.right(15).trimmed();
}

bool BusquedaCodigo::AltaDisponible()
{
    mAnchoCodigo = 4;
    bool hallada = false;
    for (const TablaAlta& t : kTablasAlta)
        if (es(Tabla, t.tabla)) {
            hallada = true;
            mAnchoCodigo = t.ancho;
        }
    if (!hallada)
        return false;
    const QString usuario = Usuario.trimmed();
    if (usuario.isEmpty())
        return true;
    ado::Recordset rs;
    return rs.open(QStringLiteral("SELECT tarea FROM ta_tareas where tarea = ? and usuario = ?"), mCnn,
                   {ado::Value(es(Tabla, "V_MA_MANTENIMIENTOS")
                                   ? QStringLiteral("D010180")
                                   : (es(Tabla, "V_TA_VENDEDORES") ? QStringLiteral("D010160")
                                                                   : QStringLiteral("D010301"))),
                    ado::Value(Usuario)}) &&
           !rs.eof();
}

QString BusquedaCodigo::AgregarRegistro(const QString& descripcion, QString* error)
{
    const QString texto = descripcion.trimmed();
    const auto fallar = [error](const QString& t) {
        if (error)
            *error = t;
        return QString();
    };
    if (texto.isEmpty() || Tabla.trimmed().isEmpty() || !AltaDisponible() || !mConectado)
        return fallar(QStringLiteral("No se puede dar de alta un registro en esta tabla."));
    ado::Recordset existe;
    if (existe.open(QStringLiteral("SELECT ") + mCampoDescripcion + QStringLiteral(" FROM ") + Tabla +
                        QStringLiteral(" where ") + mCampoDescripcion + QStringLiteral(" = ?"),
                    mCnn, {ado::Value(texto)}) &&
        !existe.eof())
        return fallar(QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista"));
    mCnn.errors().clear();
    ado::Recordset maximo;
    long numero = 1;
    if (maximo.open(QStringLiteral("SELECT MAX(") + mCampoCodigo + QStringLiteral(") as ") + mCampoCodigo +
                        QStringLiteral(" FROM ") + Tabla + QStringLiteral(" where (left(") + mCampoCodigo +
                        QStringLiteral(",1) = ' ' or left(") + mCampoCodigo + QStringLiteral(",1) = '9') "),
                    mCnn) &&
        !maximo.eof() && !maximo.value(0).isNull())
        numero = static_cast<long>(Val(TextoCampo(maximo.value(0)))) + 1;
    const QString nuevo = QString::number(numero).rightJustified(mAnchoCodigo, QLatin1Char(' '));
    // One transaction: the row is there whole, or not at all.
    mCnn.errors().clear();
    mCnn.beginTrans();
    ado::Command alta(mCnn);
    if (es(Tabla, "V_MA_MANTENIMIENTOS")) {
        alta.setText(QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" (") + mCampoCodigo +
                     QLatin1Char(',') + mCampoDescripcion + QStringLiteral(",CUENTA) VALUES (?,?,?)"));
        alta.addParameter(ado::Value(nuevo))
            .addParameter(ado::Value(texto))
            .addParameter(ado::Value(Cuenta.trimmed()));
    } else {
        alta.setText(QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" (") + mCampoCodigo +
                     QLatin1Char(',') + mCampoDescripcion + QStringLiteral(") VALUES (?,?)"));
        alta.addParameter(ado::Value(nuevo)).addParameter(ado::Value(texto));
    }
    alta.execute();
    if (!mCnn.errors().empty()) {
        const QString motivo = mCnn.errors().first().description;
        mCnn.rollbackTrans();
        mCnn.errors().clear();
        return fallar(QStringLiteral("No se pudo dar de alta el registro: ") + motivo);
    }
    mCnn.commitTrans();
    return nuevo.trimmed();
}

std::optional<QDate> FechaTecleada(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = forma.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate fecha(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!fecha.isValid())
        return std::nullopt;
    return fecha;
}

QString TextoFecha(const QDate& fecha)
{
    return fecha.toString(QStringLiteral("dd/MM/yyyy"));
}

QString NombreMes(int numero)
{
    return numero >= 1 && numero <= 12 ? QLatin1String(kMeses[numero - 1]) : QString();
}

int Nromes(const QString& nombre)
{
    for (int i = 0; i < 12; ++i)
        if (es(nombre, kMeses[i]))
            return i + 1;
    return 0;
}

} // namespace corvina
