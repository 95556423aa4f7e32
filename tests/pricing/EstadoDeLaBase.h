#pragma once
// What the undo's tests ask of a family database: the whole of its articles and price-list rows, a
// database as a program before the versions left it, a reception's writes as this version's run
// makes them, and an undo with its message.

#include "data/Sesion.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/SnapshotPrecios.h"

#include "support/TestDatabase.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace corvina::test {

// Every article and price-list row, each as every column but its ID and the stamps of its last
// writer (DESDETRIGGER, USUARIO), sorted.
inline QStringList EstadoArticulosYListas(ado::Connection& c)
{
    QStringList filas;
    for (const char* tabla : {"V_MA_ARTICULOS", "V_MA_PRECIOS"}) {
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT * FROM ") + QLatin1String(tabla), c));
        for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
            QStringList v{QLatin1String(tabla)};
            for (int i = 0; i < rs.fieldCount(); ++i) {
                const ado::Field f = rs.field(i);
                const QString nombre = f.name.toUpper();
                if (nombre != QLatin1String("ID") && nombre != QLatin1String("DESDETRIGGER") &&
                    nombre != QLatin1String("USUARIO"))
                    v << nombre + QLatin1Char('=') +
                             (f.value.isNull() ? QStringLiteral("NULL") : TextoCampo(f.value));
            }
            filas << v.join(QLatin1Char('|'));
        }
    }
    filas.sort();
    return filas;
}

// A database of a program before the versions: no triggers, no counter.
inline void QuitarVersiones(TestDatabase& base)
{
    for (const char* tabla : {"ARTICULO", "PRECIO", "BORRADOR"})
        for (const char* cambio : {"ALTA", "CAMBIO"})
            base.execNative(QStringLiteral("DROP TRIGGER IF EXISTS TR_CAMBIOS_VERSION_%1_%2")
                                .arg(QLatin1String(tabla), QLatin1String(cambio)));
    base.execNative(QStringLiteral("DROP TABLE IF EXISTS CORVINA_VERSION"));
    base.execNative(QStringLiteral("DROP TABLE IF EXISTS CORVINA_VERSIONES"));
}

// Reception `n`'s writes (the reception already recorded) as this version's run makes them: in a
// transaction on the program's connection, inside the reception's versions where the database keeps
// them, each article of `copias` (codes n laid out as FmtCodigo(n, 25)) copied before the statements.
inline void EscribirRecepcionPropia(int n, const std::vector<int>& copias, const QStringList& sentencias)
{
    ado::Connection& cn = gDB().gCnn;
    const bool versiones = pricing::VersionesDisponibles();
    ASSERT_TRUE(cn.beginTrans());
    if (versiones) {
        ASSERT_EQ(pricing::AbrirVersionesRecepcion(n), QString());
    }
    for (const int i : copias)
        ASSERT_EQ(pricing::GuardarSnapshotArticulo(n, FmtCodigo(QString::number(i), 25)), QString());
    for (const QString& sql : sentencias) {
        cn.errors().clear();
        cn.executeBatch(sql);
        ASSERT_TRUE(cn.errors().empty()) << sql.toStdString();
    }
    if (versiones) {
        ASSERT_EQ(pricing::CerrarVersionesRecepcion(), QString());
    }
    ASSERT_TRUE(cn.commitTrans());
}

// Undoes reception `n` as the window does (the supplier's price in COSTO), with its message.
inline pricing::ResultadoAnulacion AnularConMensaje(int n, QString& mensaje)
{
    const pricing::ResultadoAnulacion r = pricing::AnularRecepcion(n, QStringLiteral("COSTO"));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    mensaje = pricing::MensajeAnulacion(n, r);
    return r;
}

} // namespace corvina::test
