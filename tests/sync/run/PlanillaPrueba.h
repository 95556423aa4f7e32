#pragma once
// Supplier files for the run tests: a minimal .xlsx workbook (one sheet "Hoja1", numbers as
// numbers, text as inline strings, missing rows left out), a .csv file, and a list that reads one.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include "platform/ado/Value.h"
#include "platform/koranet/SqlLiteral.h"
#include "support/Waiting.h"
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace corvina::test {

// Row r of `filas` is written as sheet row r + 1; an empty row leaves a gap in the sheet.
inline void escribirXlsx(const QString& ruta, const std::vector<QStringList>& filas)
{
    QString hoja =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    for (std::size_t r = 0; r < filas.size(); ++r) {
        if (filas[r].isEmpty())
            continue;
        hoja += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < filas[r].size(); ++c) {
            const QString celda = QString(QChar('A' + c)) + QString::number(r + 1);
            const QString v = filas[r].at(c);
            bool numero = false;
            v.toDouble(&numero);
            if (v.isEmpty())
                continue;
            if (numero)
                hoja += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(celda, v);
            else
                hoja += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
                            .arg(celda, v.toHtmlEscaped());
        }
        hoja += QStringLiteral("</row>");
    }
    hoja += QStringLiteral("</sheetData></worksheet>");
    const QString script = QStringLiteral(R"PY(
import sys, zipfile
ruta, hoja = sys.argv[1], sys.stdin.read()
with zipfile.ZipFile(ruta, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Hoja1" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    z.writestr("xl/worksheets/sheet1.xml", hoja)
)PY");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, ruta});
    python.write(hoja.toUtf8());
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(kGenerousWaitMs)) << "python did not finish the workbook";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// The connection text of a list that reads the .csv files of `carpeta`.
inline QString conexionCsv(const QString& carpeta)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                          "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
        .arg(carpeta);
}

// The statement (SQL Server text) that adds the supplier's list `nombre` reading the columns
// CODIGO, DESCRIPCION and PRECIO of the .csv file `archivo` in `carpeta` into the supplier's code,
// the description and the supplier's price, with purchase list 10.
inline QString altaListaCsv(const QString& nombre, const QString& carpeta, const QString& archivo)
{
    const auto texto = [](const QString& t) { return SQLValue(ado::Value(t), QStringLiteral("'")); };
    return QStringLiteral(
               "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
               "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
               "PreProcesoGeneraArchivo) VALUES (%1, %2, %3, NULL, '  10', %4, 'Hoja1$', 0, 0, 1, 0, 0, "
               "'', 0)")
        .arg(texto(nombre), texto(conexionCsv(carpeta)),
             texto(QStringLiteral(
                       "Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] "
                       "as ART_PRECIOPROV from [%1]")
                       .arg(archivo)),
             texto(QDir(carpeta).filePath(archivo)));
}

inline void escribirCsv(const QString& ruta, const std::vector<QStringList>& filas)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QStringList& fila : filas)
        f.write((fila.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toUtf8());
}

// A dBase III table of character fields of the given names and widths, one record a row; a row
// whose flag in `borradas` is set is marked deleted, and `idioma` is the header's code-page mark
// (0: none).
inline QByteArray tablaDbf(const std::vector<std::pair<const char*, int>>& campos,
                           const std::vector<QList<QByteArray>>& filas, char idioma = 0,
                           const std::vector<bool>& borradas = {})
{
    const auto numero = [](QByteArray& b, qsizetype at, auto v) { qToLittleEndian(v, b.data() + at); };
    int ancho = 1;
    for (const auto& campo : campos)
        ancho += campo.second;
    QByteArray b(32, '\0');
    b[0] = 3;
    numero(b, 4, quint32(filas.size()));
    numero(b, 8, quint16(32 + 32 * campos.size() + 1));
    numero(b, 10, quint16(ancho));
    b[29] = idioma;
    for (const auto& [nombre, largo] : campos) {
        QByteArray campo(32, '\0');
        campo.replace(0, qsizetype(qstrlen(nombre)), nombre);
        campo[11] = 'C';
        campo[16] = char(largo);
        b += campo;
    }
    b += '\r';
    for (std::size_t r = 0; r < filas.size(); ++r) {
        b += r < borradas.size() && borradas[r] ? '*' : ' ';
        for (std::size_t k = 0; k < campos.size(); ++k)
            b += filas[r].value(qsizetype(k)).leftJustified(campos[k].second, ' ', true);
    }
    return b + '\x1a';
}

} // namespace corvina::test
