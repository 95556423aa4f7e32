#pragma once
// The query-mask file "consultas.brx" (which columns a lookup of a table shows, which one is
// searched and ordered by, and its default condition) and the column-width file
// "CONSULTASLEN.brx" (the widths the operator gave to the list dialog's columns).
//
// The query-mask file has no header: records of exactly 1202 bytes, numbered from 1, each
// Nombre (100) + Tabla (100) + Campos (500) + Where (500) + CR LF, texts in Windows-1252, left
// aligned and filled with blanks. Both files live in the data folder, are found there without
// regard to case and are replaced as a whole (write a work file, rename it over the old one).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace corvina {

struct MascaraConsulta {
    QString Nombre; // for people; written, never read
    QString Tabla;
    QString Campos; // "|DESCRIPCION|IDARTICULO|": the first field is the search field
    QString Where;  // condition without the word WHERE; may be blank
};

constexpr int LargoRegistroMascara = 1202;

// The 1202 bytes of a record (each text cut at its width).
QByteArray RegistroMascara(const MascaraConsulta& mascara);
// The fields of a record as stored (blank-filled, not cleaned); a short record reads as blanks.
MascaraConsulta LeerRegistroMascara(const QByteArray& registro);
// The stored table name or condition as readers use it: characters 0 and 255 removed, trimmed.
QString LimpiarCampoMascara(const QString& texto);

// Every complete record of the file, in order; empty when it does not exist. `ok` is false when
// the file exists but cannot be read.
std::vector<MascaraConsulta> LeerMascaras(const QString& ruta, bool* ok = nullptr);
// The first record whose cleaned table name equals `tabla` trimmed, without regard to case.
std::optional<MascaraConsulta> BuscarMascara(const QString& ruta, const QString& tabla);
// Appends a record after the last complete one (over an incomplete tail); false when the file
// cannot be written (the old file is then untouched).
bool AgregarMascara(const QString& ruta, const MascaraConsulta& mascara);

// The path of a file of the data folder: the existing entry whose name matches without regard
// to case, else the name as given.
QString RutaArchivoDatos(const QString& nombre);

// Creates the query-mask file at gConsulta().gRutaMascaraConsultas with the eleven default
// records. Raises NumberedError when the file cannot be written.
void CrearMascarasDefault();
// Appends the default record of "v_mv_tropa" or "V_MV_TROPA_STOCK" (any case) and stores its
// widths; any other table changes nothing.
void CrearMascarasTropa(const QString& Tabla);
// The select list and search field of a table for the LIKE lookups. `Campos` is "*" when the
// caller's was empty and no record matched.
void LeerMascaraConsulta(const QString& Tabla, QString& Campos, QString& CampoBusqueda);

// ---- Column widths ------------------------------------------------------------------------

// The column-width file and its work file in the data folder.
QString RutaAnchosConsulta();
// The widths text of every line of `tabla` (without regard to case), in file order: a reader
// applies each in turn, so the last one counts.
QStringList LeerAnchosConsulta(const QString& tabla);
// Stores `Anchos` as the one line of `Tabla`, keeping the other tables' lines.
void GrabaAnchosConsulta(const QString& Tabla, const QString& Anchos);
// One width as the file writes it: the shortest single-precision text, regional decimal mark.
QString TextoAncho(double twips);

} // namespace corvina
