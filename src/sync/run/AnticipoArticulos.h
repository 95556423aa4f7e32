#pragma once
// The articles of the rows about to run, read together: a few statements for a few hundred rows
// in place of one statement a row. Each row's look-up statement is then answered from what was
// read, as the database would answer it, whenever that answer is sure; any other row asks the
// database itself. Only on the embedded database (see Sincronizacion::anticiparArticulos for when
// the answers hold).

#include "platform/ado/Recordset.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace corvina::sync {

// One condition of a row's look-up statement: an article column (ColumnaArticulo) equal to one of
// the values, as the database compares texts (the family collation); `recortada`: the column
// trimmed of its blanks first ("ltrim(rtrim(column))").
struct CondicionArticulo {
    int columna = 0;
    QStringList valores;
    bool recortada = false;
};

class AnticipoArticulos {
public:
    // The columns the articles are read by, as the look-up statements compare them.
    enum Clave : int { kCodigoProveedor, kDescripcion, kIdArticulo, kCodigoBarra, kClaves };

    // What to read before the rows run.
    struct Pedido {
        // Each column's values, as the rows' statements will name them.
        std::array<QStringList, kClaves> valores;
        // The accounts the statements that name supplier codes also name (both layouts): the
        // articles are read for those alone. Empty: for any account.
        QStringList cuentas;
        // The purchase list's look-up (the update-only road): the supplier codes, and the list's
        // code in the two layouts the statement names.
        QStringList codigosCompra;
        QStringList listasCompra;
        // The list's price-list code, whose layouts the rows' later statements may be spared.
        QString idListaPrecios;
    };

    // Reads what `pedido` asks, afresh. `version` is the database's version read before (see
    // Sincronizacion::versionDatos). False when the answers cannot be used (the database failed):
    // every row then asks the database.
    bool leer(const Pedido& pedido, std::optional<qint64> version);
    // Reads again what was asked and no row wrote since, at `version` (another writer committed).
    bool releer(std::optional<qint64> version);
    void olvidar();
    bool activo() const { return m_activo; }
    std::optional<qint64> version() const { return m_version; }

    enum class Respuesta {
        Preguntar,  // not sure: the row asks the database
        Ninguno,    // no article answers the statement
        Encontrado, // one article does: `rs` holds it
    };
    // The answer the database would give to a statement of these conditions (all of them hold),
    // with `rs` opened on it (on `cn`'s behalf). An article given to a row is not given again: a
    // later statement that finds it asks the database. `unaDisposicion`: no price-list row nor
    // draft lies under the other layout of the article's code.
    Respuesta responder(const std::vector<CondicionArticulo>& condiciones, ado::Recordset& rs,
                        ado::Connection* cn, bool& unaDisposicion);
    // The purchase-list look-up's answer for a supplier code's values (`codigos`, the statement's
    // values) in the list `listas`: nothing when not sure, else the price row's article code as
    // read, or none when no row answers.
    std::optional<std::optional<QString>> articuloDeCompra(const QStringList& codigos,
                                                           const QStringList& listas) const;
    // Whether no price-list row lies under the other layout of the list's code.
    bool listaUnaDisposicion() const { return m_listaUnaDisposicion; }

    // A value a row wrote (or found) in the column the articles are read by under `clave` (or in
    // the purchase list's supplier codes, kCodigoProveedor): statements that name it ask the
    // database from now on.
    void tocar(Clave clave, const QString& valor);
    // Whether the articles were read by the column of `clave` (or the purchase list's rows by their
    // supplier codes, kCodigoProveedor): only then do its values need touching.
    bool leida(Clave clave) const;

private:
    struct Indice {
        bool leido = false;
        QSet<QString> consultados;                      // the values asked for, each as the collation keys it
        QStringList valores;                            // the same values, one each
        QHash<QString, std::vector<std::size_t>> filas; // by the value without leading blanks
        QSet<QString> cuentas;                          // see Pedido::cuentas
    };
    struct Articulo {
        std::vector<ado::Value> fila;
        bool tomado = false;
    };
    struct FilaCompra {
        QString codigo;     // IDARTICULOPROVEEDOR as stored
        QString idArticulo; // IDARTICULO as read
    };
    bool leerIndice(Clave clave, const QStringList& valores, const QStringList& cuentas);
    bool leerCompras(const QStringList& codigos, const QStringList& listas);
    bool agregarArticulos(const QString& sql, const std::vector<ado::Value>& valores, Clave clave);

    bool m_activo = false;
    std::optional<qint64> m_version;
    Pedido m_pedido;
    ado::SharedColumns m_columnas;
    std::vector<Articulo> m_articulos;
    QHash<QString, std::size_t> m_porId; // each article once, by its code as the collation keys it
    std::array<Indice, kClaves> m_indices;
    QStringList m_cuentasVistas; // the accounts a statement named last, all among those read
    // Values some row wrote, without leading blanks, as the collation keys them, by key.
    std::array<QSet<QString>, kClaves> m_tocados;
    // Values a statement was answered for from here, by key, as m_tocados keeps them.
    std::array<QSet<QString>, kClaves> m_respondidos;
    // The purchase list's rows, by supplier code.
    bool m_comprasLeidas = false;
    QSet<QString> m_codigosCompra;
    QStringList m_listasCompra;
    QHash<QString, std::vector<FilaCompra>> m_compras;
    QSet<QString> m_unaDisposicion; // the codes as stored of the articles whose rows lie under them alone
    bool m_listaUnaDisposicion = false;
};

} // namespace corvina::sync
