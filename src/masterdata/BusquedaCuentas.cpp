/*
 * Looks accounts up by trying a series of SELECT statements until one gives a row. The searches go
 * through encuentra, which reopens the caller's recordset, so a later search replaces the rows of
 * the one before, even when the final answer is false. The helpers for code layouts supply the
 * conditions and the preferred order. A query that cannot be opened leaves as the NumberedError
 * raised by abrir, so false means that no row was found.
 */
#include "masterdata/BusquedaCuentas.h"

#include "masterdata/AccesoMaestros.h"

#include "common/CfgMasUsadas.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina {

using maestros::literal;

namespace {

// abrir guarantees an open recordset, and a newly opened one has bof true only when it holds no
// rows, so no move is needed to tell.
bool encuentra(const QString& sql, ado::Recordset& rs, bool soloLectura)
{
    maestros::abrir(sql, rs, soloLectura);
    return !rs.bof();
}

// Accounts are kAnchoCuenta characters wide, their optional codes 20; either may be stored
// right-aligned or trimmed, and the row holding the code as given comes first when both are.
constexpr int kAnchoOpcional = 20;

QString porCodigo(const QString& columna, const QString& codigo, int ancho = kAnchoCuenta)
{
    return CondicionCodigoTexto(columna, codigo, ancho);
}

QString ordenado(const QString& columna, const QString& codigo, int ancho = kAnchoCuenta)
{
    return OrdenCodigoPreferido(columna, codigo, ancho);
}

// LRCS is taken by reference, so a recordset made here also reaches the caller, who reads the
// found row from it.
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
    // A branch search is final: it tries neither the optional code nor the marking below, and
    // Codigo stays as given.
    if (Sucursal >= 1)
        return encuentra(QStringLiteral("SELECT * FROM ma_cuentassuc  with(nolock)  WHERE ") +
                             porCodigo(QStringLiteral("CODIGO"), codigo) +
                             QStringLiteral(" and SUCURSAL = ") + QString::number(Sucursal),
                         *rs, SoloLectura);
    const QString t = Tabla.compare(QLatin1String("MA_CUENTASSUC"), Qt::CaseInsensitive) == 0
                          ? QStringLiteral("MA_CUENTAS")
                          : Tabla;
    // The match uses the trimmed code but the order uses Codigo as given, because its leading
    // blanks tell which stored layout to prefer.
    if (encuentra(QStringLiteral("SELECT * FROM ") + t + QStringLiteral("  with (nolock)  WHERE ") +
                      porCodigo(QStringLiteral("CODIGO"), codigo) +
                      ordenado(QStringLiteral("CODIGO"), Codigo),
                  *rs, SoloLectura))
        return true;

    bool resultado = false;
    // With a title that begins with 112, the code 112015 qualifies, while 112 itself is too short.
    if (codigo.size() > 3 && t.compare(QLatin1String("vt_clientes"), Qt::CaseInsensitive) == 0 &&
        codigo.left(3) == gTituloClientes.left(3)) {
        if (encuentra(QStringLiteral("SELECT * FROM MA_CUENTAS with(nolock)   WHERE ") +
                          porCodigo(QStringLiteral("CODIGO"), codigo) +
                          ordenado(QStringLiteral("CODIGO"), Codigo),
                      *rs, SoloLectura)) {
            // The account is marked, and read again, by its code as its row holds it.
            const QString guardado = CodigoLeido(TextoCampo(*rs, QStringLiteral("codigo")));
            DB_Dll& db = gDB();
            // Cleared so that the test after the UPDATE sees the errors of that statement alone.
            db.gCnn.errors().clear();
            db.EjecutaConsultaSQL(QStringLiteral("UPDATE MA_CUENTAS SET TIPOVISTA = 'CL' WHERE CODIGO = ") +
                                  literal(guardado) + QLatin1Char(' '));
            // When the UPDATE fails or the view still does not show the account, resultado stays
            // false and the optional code is tried next.
            if (db.gCnn.errors().empty())
                resultado =
                    encuentra(QStringLiteral("SELECT * FROM ") + t +
                                  QStringLiteral(" with(nolock)   WHERE CODIGO = ") + literal(guardado),
                              *rs, SoloLectura);
        }
    }
    if (!resultado &&
        encuentra(QStringLiteral("SELECT * FROM ") + t + QStringLiteral(" with(nolock)   WHERE ") +
                      porCodigo(QStringLiteral("CODIGOOPCIONAL"), codigo, kAnchoOpcional) +
                      ordenado(QStringLiteral("CODIGOOPCIONAL"), Codigo, kAnchoOpcional),
                  *rs, SoloLectura)) {
        resultado = true;
        Codigo = CodigoLeido(TextoCampo(*rs, QStringLiteral("codigo")));
    }
    return resultado;
}

bool ExisteCuenta(QString& Codigo, std::shared_ptr<ado::Recordset>& LRCS, bool SoloLectura,
                  bool& PorCodigoOpcional)
{
    const std::shared_ptr<ado::Recordset> rs = recordsetDe(LRCS);
    const QString porCodigoPropio = QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE ") +
                                    porCodigo(QStringLiteral("Codigo"), Codigo) +
                                    ordenado(QStringLiteral("Codigo"), Codigo);
    const QString porOpcional = QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE ") +
                                porCodigo(QStringLiteral("CodigoOpcional"), Codigo, kAnchoOpcional) +
                                ordenado(QStringLiteral("CodigoOpcional"), Codigo, kAnchoOpcional);
    if (encuentra(PorCodigoOpcional ? porOpcional : porCodigoPropio, *rs, SoloLectura)) {
        Codigo = CodigoLeido(TextoCampo(*rs, QStringLiteral("codigo")));
        return true;
    }
    // This second search leaves Codigo and PorCodigoOpcional as they came, even when it finds the
    // account.
    if (PorCodigoOpcional)
        return encuentra(porCodigoPropio, *rs, SoloLectura);
    if (encuentra(porOpcional, *rs, SoloLectura)) {
        PorCodigoOpcional = true;
        Codigo = CodigoLeido(TextoCampo(*rs, QStringLiteral("codigo")));
        return true;
    }
    return false;
}

} // namespace corvina
