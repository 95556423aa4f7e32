#pragma once
// New codes over the family's two stored layouts. A table may hold the number 14 right-aligned
// ("  14"), trimmed ("14") or laid out by this program (" 014", "0014"): compared as text these
// sort apart ("  14" < " 013" < "14"), so a text MAX picks the wrong one and the next code can
// repeat a number stored in the other layout. Every numbering takes the highest number the codes
// stand for, whatever their layout, and never hands out a code that a row already holds in
// either layout (CodigoDisposiciones gives the layouts).

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace ado {
class Connection;
}

namespace corvina {

// The number a stored code stands for, in either layout: the trimmed code when it is all digits
// (leading zeros allowed, 18 at most), none otherwise ("12A", "", a number too long to count).
std::optional<qint64> NumeroDeCodigo(QStringView codigo);

// The number read from the start of a code, as the family's quick add reads its highest code:
// the digits the trimmed code begins with (18 at most), whatever follows them ("12A" is 12);
// none when it begins with no digit.
std::optional<qint64> NumeroInicialDeCodigo(QStringView codigo);

// The same number as an expression of a statement over the code column `columna`: the trimmed
// code after its first `desde` characters as a whole number, Null when that part is not all
// digits. Written in SQL Server's dialect with functions the SQLite translator knows.
QString ExpresionNumeroCodigo(const QString& columna, int desde = 0);

// Which codes the article numbering counts: a code of digits whose trimmed form does not begin
// with "0". A code with leading zeros (a barcode, a supplier's own code such as "0779000000001") is
// no number the program handed out, and counting it would make the next number jump; only where
// the import assistant fills its codes with zeros to a width (`anchoRelleno`, its settings
// ART_RellenarCodigo and ART_AnchoCodigo) does a code of exactly that width count. The condition
// over the code column `columna`, in SQL Server's dialect; the run's new article (highest + 1) and
// the import assistant's proposal (the first gap above the highest the histories name) both keep to
// it.
QString CondicionNumeroArticulo(const QString& columna, int anchoRelleno = 0);
// The same rule on one code: the number it counts for in the article numbering, none when it
// counts for none.
std::optional<qint64> NumeroArticuloContado(QStringView codigo, int anchoRelleno = 0);

// The highest such number among the codes of `columna` in `tabla` whose rows meet `condicion`
// ("" for every row) and, with `sinCeroInicial`, whose trimmed code does not begin with "0"; none
// when none of them is a number. A statement the database refuses raises NumberedError with the
// database's error, which also stays in the connection's list.
std::optional<qint64> MayorNumeroCodigo(ado::Connection& cn, const QString& tabla, const QString& columna,
                                        const QString& condicion = QString(), int desde = 0,
                                        bool sinCeroInicial = false);

// Article numbers. A number the program hands out to a new article means that article for good:
// the supplier-price history, the family's price history and the receptions' snapshots and notes
// keep naming an article after it is deleted (by an undo or by hand), and a number they name is
// never handed out again. The highest number among the codes those tables name that the numbering
// counts (CondicionNumeroArticulo) and, with `conArticulos`, among the articles' own; a table the
// database lacks names none. None when no code is a number. Raises as MayorNumeroCodigo.
std::optional<qint64> MayorNumeroArticulo(ado::Connection& cn, bool conArticulos = true,
                                          int anchoRelleno = 0);
// Its SQL Server statement over the tables given by name (those of kTablasNumeroArticulo that
// exist), one highest number each.
QString SentenciaMayorNumeroArticulo(const QStringList& tablas, int anchoRelleno = 0);
// The tables (and their code columns) whose codes name articles: the articles first.
struct TablaNumeroArticulo {
    const char* tabla;
    const char* columna;
};
inline constexpr TablaNumeroArticulo kTablasNumeroArticulo[] = {
    {"V_MA_ARTICULOS", "IDARTICULO"},
    {"V_AV_AzeciosProvHis", "IdArticulo"},
    {"V_AV_AzeciosHis", "IDARTICULO"},
    {"V_AV_AzeciosSnapshot", "IdArticulo"},
};

// The highest number read from the start of the codes of `columna` (NumeroInicialDeCodigo), over
// the rows that meet `condicion`; none when no code begins with a digit. Raises as
// MayorNumeroCodigo.
std::optional<qint64> MayorNumeroInicialCodigo(ado::Connection& cn, const QString& tabla,
                                               const QString& columna, const QString& condicion = QString());

// Whether a row of `tabla` (among those that meet `condicion`) holds `codigo` in `columna` in
// either layout: trimmed, or right-aligned in `ancho`. Raises as MayorNumeroCodigo.
bool CodigoEnUso(ado::Connection& cn, const QString& tabla, const QString& columna, const QString& codigo,
                 int ancho, const QString& condicion = QString());

// The first code, from the number `desde` up, that `armar` lays out and that no row holds in
// either layout (CodigoEnUso). `armar` answers "" for a number past the end of the numbering;
// the answer is then none, as it is after kIntentosCodigoLibre codes found in use.
inline constexpr int kIntentosCodigoLibre = 200;
std::optional<QString> PrimerCodigoLibre(ado::Connection& cn, const QString& tabla, const QString& columna,
                                         int ancho, qint64 desde, const std::function<QString(qint64)>& armar,
                                         const QString& condicion = QString());

} // namespace corvina
