// Account and fixed-asset checks of the journal-entry class.
#include "accounting/ApoyoAsiento.h"
#include "accounting/Lbc_Asiento.h"
#include "accounting/SentenciasAsiento.h"
#include "common/PasosConAviso.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"

namespace corvina {

using namespace asiento;
namespace sql = asiento::sentencias;

namespace {

// The flag holds 1 (a bit column reads as a Boolean).
bool esUno(const ado::Value& v)
{
    // A Boolean is taken as it is. In a numeric column only 1 sets the flag; 0, 2 and Null leave
    // it unset.
    if (std::holds_alternative<bool>(v.storage()))
        return std::get<bool>(v.storage());
    return !v.isNull() && v.toDouble() == 1;
}

// The highest value plus one, as text; "1" when there is none. A value that is no number
// (a text code) fails the addition.
QString siguiente(const ado::Value& maximo)
{
    if (maximo.isNull())
        return QStringLiteral("1");
    if (maximo.isNumber())
        return textoNumero(maximo.toDouble() + 1);
    // Text that is a whole number is accepted: "0041" gives "42", without its leading zeros. "12A"
    // does not convert and raises the type mismatch, because the full text must be a number.
    bool ok = false;
    const double v = maximo.toString().trimmed().toDouble(&ok);
    if (!ok)
        raiseError(ErrorNumber::TypeMismatch, maximo.toString());
    return textoNumero(v + 1);
}

} // namespace

bool Lbc_Asiento::CuentaImputable(const QString& Cuenta)
{
    bool resultado = false;
    conAvisoError(QStringLiteral("CuentaImputable"), [&](PasosConAviso& paso) {
        // The second argument is a string of one NUL character, not an empty string: NUL
        // characters are taken out of the code before it is searched.
        const QString codigo = QuitarCaracteres(Cuenta.trimmed(), QString(QChar(0)));
        ado::Recordset rs;
        if (!paso([&] { abrir(sql::cuentaImputable(codigo), rs); }) || rs.eof())
            return;
        // An account whose heading flag could not be read is not taken as one that takes entries.
        paso([&] { resultado = !verdadero(campo(rs, QStringLiteral("Titulo"))); });
    });
    return resultado;
}

// Confirms an account that exists and is neither retired nor blocked. For any other the result is
// false and the output values keep what the caller had in them.
bool Lbc_Asiento::ExisteCuentas(const QString& Valor_Buscado, ado::Value* Tipo, ado::Value* NombreLeido,
                                ado::Value* BiendeUso, ado::Value* Ajustable)
{
    bool resultado = false;
    conAvisoError(QStringLiteral("ExisteCuentas"), [&](PasosConAviso& paso) {
        ado::Recordset rs;
        if (!paso([&] { abrir(sql::cuenta(Valor_Buscado.trimmed()), rs); }) || rs.eof())
            return;
        // An account that could not be checked for retirement or block is not confirmed: it is
        // left as a retired one is.
        bool usable = false;
        if (!paso([&] {
                usable = !esUno(campo(rs, QStringLiteral("Dada_De_Baja"))) &&
                         !esUno(campo(rs, QStringLiteral("BLOQUEO")));
            }) ||
            !usable)
            return;
        // Set before the details are read, so a failure in one of them does not undo the
        // confirmation.
        resultado = true;
        const auto entregar = [&](ado::Value* destino, const QString& columna) {
            // A column nobody asked for is not read, so it cannot raise an error dialog. Each
            // delivery is its own step, and ignoring one still fills the rest.
            if (destino)
                paso([&] { *destino = campo(rs, columna); });
        };
        entregar(Tipo, QStringLiteral("Titulo"));
        entregar(NombreLeido, QStringLiteral("Descripcion"));
        entregar(BiendeUso, QStringLiteral("BIENES"));
        entregar(Ajustable, QStringLiteral("Ajuste"));
    });
    return resultado;
}

// LRsTmp is only a working recordset: it is closed before the search and again at the end, so the
// caller gets the answer but no rows to read.
bool Lbc_Asiento::ExisteDatosAdicionales(const QString& Valor_Buscado, ado::Recordset& LRsTmp)
{
    bool resultado = false;
    conAvisoError(QStringLiteral("ExisteDatosAdicionales"), [&](PasosConAviso& paso) {
        gDB().CierraRecordset(LRsTmp);
        if (paso([&] { abrir(sql::datosAdicionales(Valor_Buscado.trimmed()), LRsTmp); }))
            resultado = !LRsTmp.eof();
    });
    gDB().CierraRecordset(LRsTmp);
    return resultado;
}

// Weighted digit sum with weights 9, 7, 5, 3, 1, repeated from the sixth character. Other
// characters add nothing but still use up a weight: "1.2.03" gives 9 + 10 + 0 + 27 = 46.
std::int16_t Lbc_Asiento::CalculoDV(const ado::Value& Cuenta)
{
    if (Cuenta.isNull())
        throw NumberedError(94, QStringLiteral("Uso no válido de Null"));
    int suma = 0;
    int peso = 9;
    for (const QChar c : TextoCampo(Cuenta)) {
        if (peso == -1)
            peso = 9;
        const int digito = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
        suma += peso * digito;
        // Keeps the sum within a 16-bit integer; a longer code raises an overflow error instead of
        // wrapping.
        if (suma > 32767)
            raiseError(ErrorNumber::Overflow);
        peso -= 2;
    }
    // Drops last digits until at most two remain: "99999" sums to 225 and gives 22. The result is
    // therefore between 0 and 99.
    while (suma >= 100)
        suma /= 10;
    return static_cast<std::int16_t>(suma);
}

// Proposes the next asset code. An empty result means that reading failed; a table without assets
// gives "1".
QString Lbc_Asiento::UltimoIDBienDeUso()
{
    QString resultado;
    conAvisoError(QStringLiteral("UltimoIdBienDeUso"), [&](PasosConAviso& paso) {
        ado::Recordset rs;
        if (paso([&] { abrir(sql::ultimoBien(), rs); }))
            paso([&] { resultado = siguiente(rs.eof() ? ado::Value() : rs.value(0)); });
    });
    return resultado;
}

QString Lbc_Asiento::UltimoIDNovedadBienDeUso(const QString& CodigoBien)
{
    QString resultado;
    conAvisoError(QStringLiteral("UltimoIdNovedadBienDeUso"), [&](PasosConAviso& paso) {
        std::optional<std::int64_t> codigo;
        // The code goes into the statement as a number, so one that is not whole ends the call
        // here with an empty result.
        if (!paso([&] { codigo = enteroSQL(CodigoBien, QStringLiteral("El código del bien")); }))
            return;
        ado::Recordset rs;
        // No rows and a Null maximum are treated alike: the asset's first event gets "1".
        if (paso([&] { abrir(sql::ultimaNovedadBien(*codigo), rs); }))
            paso([&] { resultado = siguiente(rs.eof() ? ado::Value() : campo(rs, QStringLiteral("ELID"))); });
    });
    return resultado;
}

} // namespace corvina
