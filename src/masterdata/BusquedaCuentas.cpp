#include "masterdata/BusquedaCuentas.h"

#include "masterdata/AccesoMaestros.h"

#include "common/CfgMasUsadas.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina {

using maestros::literal;

namespace {

bool encuentra(const QString& sql, ado::Recordset& rs, bool soloLectura)
{
    maestros::abrir(sql, rs, soloLectura);
    return !rs.bof();
}

std::shared_ptr<ado::Recordset> recordsetDe(std::shared_ptr<ado::Recordset>& LRCS)
{
    if (!LRCS)
        LRCS = std::make_shared<ado::Recordset>();
    return LRCS;
}

} // namespace

bool ExisteCliPro(const QString& Tabla, QString& Codigo, std::shared_ptr<ado::Recordset>& LRCS,
                  bool SoloLectura, int Sucursal)
{
    const std::shared_ptr<ado::Recordset> rs = recordsetDe(LRCS);
    const QString codigo = Codigo.trimmed();
    if (Sucursal >= 1)
        return encuentra(QStringLiteral("SELECT * FROM ma_cuentassuc  with(nolock)  WHERE CODIGO = ") +
                             literal(codigo) + QStringLiteral(" and SUCURSAL = ") + QString::number(Sucursal),
                         *rs, SoloLectura);
    const QString t = Tabla.compare(QLatin1String("MA_CUENTASSUC"), Qt::CaseInsensitive) == 0
                          ? QStringLiteral("MA_CUENTAS")
                          : Tabla;
    if (encuentra(QStringLiteral("SELECT * FROM ") + t + QStringLiteral("  with (nolock)  WHERE CODIGO = ") +
                      literal(codigo),
                  *rs, SoloLectura))
        return true;

    bool resultado = false;
    if (codigo.size() > 3 && t.compare(QLatin1String("vt_clientes"), Qt::CaseInsensitive) == 0 &&
        Codigo.left(3) == gTituloClientes.left(3)) {
        if (encuentra(QStringLiteral("SELECT * FROM MA_CUENTAS with(nolock)   WHERE CODIGO = ") +
                          literal(codigo),
                      *rs, SoloLectura)) {
            DB_Dll& db = gDB();
            db.gCnn.errors().clear();
            db.EjecutaConsultaSQL(QStringLiteral("UPDATE MA_CUENTAS SET TIPOVISTA = 'CL' WHERE CODIGO = ") +
                                  literal(Codigo) + QLatin1Char(' '));
            if (db.gCnn.errors().empty())
                resultado = encuentra(QStringLiteral("SELECT * FROM ") + t +
                                          QStringLiteral(" with(nolock)   WHERE CODIGO = ") + literal(codigo),
                                      *rs, SoloLectura);
        }
    }
    if (!resultado &&
        encuentra(QStringLiteral("SELECT * FROM ") + t +
                      QStringLiteral(" with(nolock)   WHERE CODIGOOPCIONAL = ") + literal(codigo),
                  *rs, SoloLectura)) {
        resultado = true;
        Codigo = TextoCampo(*rs, QStringLiteral("codigo"));
    }
    return resultado;
}

bool ExisteCuenta(QString& Codigo, std::shared_ptr<ado::Recordset>& LRCS, bool SoloLectura,
                  bool& PorCodigoOpcional)
{
    const std::shared_ptr<ado::Recordset> rs = recordsetDe(LRCS);
    const QString porCodigo =
        QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE Codigo =  ") + literal(Codigo);
    const QString porOpcional =
        QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE CodigoOpcional =  ") + literal(Codigo);
    if (encuentra(PorCodigoOpcional ? porOpcional : porCodigo, *rs, SoloLectura)) {
        Codigo = TextoCampo(*rs, QStringLiteral("codigo"));
        return true;
    }
    if (PorCodigoOpcional)
        return encuentra(porCodigo, *rs, SoloLectura);
    if (encuentra(porOpcional, *rs, SoloLectura)) {
        PorCodigoOpcional = true;
        Codigo = TextoCampo(*rs, QStringLiteral("codigo"));
        return true;
    }
    return false;
}

} // namespace corvina
