#include "data/Sinonimos.h"

#include <array>
#include <utility>

namespace corvina {

namespace {

const QString kMarca = QStringLiteral("@Admin_");

struct Contexto {
    const char* antes;
    const char* despues;
};

// The contexts where a table name is pointed to its synonym. The characters around the name
// stay in place; a name at the start or end of the text, after "=" or before "," or ")" is not
// rewritten (the family's views were written around these shapes).
constexpr std::array<Contexto, 5> kContextos{{{" ", " "}, {"(", " "}, {" ", "."}, {"(", "."}, {",", "."}}};

void reescribir(QString& sql, const QString& tabla, const QString& sinonimo, bool conLlave)
{
    for (const Contexto& c : kContextos) {
        const QString antes = QString::fromLatin1(c.antes);
        const QString despues = QString::fromLatin1(c.despues);
        sql.replace(antes + tabla + despues, antes + sinonimo + despues, Qt::CaseInsensitive);
    }
    if (conLlave)
        sql.replace(QStringLiteral("{") + tabla + QStringLiteral("."),
                    QStringLiteral("{") + sinonimo + QStringLiteral("."), Qt::CaseInsensitive);
}

} // namespace

QString QuitarMarcaAdmin(const QString& sql)
{
    QString s = sql;
    s.remove(kMarca, Qt::CaseInsensitive);
    return s;
}

QString AplicarSinonimos(const QString& sql, bool esAdmin, bool confidencialidad)
{
    if (esAdmin)
        return QuitarMarcaAdmin(sql);
    if (sql.contains(QStringLiteral("MV_ASIENTOS"), Qt::CaseInsensitive) && !confidencialidad)
        return QuitarMarcaAdmin(sql);

    QString s = sql;
    reescribir(s, QStringLiteral("MA_CUENTAS"), QStringLiteral("SS_MA_CUENTAS"), true);
    // A marked MA_CUENTAS anywhere in the statement cancels its synonym everywhere in it.
    if (s.contains(kMarca, Qt::CaseInsensitive)) {
        s.replace(QStringLiteral("@Admin_MA_CUENTAS"), QStringLiteral("MA_CUENTAS"), Qt::CaseInsensitive);
        s.replace(QStringLiteral("SS_MA_CUENTAS"), QStringLiteral("MA_CUENTAS"), Qt::CaseInsensitive);
    }
    static const std::array<std::pair<const char*, const char*>, 6> otras{{
        {"V_TA_DEPOSITO", "SS_V_TA_DEPOSITO"},
        {"MV_ASIENTOS", "SS_MV_ASIENTOS"},
        {"V_TA_FAMILIAS", "SS_V_TA_FAMILIAS"},
        {"V_TA_CAJAS", "SS_V_TA_CAJAS"},
        {"AC_CUENTASDIARIO", "SS_AC_CUENTASDIARIO"},
        {"AC_CUENTASDIARIO_CCOSTO", "SS_AC_CUENTAS_DIARIO_CCOSTO"},
    }};
    for (const auto& [tabla, sinonimo] : otras)
        reescribir(s, QString::fromLatin1(tabla), QString::fromLatin1(sinonimo), false);
    return QuitarMarcaAdmin(s);
}

} // namespace corvina
