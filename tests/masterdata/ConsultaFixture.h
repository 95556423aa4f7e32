#pragma once
// A fresh family database opened as the main connection (gDB), a data folder of the test's own
// (CORVINA_HOME) where the lookup files go, the engine prepared as start-up prepares it, the
// scripted message service and the es-AR regional settings. A few articles, units and families
// are added to the empty schema.

#include "common/AvisoError.h"
#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "masterdata/ConsultaArbol.h"
#include "masterdata/ConsultaLista.h"
#include "masterdata/Lib_ClsCons3.h"
#include "masterdata/MascaraConsulta.h"
#include "platform/koranet/Regional.h"
#include "support/ProgramDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace corvina::test {

// Stands in for the dialogs: runs a function of the test on the model the engine shows.
class PresentadorDePrueba : public PresentadorConsulta {
public:
    std::function<void(ConsultaLista&)> enLista;
    std::function<void(ConsultaArbol&)> enArbol;
    int mostradas = 0;
    QString ultimaSentencia;
    void mostrarLista(ConsultaLista& c) override
    {
        ++mostradas;
        ultimaSentencia = c.sql;
        if (enLista)
            enLista(c);
    }
    void mostrarArbol(ConsultaArbol& c) override
    {
        ++mostradas;
        ultimaSentencia = c.sql;
        if (enArbol)
            enArbol(c);
    }
};

class ConsultaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpetaDatos.isValid());
        homeAnterior = qgetenv("CORVINA_HOME");
        qputenv("CORVINA_HOME", carpetaDatos.path().toLocal8Bit());
        FijarRutaLogAvisoErrorParaPruebas(carpetaDatos.filePath(QStringLiteral("BXERR.LOG")));
        openAsProgram(gDB(), base);
        ASSERT_TRUE(gDB().gOpenFlag);
        gTablaConfiguracion = QStringLiteral("ta_configuracion");
        Lib_ClsCons3& c = gConsulta();
        c = Lib_ClsCons3();
        PrepararConsultas(base.connectionString());
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, PRECIO1, PUNTOPEDIDO, "
                                 "Suspendido, fhalta) VALUES "
                                 "('A001', 'Tornillo D''Angelo 8mm', 10.5, 0, 0, '2024-03-01'),"
                                 "('A002', 'Arandela plana', 2.25, 10, 0, '2023-01-15'),"
                                 "('A003', 'Caja grande de carton', 150, 0, 0, '2025-06-30'),"
                                 "('A004', 'Perno 50% acero', 7, 0, 0, '2022-11-02'),"
                                 "('A005', 'Bulon suspendido', 1, 0, 1, '2024-01-01')"));
        base.exec(
            QStringLiteral("INSERT INTO v_ta_familias (idfamilia, descripcion) VALUES "
                           "('01', 'Ferreteria'), ('0101', 'Tornillos'), ('010101', 'Tornillos de madera'),"
                           "('0102', 'Arandelas'), ('02', 'Pintureria')"));
        previo = setPresentadorConsulta(presentador);
    }

    void TearDown() override
    {
        setPresentadorConsulta(previo);
        DB_Dll& principal = gDB();
        principal.gCnn.close();
        principal.gOpenFlag = false;
        principal.gCnn.errors().clear();
        FijarRutaLogAvisoErrorParaPruebas(QString());
        // The process's own data folder again (the test main gives every process one).
        qputenv("CORVINA_HOME", homeAnterior);
        EXPECT_EQ(dialogos->pending(), 0u) << "answers queued and never asked for";
    }

    void ajuste(const QString& clave, const QString& valor)
    {
        base.exec(
            QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', '%1', '%2')")
                .arg(clave, valor));
    }

    TestDatabase base;
    QTemporaryDir carpetaDatos;
    QByteArray homeAnterior;
    ScopedScriptedDialogs dialogos;
    Regional::ScopedLocale regional{QLocale(QLocale::Spanish, QLocale::Argentina)};
    std::shared_ptr<PresentadorDePrueba> presentador = std::make_shared<PresentadorDePrueba>();
    std::shared_ptr<PresentadorConsulta> previo;
};

} // namespace corvina::test
