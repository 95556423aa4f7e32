/*
 * Checks the file of lookup masks and the companion file of column widths, down to their bytes.
 * Masks are fixed-length records, created at start-up, appended one at a time and looked up by
 * table to give a select list and a search field. Widths are quoted text lines keyed by table.
 * Tests change the files through the production functions or write raw bytes, then read them back
 * both raw and through the parsing functions, so that layout and meaning are checked together.
 */
#include "masterdata/ConsultaFixture.h"

#include "common/CfgMasUsadas.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/Files.h"

#include <QDir>
#include <QFile>

namespace corvina::test {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a failed open is
// reported and yields no bytes. The file is opened without text mode, so CR LF pairs arrive
// untranslated.
QByteArray leerBytes(const QString& ruta)
{
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ruta.toStdString();
    return f.readAll();
}

// The file closes when f goes out of scope, which flushes the bytes before the caller goes on to
// read them.
void escribirBytes(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

using MascaraConsultaTest = ConsultaTest;

TEST_F(MascaraConsultaTest, StartUpCreatesTheDefaultFileWithElevenFixedRecords)
{
    const QString ruta = gConsulta().gRutaMascaraConsultas;
    EXPECT_EQ(ruta, QDir(carpetaDatos.path()).filePath(QStringLiteral("consultas.brx")));
    const QByteArray bytes = leerBytes(ruta);
    // Eleven records of 1202 bytes: fields of 100, 100, 500 and 500 characters, then CR LF at
    // offset 1200. Any change to a field's length shifts every later record.
    ASSERT_EQ(bytes.size(), 13222);
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(bytes.mid(k * 1202 + 1200, 2), QByteArray("\r\n")) << "record " << k + 1;
    // Record 1, byte by byte: blank-filled fields at their offsets.
    EXPECT_EQ(bytes.mid(0, 100), QByteArray("ARTICULOS").leftJustified(100, ' '));
    EXPECT_EQ(bytes.mid(100, 100), QByteArray("V_MA_ARTICULOS").leftJustified(100, ' '));
    EXPECT_EQ(bytes.mid(200, 500), QByteArray("|DESCRIPCION|IDARTICULO|").leftJustified(500, ' '));
    EXPECT_EQ(bytes.mid(700, 500), QByteArray(500, ' '));
    const auto mascaras = LeerMascaras(ruta);
    ASSERT_EQ(mascaras.size(), 11u);
    EXPECT_EQ(mascaras[3].Campos.trimmed(),
              QStringLiteral("|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"));
    EXPECT_EQ(mascaras[10].Nombre.trimmed(), QStringLiteral("DEPOSITO"));
    EXPECT_EQ(mascaras[10].Tabla.trimmed(), QStringLiteral("V_TA_DEPOSITO"));

    // A second start leaves an existing file alone, and finds it whatever its letter case.
    QFile::rename(ruta, QDir(carpetaDatos.path()).filePath(QStringLiteral("CONSULTAS.BRX")));
    PrepararConsultas(base.connectionString());
    EXPECT_TRUE(gConsulta().gRutaMascaraConsultas.endsWith(QStringLiteral("CONSULTAS.BRX")));
    EXPECT_EQ(QDir(carpetaDatos.path()).entryList({QStringLiteral("*.brx"), QStringLiteral("*.BRX")}).size(),
              1);
}

TEST_F(MascaraConsultaTest, DefaultFileThatCannotBeWrittenReachesTheCaller)
{
    // The parent folders do not exist, so creating the file fails; the error must come out as a
    // NumberedError rather than be swallowed.
    gConsulta().gRutaMascaraConsultas =
        QDir(carpetaDatos.path()).filePath(QStringLiteral("no/existe/consultas.brx"));
    EXPECT_THROW(CrearMascarasDefault(), NumberedError);
}

TEST_F(MascaraConsultaTest, AppendingOverAnIncompleteTailStartsAfterTheLastCompleteRecord)
{
    const QString ruta = gConsulta().gRutaMascaraConsultas;
    QByteArray bytes = leerBytes(ruta);
    // The 300 stray bytes make the length 13522, which is no multiple of 1202. The new record has
    // to start at 11 * 1202 = 13222, over the stray bytes, and end at 14424; starting at the end
    // of the file would misalign it.
    escribirBytes(ruta, bytes + QByteArray(300, 'x'));
    CrearMascarasTropa(QStringLiteral("V_MV_TROPA"));
    bytes = leerBytes(ruta);
    ASSERT_EQ(bytes.size(), 12 * 1202);
    const MascaraConsulta m = LeerRegistroMascara(bytes.mid(11 * 1202));
    EXPECT_EQ(m.Nombre.trimmed(), QStringLiteral("TROPA"));
    EXPECT_EQ(m.Tabla.trimmed(), QStringLiteral("V_MV_TROPA"));
    // Creating the mask also stores its widths, found here with the table name in another letter
    // case. The seven widths come back as one string, not as seven list entries.
    EXPECT_EQ(LeerAnchosConsulta(QStringLiteral("v_mv_tropa")),
              QStringList{QStringLiteral("1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|")});

    // With the TROPA record in place, a call for a different table adds nothing.
    CrearMascarasTropa(QStringLiteral("V_TA_OTRA"));
    EXPECT_EQ(leerBytes(ruta).size(), 12 * 1202);
}

TEST_F(MascaraConsultaTest, ReadsASelectListAndSearchFieldPerTable)
{
    // A record with a single field, and a record with a blank-only list.
    ASSERT_TRUE(
        AgregarMascara(gConsulta().gRutaMascaraConsultas, {QStringLiteral("UNO"), QStringLiteral("T_UNO"),
                                                           QStringLiteral("|CODIGO|"), QString()}));
    struct Caso {
        const char* tabla;
        bool stock;
        const char* campos;
        const char* busqueda;
    };
    // Stock and PuntoPedido join the list just when the stock switch is on. Without a mask the
    // list is "*" and the search field is emptied, which is why busqueda starts as "previo"
    // instead of blank.
    const Caso casos[] = {
        {"VT_CLIENTES", false, "RAZON_SOCIAL,CODIGO,CONTACTO", "RAZON_SOCIAL"},
        {"vt_proveedores", false, "RAZON_SOCIAL,CODIGO", "RAZON_SOCIAL"},
        {"STK_MA_ARTICULOS", false, "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito",
         "STK_MA_ARTICULOS.DESCRIPCION"},
        {"STK_MA_ARTICULOS", true,
         "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito,Stock,PuntoPedido",
         "STK_MA_ARTICULOS.DESCRIPCION"},
        {"V_MA_ARTICULOS", false, "V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO",
         "V_MA_ARTICULOS.DESCRIPCION"},
        {"T_UNO", false, "CODIGO", "CODIGO"},
        {"SIN_MASCARA", false, "*", ""},
    };
    for (const Caso& c : casos) {
        gMostrarStockEnConsultas = c.stock;
        QString campos, busqueda = QStringLiteral("previo");
        LeerMascaraConsulta(QString::fromLatin1(c.tabla), campos, busqueda);
        EXPECT_EQ(campos, QString::fromLatin1(c.campos)) << c.tabla;
        EXPECT_EQ(busqueda, QString::fromLatin1(c.busqueda)) << c.tabla;
    }
    // The switch is a global, so it is put back for whatever runs next.
    gMostrarStockEnConsultas = false;
}

TEST_F(MascaraConsultaTest, StoringWidthsReplacesOnlyThatTablesLine)
{
    const QString ruta = RutaAnchosConsulta();
    GrabaAnchosConsulta(QStringLiteral("T1"), QStringLiteral("100|"));
    EXPECT_EQ(leerBytes(ruta), QByteArray("\"T1\",\"100|\"\r\n"));
    GrabaAnchosConsulta(QStringLiteral("T2"), QStringLiteral("200|"));
    GrabaAnchosConsulta(QStringLiteral("T3"), QStringLiteral("300|"));
    // The match ignores letter case: the T2 line is removed and the new one goes to the end under
    // the spelling just given, t2. The quotes keep the decimal comma in 1529,188 apart from the
    // comma between the two fields.
    GrabaAnchosConsulta(QStringLiteral("t2"), QStringLiteral("1529,188|50|"));
    EXPECT_EQ(leerBytes(ruta),
              QByteArray("\"T1\",\"100|\"\r\n\"T3\",\"300|\"\r\n\"t2\",\"1529,188|50|\"\r\n"));
    // No auxiliary file may remain once the widths are stored.
    EXPECT_FALSE(QFile::exists(QDir(carpetaDatos.path()).filePath(QStringLiteral("CONSULTASLEN.AUX"))));
    // Single-precision widths in their shortest form, with the regional decimal mark.
    EXPECT_EQ(TextoAncho(1529.188), QStringLiteral("1529,188"));
    EXPECT_EQ(TextoAncho(659.4944), QStringLiteral("659,4944"));
    EXPECT_EQ(TextoAncho(1200), QStringLiteral("1200"));
}

} // namespace
} // namespace corvina::test
