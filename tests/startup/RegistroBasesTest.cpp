#include "startup/RegistroBases.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvina;

namespace {

class RegistroBases : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        FijarArchivoClaveParaPruebas(m_dir.filePath(QStringLiteral("clave.key")));
        RutaLogErrores(m_dir.filePath(QStringLiteral("BXERR.LOG")));
    }
    void TearDown() override { FijarArchivoClaveParaPruebas(QString()); }

    QString ruta() const { return m_dir.filePath(QStringLiteral("BASES.TXT")); }
    QByteArray contenido() const
    {
        QFile f(ruta());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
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
    const QString clave = ClaveRegistroBase(QStringLiteral(" db "), QStringLiteral("srv\\inst:1500"));
    EXPECT_EQ(clave, QStringLiteral("DB / SRV\\INST"));
    AgregarLineaBases(clave, QStringLiteral("db"), QStringLiteral("db"), QStringLiteral("Clave, con coma"),
                      QStringLiteral("srv\\inst:1500"), QString(), false, ruta());
    const QByteArray escrito = contenido();
    EXPECT_TRUE(escrito.startsWith("DB / SRV\\INST,db,db,")) << escrito.constData();
    EXPECT_TRUE(escrito.endsWith(",srv\\inst:1500\r\n"));
    EXPECT_FALSE(escrito.contains("Clave")) << "the password is stored encrypted";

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
    EXPECT_EQ(entradas[1].servidor, QStringLiteral("#s/x:"));

    ASSERT_TRUE(DatosBase(QStringLiteral("DB / SRV\\INST"), ruta()));
    EXPECT_FALSE(DatosBase(QStringLiteral("db / srv\\inst"), ruta())) << "keys compare exactly";
}

TEST_F(RegistroBases, PasswordWrittenByTheFamilysWindowsProgramsIsRefusedWithoutShowingIt)
{
    escribir("EMPRESA / SRV1,EMPRESA,EMPRESA,Q1W2E3R4T5,SRV1\r\n"
             "\"DB, RARA / S\",\"DB, RARA\",u,,s\r\n");
    const std::vector<EntradaBase> entradas = LeerBases(ruta());
    ASSERT_EQ(entradas.size(), 2u);
    EXPECT_TRUE(entradas[0].passwordIlegible);
    EXPECT_TRUE(entradas[0].password.isEmpty());
    EXPECT_EQ(entradas[0].servidor, QStringLiteral("SRV1"));
    EXPECT_FALSE(entradas[1].passwordIlegible) << "no password is not an unreadable one";
    EXPECT_EQ(entradas[1].baseDatos, QStringLiteral("DB, RARA"));

    QFile log(RutaLogErrores());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("Q1W2E3R4T5")) << "the stored value never reaches the log";
}

TEST_F(RegistroBases, FileEdgesBlankKeysAndRecordsCutShort)
{
    EXPECT_TRUE(LeerBases(ruta()).empty()) << "a missing file lists nothing";

    escribir("A / S,a,a,,s");
    AgregarLineaBases(QStringLiteral("B / S"), QStringLiteral("b"), QStringLiteral("b"), QString(),
                      QStringLiteral("s"), QString(), false, ruta());
    EXPECT_EQ(contenido(), QByteArray("A / S,a,a,,s\rB / S,b,b,,s\r\n"));
    escribir(contenido() + " ,c,c,,s\r\nA / S,otra,x,,t\r\n");
    const std::vector<QString> claves = ClavesBases(ruta());
    EXPECT_EQ(claves, (std::vector<QString>{QStringLiteral("A / S"), QStringLiteral("B / S"),
                                            QStringLiteral("A / S")}));
    EXPECT_EQ(DatosBase(QStringLiteral("A / S"), ruta())->baseDatos, QStringLiteral("a"))
        << "the first copy wins";

    escribir("A / S,a,a\r\n");
    try {
        LeerBases(ruta());
        ADD_FAILURE() << "a record cut short must be an error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 62);
    }
}
