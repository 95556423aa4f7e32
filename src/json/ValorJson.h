#pragma once
// The values of a JSON tree and of the command interpreter: Empty, Null, Boolean, numbers, a
// Decimal that keeps its digits, text, date, and the two containers: a dictionary that keeps
// its keys in the order they were added (keys compared exactly, a repeated key refused with
// error 457) and a list numbered from 1. Containers are shared: copying a value copies the
// reference, as the family's object variables do.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <variant>

namespace corvina::json {

// A decimal number of up to 29 significant digits and up to 28 decimal places (a 96-bit
// mantissa and a scale), read from text without a detour through floating point.
class DecimalJson {
public:
    DecimalJson() = default;
    // Reads "[sign] digits [. digits] [e [sign] digits]" with "." as the decimal point,
    // whatever the regional settings. More places than fit are rounded, halves to even.
    // Raises 13 (type mismatch) for a text that is no number, 6 (overflow) for a value beyond
    // the 96-bit range.
    static DecimalJson desdeTexto(const QString& text);

    // The value written with "." as the decimal point, no exponent, no trailing zeros.
    QString texto() const;
    bool esCero() const { return m_mantisa == 0; }
    double aDoble() const;

    friend bool operator==(const DecimalJson& a, const DecimalJson& b) { return a.texto() == b.texto(); }

private:
    bool m_negativo = false;
    unsigned __int128 m_mantisa = 0; // below 2^96
    int m_escala = 0;                // 0..28 decimal places
};

class DiccionarioJson;
class ListaJson;

class ValorJson {
public:
    enum class Tipo { Vacio, Nulo, Booleano, Entero, Doble, Decimal, Texto, Fecha, Diccionario, Lista, Nada };

    ValorJson() = default; // Empty
    explicit ValorJson(bool b) : m_valor(b) {}
    explicit ValorJson(std::int64_t n) : m_valor(n) {}
    explicit ValorJson(double d) : m_valor(d) {}
    explicit ValorJson(const DecimalJson& d) : m_valor(d) {}
    explicit ValorJson(const QString& s) : m_valor(s) {}
    explicit ValorJson(const QDateTime& f) : m_valor(f) {}
    explicit ValorJson(std::shared_ptr<DiccionarioJson> d);
    explicit ValorJson(std::shared_ptr<ListaJson> l);
    static ValorJson nulo();
    // No object at all (what a reader returns for a text that holds no object).
    static ValorJson nada();
    static ValorJson texto(const QString& s) { return ValorJson(s); }

    Tipo tipo() const { return static_cast<Tipo>(m_valor.index()); }
    bool esObjeto() const { return tipo() == Tipo::Diccionario || tipo() == Tipo::Lista; }

    bool booleano() const { return std::get<bool>(m_valor); }
    std::int64_t entero() const { return std::get<std::int64_t>(m_valor); }
    double doble() const { return std::get<double>(m_valor); }
    const DecimalJson& decimal() const { return std::get<DecimalJson>(m_valor); }
    const QString& cadena() const { return std::get<QString>(m_valor); }
    const QDateTime& fecha() const { return std::get<QDateTime>(m_valor); }
    const std::shared_ptr<DiccionarioJson>& diccionario() const
    {
        return std::get<std::shared_ptr<DiccionarioJson>>(m_valor);
    }
    const std::shared_ptr<ListaJson>& lista() const { return std::get<std::shared_ptr<ListaJson>>(m_valor); }

private:
    struct Nulo {};
    struct Nada {};
    // Alternatives in the order of Tipo.
    std::variant<std::monostate, Nulo, bool, std::int64_t, double, DecimalJson, QString, QDateTime,
                 std::shared_ptr<DiccionarioJson>, std::shared_ptr<ListaJson>, Nada>
        m_valor;
};

class DiccionarioJson {
public:
    int count() const { return int(m_claves.size()); }
    bool exists(const QString& clave) const { return m_indice.contains(clave); }
    // Raises 457 when the key is already there; the dictionary is then unchanged.
    void add(const QString& clave, const ValorJson& valor);
    // The value of a key; Empty when the dictionary lacks it.
    ValorJson item(const QString& clave) const;
    // Keys and values by 0-based index, in the order they were added.
    const QString& keyAt(int i) const { return m_claves.at(i); }
    const ValorJson& valueAt(int i) const { return m_valores.at(i); }

private:
    QList<QString> m_claves;
    QList<ValorJson> m_valores;
    QHash<QString, int> m_indice;
};

class ListaJson {
public:
    int count() const { return int(m_items.size()); }
    void add(const ValorJson& valor) { m_items.append(valor); }
    // 1-based; raises 9 outside 1..count().
    const ValorJson& item(int i) const;

private:
    QList<ValorJson> m_items;
};

} // namespace corvina::json
