/*
 * Checks the text file that registers known connections. AgregarLineaBases appends one
 * comma-separated record, LeerBases reads all usable records, ClavesBases lists their keys and
 * DatosBase finds one record by its exact key. The fixture keeps the register, the key file and
 * the error log in a new temporary directory for each test, so records and log lines never pass
 * from one test to another.
 */
#include "startup/RegistroBases.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>

using namespace corvina;

namespace {

class RegistroBases : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its directory.
        ASSERT_TRUE(m_dir.isValid());
        // The key file and the log path are set for the whole process, so they have to be in place
        // before the first record is written or read.
        FijarArchivoClaveParaPruebas(m_dir.filePath(QStringLiteral("clave.key")));
        RutaLogErrores(m_dir.filePath(QStringLiteral("BXERR.LOG")));
    }
    void TearDown() override { FijarArchivoClaveParaPruebas(QString()); }

    QString ruta() const { return m_dir.filePath(QStringLiteral("BASES.TXT")); }
    // Returns the raw bytes, line ends included. A file that cannot be opened gives the same empty
    // result as an empty file.
    QByteArray contenido() const
    {
        QFile f(ruta());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole file, since WriteOnly truncates it. The ASSERT leaves only this helper:
    // the calling test is marked as failed but goes on.
    void escribir(const QByteArray& texto) const
    {
        QFile f(ruta());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(RegistroBases, EntryWrittenByThisProgramReadsBackWithItsPassword)
{
    // The key is built from trimmed, upper-cased parts and leaves out the port: " db " and
    // "srv\inst:1500" give "DB / SRV\INST".
    const QString clave = ClaveRegistroBase(QStringLiteral(" db "), QStringLiteral("srv\\inst:1500"));
    EXPECT_EQ(clave, QStringLiteral("DB / SRV\\INST"));
    AgregarLineaBases(clave, QStringLiteral("db"), QStringLiteral("db"), QStringLiteral("Clave, con coma"),
                      QStringLiteral("srv\\inst:1500"), QString(), false, ruta());
    const QByteArray escrito = contenido();
    // The fields are stored as key, database, user, password and server. Unlike the key, the
    // server field keeps its port.
    EXPECT_TRUE(escrito.startsWith("DB / SRV\\INST,db,db,")) << escrito.constData();
    EXPECT_TRUE(escrito.endsWith(",srv\\inst:1500\r\n"));
    EXPECT_FALSE(escrito.contains("Clave")) << "the password is stored encrypted";

    // Commas inside the key and the database name must not be taken for field separators, or the
    // later fields of this record would move.
    AgregarLineaBases(QStringLiteral("OTRA, CON COMA / S"), QStringLiteral("otra, con coma"),
                      QStringLiteral("u"), QString(), QStringLiteral("s"), QStringLiteral("x"), true, ruta());
    const std::vector<EntradaBase> entradas = LeerBases(ruta());
    ASSERT_EQ(entradas.size(), 2u);
    EXPECT_EQ(entradas[0].password, QStringLiteral("Clave, con coma"));
    EXPECT_FALSE(entradas[0].passwordIlegible);
    EXPECT_EQ(entradas[0].servidor, QStringLiteral("srv\\inst:1500"));
    EXPECT_EQ(entradas[1].clave, QStringLiteral("OTRA, CON COMA / S"))
        << "a comma no longer shifts the fields";
    EXPECT_EQ(entradas[1].baseDatos, QStringLiteral("otra, con coma"));
    // With "x" and true as the two arguments before the path, the server "s" is stored as "#s/x:".
    EXPECT_EQ(entradas[1].servidor, QStringLiteral("#s/x:"));

    // The lookup does not change the case of the key it gets, so callers need the form that
    // ClaveRegistroBase produces.
    ASSERT_TRUE(DatosBase(QStringLiteral("DB / SRV\\INST"), ruta()));
    EXPECT_FALSE(DatosBase(QStringLiteral("db / srv\\inst"), ruta())) << "keys compare exactly";
}

TEST_F(RegistroBases, TheKeyOfAnEmbeddedDatabaseKeepsTheCaseOfItsPath)
{
    // For an embedded database only the "sqlite:" prefix is upper-cased and the outer blanks are
    // trimmed. The path keeps its case because /datos/Emp and /datos/emp can be two different
    // directories.
    const QString una =
        ClaveRegistroBase(QStringLiteral("demo"), QStringLiteral(" sqlite:/datos/Emp/demo.db "));
    const QString otra =
        ClaveRegistroBase(QStringLiteral("demo"), QStringLiteral("SQLite:/datos/emp/demo.db"));
    EXPECT_EQ(una, QStringLiteral("DEMO / SQLITE:/datos/Emp/demo.db"));
    EXPECT_EQ(otra, QStringLiteral("DEMO / SQLITE:/datos/emp/demo.db"));
    AgregarLineaBases(una, QStringLiteral("demo"), QString(), QString(),
                      QStringLiteral("sqlite:/datos/Emp/demo.db"), QString(), false, ruta());
    EXPECT_TRUE(DatosBase(una, ruta()));
    EXPECT_FALSE(DatosBase(otra, ruta())) << "another file is another connection";
    // A server name is still a host, whatever its case.
    EXPECT_EQ(ClaveRegistroBase(QStringLiteral("db"), QStringLiteral("Srv:1433")),
              ClaveRegistroBase(QStringLiteral("DB"), QStringLiteral("SRV")));
}

TEST_F(RegistroBases, PasswordWrittenByTheFamilysWindowsProgramsIsRefusedWithoutShowingIt)
{
    // The first record carries a password that cannot be read with this key; the second has none,
    // and has quoted fields with commas inside.
    escribir("EMPRESA / SRV1,EMPRESA,EMPRESA,Q1W2E3R4T5,SRV1\r\n"
             "\"DB, RARA / S\",\"DB, RARA\",u,,s\r\n");
    const std::vector<EntradaBase> entradas = LeerBases(ruta());
    ASSERT_EQ(entradas.size(), 2u);
    // The password is empty in both cases, so passwordIlegible is what tells an unreadable
    // password from a missing one. The rest of the record stays usable.
    EXPECT_TRUE(entradas[0].passwordIlegible);
    EXPECT_TRUE(entradas[0].password.isEmpty());
    EXPECT_EQ(entradas[0].servidor, QStringLiteral("SRV1"));
    EXPECT_FALSE(entradas[1].passwordIlegible) << "no password is not an unreadable one";
    EXPECT_EQ(entradas[1].baseDatos, QStringLiteral("DB, RARA"));

    QFile log(RutaLogErrores());
    // Opening for reading fails if the file does not exist, so this also requires that the refusal
    // was logged.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("Q1W2E3R4T5")) << "the stored value never reaches the log";
}

TEST_F(RegistroBases, FileEdgesBlankKeysAndRecordsCutShort)
{
    EXPECT_TRUE(LeerBases(ruta()).empty()) << "a missing file lists nothing";

    // The last record has no line end, as after an edit by hand. AgregarLineaBases has to end it
    // before adding its own, or both would run together into one record.
    escribir("A / S,a,a,,s");
    AgregarLineaBases(QStringLiteral("B / S"), QStringLiteral("b"), QStringLiteral("b"), QString(),
                      QStringLiteral("s"), QString(), false, ruta());
    // Only a carriage return is put between the two records, so the reader must accept a lone CR
    // as the end of a record.
    EXPECT_EQ(contenido(), QByteArray("A / S,a,a,,s\rB / S,b,b,,s\r\n"));
    escribir(contenido() + " ,c,c,,s\r\nA / S,otra,x,,t\r\n");
    const std::vector<QString> claves = ClavesBases(ruta());
    // The record with a blank key is left out, but the repeated "A / S" is listed twice:
    // ClavesBases does not remove duplicates.
    EXPECT_EQ(claves, (std::vector<QString>{QStringLiteral("A / S"), QStringLiteral("B / S"),
                                            QStringLiteral("A / S")}));
    EXPECT_EQ(DatosBase(QStringLiteral("A / S"), ruta())->baseDatos, QStringLiteral("a"))
        << "the first copy wins";
}

TEST_F(RegistroBases, DamagedRecordIsSkippedWithALogLineAndTheOthersStayListed)
{
    // A record has exactly five fields; these have three, six and an opening quote without its
    // pair.
    const struct {
        const char* nombre;
        QByteArray danado;
    } casos[] = {
        {"cut short", "ROTA / S,rota,rota\r\n"},
        {"one field too many", "ROTA / S,a,b,,s,extra\r\n"},
        {"quote never closed", "\"ROTA / S,rota,rota,,s\r\n"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Removed for each row, so the count of one below refers to this row's record alone.
        QFile::remove(RutaLogErrores());
        escribir("A / S,a,a,,s\r\n" + caso.danado + "B / S,b,b,,s\r\n\r\n");
        const std::vector<EntradaBase> leidas = LeerBases(ruta());
        ASSERT_EQ(leidas.size(), 2u);
        EXPECT_EQ(leidas[0].clave, QStringLiteral("A / S"));
        EXPECT_EQ(leidas[1].baseDatos, QStringLiteral("b"));
        QFile log(RutaLogErrores());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray lineas = log.readAll();
        EXPECT_EQ(lineas.count("Registro danado"), 1) << lineas.constData();
        EXPECT_TRUE(lineas.contains("linea 2")) << lineas.constData();
    }
}

TEST_F(RegistroBases, EveryValueReadsBackAsWritten)
{
    // Values built from the characters that matter to the format, a quote alone and a user
    // that looks like a whole record among them.
    const QString alfabeto = QStringLiteral("ab ,\"\r\nñ:/#");
    std::vector<QString> valores = {QStringLiteral("\""), QStringLiteral("u,1,2,3,4,5\""),
                                    QStringLiteral("\"\"x\""), QStringLiteral("a\"\r\nb")};
    // A fixed seed gives the same values in every run. The unsigned product wraps modulo 2^32, and
    // the upper 16 bits are used because the low bits of such a generator repeat quickly. The
    // first step gives 714574449, whose upper half is 10903, and 10903 % 9 makes the first text 4
    // characters long.
    std::uint32_t semilla = 24;
    for (int i = 0; i < 200; ++i) {
        QString v;
        semilla = semilla * 1103515245u + 12345u;
        const int largo = static_cast<int>((semilla >> 16) % 9);
        for (int k = 0; k < largo; ++k) {
            semilla = semilla * 1103515245u + 12345u;
            v += alfabeto[static_cast<qsizetype>((semilla >> 16) %
                                                 static_cast<std::uint32_t>(alfabeto.size()))];
        }
        valores.push_back(v);
    }
    std::vector<std::array<QString, 5>> escritos;
    // Takes the values five at a time: 4 fixed and 200 generated ones make 40 records, and the
    // last four values are left over.
    for (std::size_t i = 0; i + 4 < valores.size(); i += 5) {
        std::array<QString, 5> r{valores[i], valores[i + 1], valores[i + 2], valores[i + 3], valores[i + 4]};
        AgregarLineaBases(r[0], r[1], r[2], r[3], r[4], QString(), false, ruta());
        escritos.push_back(r);
    }
    const std::vector<EntradaBase> leidos = LeerBases(ruta());
    ASSERT_EQ(leidos.size(), escritos.size());
    for (std::size_t i = 0; i < leidos.size(); ++i) {
        SCOPED_TRACE(i);
        // The fields come back trimmed, line breaks at their ends included, but the password keeps
        // its blanks because they are part of it.
        EXPECT_EQ(leidos[i].clave, escritos[i][0].trimmed());
        EXPECT_EQ(leidos[i].baseDatos, escritos[i][1].trimmed());
        EXPECT_EQ(leidos[i].usuario, escritos[i][2].trimmed());
        EXPECT_EQ(leidos[i].password, escritos[i][3]);
        EXPECT_EQ(leidos[i].servidor, escritos[i][4].trimmed());
    }
    EXPECT_FALSE(QFile::exists(RutaLogErrores())) << "nothing read back as damaged";
}
