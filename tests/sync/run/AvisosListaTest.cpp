// What the run noticed about a list's file, through the real run: the list's result says it in a
// few lines beside its counters (the code page a table's texts were read in, a column read with a
// decimal mark other than the usual one, the rejected rows grouped by cause and counted), and the
// report keeps every line, naming a row that has no description by its code or its place.

#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "platform/sources/SourceText.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"
#include "sync/window/ConexionOrigen.h"

#include <QDir>
#include <QFile>
#include <array>
#include <vector>

namespace corvina::test {
namespace {

using namespace corvina::sync;

class AvisosListaTest : public BaseFamiliaTest {
protected:
    // A list "Avisos" that reads `archivo` (written with `bytes`, copied from the writers' corpus
    // folder `corpus`, or already in the folder when both are empty) with `sentencia`, else the
    // usual columns; its run's one result.
    ResultadoLista correr(const QString& archivo, const QByteArray& bytes, const QString& corpus = {},
                          const QString& sentencia = {})
    {
        const QString ruta = carpeta.filePath(archivo);
        if (!corpus.isEmpty()) {
            EXPECT_TRUE(QFile::copy(
                QStringLiteral(CORVINA_SOURCE_TEST_DATA "/escritores/%1/%2").arg(corpus, archivo), ruta));
        } else if (!bytes.isEmpty()) {
            QFile f(ruta);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        const bool dbf = archivo.endsWith(QLatin1String(".dbf"));
        const bool xlsx = archivo.endsWith(QLatin1String(".xlsx"));
        const QString conexion =
            dbf    ? QStringLiteral("Provider=VFPOLEDB.1;Data Source=%1;").arg(carpeta.path())
            : xlsx ? cadenasConexion(ruta, QString(), QStringLiteral("Yes")).primera
                   : QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                    "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                         .arg(carpeta.path());
        const QString columnas =
            dbf ? QStringLiteral("[CODIGO] as ART_CODIGOPROV, [DESCRIPCIO] as ART_DESCRIPCION, [PRECIO] as "
                                 "ART_PRECIOPROV")
                : QStringLiteral("[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                                 "ART_PRECIOPROV");
        const QString tabla = dbf    ? QStringLiteral("[lista]")
                              : xlsx ? QStringLiteral("[Hoja1$]")
                                     : u'[' + archivo + u']';
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, Tabla, Hoja, SoloAlta, "
                           "SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                           "PreProcesoGeneraArchivo) VALUES ('Avisos', %1, %2, %3, 'Hoja1$', 0, 0, 0, 0, "
                           "0, '', 0)")
                .arg(texto(conexion),
                     texto(sentencia.isEmpty() ? QStringLiteral("Select %1 from %2").arg(columnas, tabla)
                                               : sentencia),
                     texto(ruta)));
        const ResultadoSincronizacion r =
            correrLista(QStringLiteral("Avisos"), carpeta.filePath(QStringLiteral("reportes")));
        EXPECT_EQ(r.listas.size(), 1u);
        return r.listas.empty() ? ResultadoLista() : r.listas.front();
    }

    // (Written in Windows-1252, each line ending in CR CR LF.)
    static QString reporte(const ResultadoLista& r)
    {
        QFile f(r.reporte);
        return f.open(QIODevice::ReadOnly) ? sources::decodeWindows1252(f.readAll()) : QString();
    }

