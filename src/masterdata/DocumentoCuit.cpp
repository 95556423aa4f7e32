/*
 * Checks a CUIT or CUIL number by its weighted digit sum, but only when the document type calls
 * for it. Types are recognised by their description in TA_TIPODOCUMENTO, which forma trims and
 * brings to upper case for comparison with the lists of spellings. ValidarCuit asks EsTipoDocCuit
 * first, so it needs the database.
 */
#include "masterdata/DocumentoCuit.h"

#include "masterdata/AccesoMaestros.h"

#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"

namespace corvina {

namespace {

const QStringList kFormasCuit{QStringLiteral("CUIT."), QStringLiteral("CUIT"), QStringLiteral("C.U.I.T."),
                              QStringLiteral("C.U.I.T")};
const QStringList kFormasCuil{QStringLiteral("CUIL."), QStringLiteral("CUIL"), QStringLiteral("C.U.I.L."),
                              QStringLiteral("C.U.I.L")};

// One weight per character, turned into a number by subtracting '0'; the final 1 belongs to the
// check digit.
constexpr char kPesos[] = "54327654321";

QString forma(const QString& descripcion)
{
    return descripcion.toUpper().trimmed();
}

} // namespace

QString CodigoTipoDocCuit()
{
    ado::Recordset rs;
    maestros::abrir(QStringLiteral("SELECT * FROM TA_TIPODOCUMENTO"), rs);
    QString codigo;
    for (; maestros::hayFila(rs); rs.moveNext()) {
        if (EnLista(forma(TextoCampo(rs, QStringLiteral("Descripcion"))), kFormasCuit)) {
            codigo = TextoCampo(rs, QStringLiteral("codigo"));
            break;
        }
    }
    gDB().CierraRecordset(rs);
    return codigo.trimmed();
}

bool EsTipoDocCuit(const QString& TipoDoc)
{
    const QString descripcion =
        forma(gDB().DatosTabla(QStringLiteral("TA_TIPODOCUMENTO"), TipoDoc, QStringLiteral("Descripcion"),
                               QStringLiteral("Codigo"), 8, QString(), true, false));
    return EnLista(descripcion, kFormasCuit) || EnLista(descripcion, kFormasCuil);
}

bool ValidarCuit(const QString& Cuit, const QString& TipoDoc)
{
    if (!EsTipoDocCuit(TipoDoc))
        return true;
    const QString s = QuitarCaracteres(
        QuitarCaracteres(Cuit, QStringLiteral("-"), QStringLiteral("/"), QStringLiteral(".")),
        QStringLiteral(" "));
    if (s.size() > 32767)
        raiseError(ErrorNumber::Overflow);
    int suma = 0;
    if (!s.trimmed().isEmpty()) {
        int j = 1;
        for (const QChar c : s) {
            // Skipped characters do not advance j, so the weights stay aligned with the digits.
            // 10000000006 adds up to 1*5 + 6*1 = 11 and passes; ending in 5 it gives 10 and fails.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                continue;
            const int peso = j <= 11 ? kPesos[j - 1] - '0' : 0;
            suma += c.digitValue() * peso;
            ++j;
        }
    }
    // An empty number has the sum 0, a multiple of 11, so the length test is what refuses it.
    return s.size() > 10 && s.size() < 14 && suma % 11 == 0;
}

} // namespace corvina