    RecordingDesktopOpener escritorio; // opens nothing
    QTemporaryDir carpeta;
};

// Rows rejected for the same cause are one line, counted, with some of their values; the line of a
// value the other decimal mark would read says which mark the column is read with. A row without
// a description is named in the report by its code, else by its row in the file.
TEST_F(AvisosListaTest, RejectedRowsAreGroupedByCauseAndNamedInTheReport)
{
    const ResultadoLista r = correr(QStringLiteral("lista.csv"), "CODIGO;DESCRIPCION;PRECIO\r\n"
                                                                 "P1;Uno;1,5\r\n"
                                                                 "P2;Dos;2,25\r\n"
                                                                 "P3;Tres;3,75\r\n"
                                                                 "P4;Consultar;consultar\r\n"
                                                                 "P5;Porcentaje;30%\r\n"
                                                                 "P6;Punto;12.50\r\n"
                                                                 "P7;;consultar\r\n"
                                                                 ";;abc\r\n");
    EXPECT_EQ(r.contadores.Altas, 3);
    EXPECT_EQ(r.contadores.Errores, 5);
    EXPECT_EQ(r.avisos, (QStringList{
                            "4 filas rechazadas: Precio no numerico (consultar, 30%, abc)",
                            "1 fila rechazada: Precio no numerico (12.50; la columna se lee con \",\" como "
                            "separador decimal)",
                        }));
    EXPECT_EQ(r.notasLectura, 0) << "rejections are no notes on how the file was read";
    const QString lineas = reporte(r);
    for (const char* linea : {
             "\tPunto\tPrecio no numerico: 12.50 (la columna se lee con \",\" como separador decimal)\r",
             "\tConsultar\tPrecio no numerico: consultar\r",
             "\t(sin descripcion; codigo P7)\tPrecio no numerico: consultar\r",
             "\t(sin descripcion ni codigo; fila 9 del archivo)\tPrecio no numerico: abc\r",
         })
        EXPECT_TRUE(lineas.contains(QString::fromUtf8(linea))) << linea << "\n" << lineas.toStdString();
}

// A dBase III table of the texts CODIGO, DESCRIPCIO and PRECIO that says its texts are in
// Windows-1252; each record a flag (" ", or "*" when deleted) and its three texts.
QByteArray listaDbf(const std::vector<std::array<const char*, 4>>& registros)
{
    std::vector<QList<QByteArray>> filas;
    std::vector<bool> borradas;
    for (const auto& r : registros) {
        borradas.push_back(QByteArray(r[0]) == "*");
        filas.push_back({r[1], r[2], r[3]});
    }
    return tablaDbf({{"CODIGO", 10}, {"DESCRIPCIO", 20}, {"PRECIO", 10}}, filas, 0x03, borradas);
}

// A row with neither description nor code is named in the report by its row as the file shows it
// (a blank line, a row a WHERE leaves out, a sheet's gap or a deleted record counts), where one row
// of the file stands behind the statement's; where none does (groups, unions), by its place among
// the rows read. The line keeps the report's columns.
TEST_F(AvisosListaTest, ARowWithNoDescriptionNorCodeIsNamedByItsRowInTheFile)
{
    const QByteArray csv = "CODIGO;DESCRIPCION;PRECIO\r\n"
                           "P1;Uno;1,5\r\n"
                           "\r\n"
                           "P2;Fuera;2,5\r\n"
                           "\r\n"
                           ";;abc\r\n";
    const char* const columnas = "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, ";
    struct Caso {
        const char* nombre;
        const char* archivo;
        QByteArray bytes;               // of the file, when it is no workbook
        std::vector<QStringList> filas; // of the workbook's sheet, from its row 1
        QString sentencia;              // empty: the usual columns of the whole table
        const char* fila;               // how the report names the row
    };
    const std::vector<Caso> casos = {
        {"csv con lineas en blanco y un WHERE",
         "lista.csv",
         csv,
         {},
         QStringLiteral("Select %1[PRECIO] as ART_PRECIOPROV from [lista.csv] where [DESCRIPCION] is null or "
                        "[DESCRIPCION] <> 'Fuera'")
             .arg(QLatin1String(columnas)),
         "fila 6 del archivo"},
        {"csv leido por un SELECT en el FROM",
         "lista.csv",
         csv,
         {},
         QStringLiteral(
             "Select %1[PRECIO] as ART_PRECIOPROV from (select * from [lista.csv] where [CODIGO] is "
             "null) as t")
             .arg(QLatin1String(columnas)),
         "fila 6 del archivo"},
        {"csv agrupado",
         "lista.csv",
         csv,
         {},
         QStringLiteral("Select %1Max([PRECIO]) as ART_PRECIOPROV from [lista.csv] group by [CODIGO], "
                        "[DESCRIPCION] order by [CODIGO] desc")
             .arg(QLatin1String(columnas)),
         "fila 3 de las leidas del archivo"},
        {"csv unido",
         "lista.csv",
         csv,
         {},
         QStringLiteral(
             "Select %1[PRECIO] as ART_PRECIOPROV from [lista.csv] where [CODIGO] = 'P1' union all "
             "select %1[PRECIO] from [lista.csv] where [CODIGO] is null")
             .arg(QLatin1String(columnas)),
         "fila 2 de las leidas del archivo"},
        {"xlsx con titulos en la fila 1 y filas vacias",
         "lista.xlsx",
         {},
         {{"CODIGO", "DESCRIPCION", "PRECIO"}, {"P1", "Uno", "1.5"}, {}, {}, {"", "", "abc"}},
         {},
         "fila 5 del archivo"},
        {"xlsx con titulos en la fila 2",
         "lista.xlsx",
         {},
         {{}, {"CODIGO", "DESCRIPCION", "PRECIO"}, {"P1", "Uno", "1.5"}, {"", "", "abc"}},
         {},
         "fila 4 del archivo"},
        {"dbf con un registro borrado",
         "lista.dbf",
         listaDbf({{{" ", "P1", "Uno", "15"},
                    {"*", "P2", "Dos", "20"},
                    {" ", "P3", "Tres", "30"},
                    {" ", "", "", "abc"}}}),
         {},
         {},
         "fila 4 del archivo"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        base.exec(QStringLiteral("DELETE FROM V_TA_TREVALO WHERE Proveedor = 'Avisos'"));
        for (const QString& viejo : QDir(carpeta.path()).entryList(QDir::Files))
            QFile::remove(carpeta.filePath(viejo));
        const QString archivo = QLatin1String(caso.archivo);
        if (!caso.filas.empty())
            escribirXlsx(carpeta.filePath(archivo), caso.filas);
        const ResultadoLista r = correr(archivo, caso.bytes, {}, caso.sentencia);
        EXPECT_EQ(r.falla.toStdString(), "");
        // (Each line ends in CR CR LF.)
        QStringList lineas = reporte(r).split(u'\n');
        for (QString& l : lineas) {
            while (l.endsWith(u'\r'))
                l.chop(1);
        }
        const QString linea = QStringLiteral("\t(sin descripcion ni codigo; %1)\tPrecio no numerico: abc")
                                  .arg(QLatin1String(caso.fila));
        EXPECT_TRUE(lineas.contains(linea)) << linea.toStdString() << "\n" << reporte(r).toStdString();
    }
}

// A DOS program's table that names no code page: read in its page, and said beside the counters.
TEST_F(AvisosListaTest, TheCodePageOfATableThatNamesNoneIsSaid)
{
    const ResultadoLista r = correr(QStringLiteral("lista.dbf"), {}, QStringLiteral("dbf_lo_850"));
    EXPECT_EQ(r.contadores.Altas, 3);
    EXPECT_EQ(r.contadores.Errores, 0);
    EXPECT_EQ(
        leer(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Tornillo ÑANDÚ caño'")),
        QStringLiteral("1"));
    const QString nota = QStringLiteral(
        "La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos: se leen en IBM 850 "
        "(DOS), en la que dicen \"Tornillo ÑANDÚ caño\" (en Windows-1252 dirian \"Tornillo ¥ANDé ca¤o\").");
    EXPECT_EQ(r.avisos, QStringList{nota});
    EXPECT_EQ(r.notasLectura, 1);
    EXPECT_TRUE(reporte(r).contains(QStringLiteral("\t\t") + nota)) << reporte(r).toStdString();
}

// A column read with the mark other than its source's usual one: said whole beside the counters as
// in the report, with how many of its cells change value for it and one of them.
TEST_F(AvisosListaTest, AColumnReadWithTheOtherDecimalMarkIsSaidWhole)
{
    const ResultadoLista r = correr(QStringLiteral("lista.csv"), "CODIGO;DESCRIPCION;PRECIO\r\n"
                                                                 "T1;Uno;12.5\r\n"
                                                                 "T2;Dos;0.75\r\n"
                                                                 "T3;Tres;1.250\r\n");
    EXPECT_EQ(r.contadores.Altas, 3);
    ASSERT_EQ(r.avisos.size(), 1);
    EXPECT_EQ(r.notasLectura, 1);
    const QString& nota = r.avisos.at(0);
    EXPECT_TRUE(
        nota.startsWith(QStringLiteral("La columna PRECIO de lista.csv se lee con \".\" como separador "
                                       "decimal y no con \",\", el habitual del origen: 2 de sus celdas")))
        << nota.toStdString();
    EXPECT_TRUE(nota.endsWith(QStringLiteral("la 1 que cambia de valor con ese separador (como \"1.250\").")))
        << nota.toStdString();
    EXPECT_TRUE(reporte(r).contains(QStringLiteral("\t\t") + nota)) << reporte(r).toStdString();
}

// The lines themselves: notes first, each once; then the causes, most rows first, a few values
// each, cut short and on one line; lines that differ only in their numbers are one cause; past a
// few causes, one line counts the rest.
TEST(AvisosLista, GroupsCountsAndShortensWhatItIsTold)
{
    struct Caso {
        const char* nombre;
        std::vector<std::pair<const char*, bool>> rechazos; // error text, of a row
        QStringList esperado;
    };
    const std::vector<Caso> casos = {
        {"ValoresDeMas",
         {{"Precio no numerico: consultar", true},
          {"Precio no numerico: consultar", true},
          {"Precio no numerico: sin stock hasta fin de mes por importacion", true},
          {"Precio no numerico: 30%", true},
          {"Precio no numerico: n/d", true},
          {"Descripcion: la celda tiene el error #REF! de la planilla", true}},
         {"5 filas rechazadas: Precio no numerico (consultar, sin stock hasta fin de m..., 30%...)",
          "1 fila rechazada: Descripcion con un error de la planilla (#REF!)"}},
        {"SaltoDeLinea",
         {{"Precio no numerico: a consultar\ncon el vendedor", true}},
         {"1 fila rechazada: Precio no numerico (a consultar con el vende...)"}},
        {"MismaCausaOtrosNumeros",
         {{"La linea 5 del archivo lista.csv tiene datos en el campo 4, mas alla de los 3 del encabezado.",
           false},
          {"La linea 9 del archivo lista.csv tiene datos en el campo 5, mas alla de los 3 del encabezado.",
           false},
          {"Codigo de proveedor 007: se lee igual que 7, de una fila anterior", true}},
         {"2 errores; el primero: La linea 5 del archivo lista.csv tiene datos en el campo 4, mas alla de "
          "los 3 "
          "del encabezado.",
          "1 fila rechazada: Codigo de proveedor 007: se lee igual que 7, de una fila anterior"}},
        {"CuatroCausas",
         {{"Falta Descripcion", true},
          {"Falta Descripcion", true},
          {"Utilidad no numerica: alta", true},
          {"Divisor no numerico: x", true},
          {"Tasa de IVA no numerica: general", true}},
         {"2 filas rechazadas: Falta Descripcion", "1 fila rechazada: Utilidad no numerica (alta)",
          "1 fila rechazada: Divisor no numerico (x)",
          "1 fila rechazada: Tasa de IVA no numerica (general)"}},
        {"CincoCausas",
         {{"Falta Descripcion", true},
          {"Falta Descripcion", true},
          {"Utilidad no numerica: alta", true},
          {"Divisor no numerico: x", true},
          {"Tasa de IVA no numerica: general", true},
          {"Recetas circulares entre articulos compuestos (se calcularon una sola vez): A > B > A", false}},
         {"2 filas rechazadas: Falta Descripcion", "1 fila rechazada: Utilidad no numerica (alta)",
          "1 fila rechazada: Divisor no numerico (x)",
          "2 errores por otras causas: vea el reporte de la lista."}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        AvisosLista avisos;
        for (const auto& [error, fila] : caso.rechazos)
            avisos.rechazo(QString::fromUtf8(error), fila);
        EXPECT_EQ(avisos.lineas(), caso.esperado);
    }

    AvisosLista notas;
    notas.nota(
        QStringLiteral("La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos."));
    notas.nota(QStringLiteral("La columna PRECIO de lista.csv se lee con \".\" como separador decimal y no "
                              "con \",\", el habitual del origen: 3 de sus celdas solo son importes asi."));
    notas.nota(
        QStringLiteral("La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos."));
    notas.rechazo(QStringLiteral("Precio no numerico: 12.50") + AclaracionMarca(u','), true);
    EXPECT_EQ(notas.lineas(),
              (QStringList{"La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos.",
                           "La columna PRECIO de lista.csv se lee con \".\" como separador decimal y no con "
                           "\",\", el habitual del origen: 3 de sus celdas solo son importes asi.",
                           "1 fila rechazada: Precio no numerico (12.50; la columna se lee con \",\" como "
                           "separador decimal)"}));
}

} // namespace
} // namespace corvina::test
