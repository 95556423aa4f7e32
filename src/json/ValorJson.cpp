/*
 * Turns decimal text into an integer mantissa and a scale, writes it back, and implements the
 * containers of the value tree. desdeTexto takes digits and an exponent from parseInvariant and
 * drops places with redondear until aEntero gives a mantissa that fits; texto reverses this and
 * also serves aDoble and the comparison. The dictionary keeps two parallel lists and a hash of
 * positions, which have to change together.
 */
#include "json/ValorJson.h"

#include "platform/koranet/DecimalText.h"
#include "json/ErroresJson.h"

namespace corvina::json {

namespace {

using U128 = unsigned __int128;
constexpr int kMaxEscala = 28;
constexpr int kMaxDigitos = 29;
const U128 kLimite = U128(1) << 96; // the mantissa stays below it

// The digits with their last `k` dropped, rounded halves to even. `digitos` has no trailing
// zeros, so anything after the first dropped digit is non-zero exactly when k > 1.
QByteArray redondear(const QByteArray& digitos, int k)
{
    if (k <= 0)
        return digitos;
    const int n = int(digitos.size());
    if (k > n)
        return QByteArray(); // below half of the last kept place
    QByteArray kept = digitos.left(n - k);
    const int first = digitos[n - k] - '0';
    const bool restNonZero = k > 1;
    const bool lastOdd = !kept.isEmpty() && ((kept.back() - '0') & 1);
    // An exact half goes to the even neighbour: "125" with k = 1 gives "12", "135" gives "14".
    // Nines carry leftwards, so "995" gives "100", one digit longer than what was kept.
    if (first > 5 || (first == 5 && (restNonZero || lastOdd))) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') {
            kept[i] = '0';
            --i;
        }
        if (i < 0)
            kept.prepend('1');
        else
            kept[i] = char(kept[i] + 1);
    }
    return kept;
}

U128 aEntero(const QByteArray& digitos)
{
    U128 v = 0;
    for (char c : digitos)
        v = v * 10 + U128(c - '0');
    return v;
}

} // namespace

DecimalJson DecimalJson::desdeTexto(const QString& text)
{
    const std::optional<detail::Decimal> leido = detail::parseInvariant(text);
    if (!leido)
        lanzarError(Error::TypeMismatch);
    DecimalJson d;
    if (leido->digits.isEmpty())
        return d;
    d.m_negativo = leido->negative;
    const QByteArray& digitos = leido->digits;
    if (leido->exponent >= 0) {
        // Checked before the multiplication, so v stays below 10^29 and cannot wrap in 128 bits.
        if (digitos.size() + leido->exponent > kMaxDigitos)
            lanzarError(Error::Overflow);
        U128 v = aEntero(digitos);
        for (int i = 0; i < leido->exponent; ++i)
            v *= 10;
        if (v >= kLimite)
            lanzarError(Error::Overflow);
        d.m_mantisa = v;
        return d;
    }
    const int escala = -leido->exponent;
    int k = std::max(0, escala - kMaxEscala);
    k = std::max(k, int(digitos.size()) - kMaxDigitos);
    // Each try rounds the original digits again, since rounding an already rounded number could
    // shift the result. Once k passes escala, whole-number digits would be lost, which is an
    // overflow.
    for (;; ++k) {
        if (k > escala)
            lanzarError(Error::Overflow);
        const U128 v = aEntero(redondear(digitos, k));
        if (v < kLimite) {
            d.m_mantisa = v;
            d.m_escala = escala - k;
            break;
        }
    }
    // A carry in redondear can leave zeros at the end; they go, and the scale shrinks with them.
    while (d.m_escala > 0 && d.m_mantisa % 10 == 0) {
        d.m_mantisa /= 10;
        --d.m_escala;
    }
    // A value such as -1e-30 rounds to zero; starting afresh also drops its minus sign.
    if (d.m_mantisa == 0)
        d = DecimalJson();
    return d;
}

QString DecimalJson::texto() const
{
    QByteArray digitos;
    U128 v = m_mantisa;
    do {
        digitos.prepend(char('0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    // Mantissa 5 with scale 3 is padded to "0005", so the point lands after the first zero:
    // "0.005".
    while (digitos.size() < m_escala + 1)
        digitos.prepend('0');
    if (m_escala > 0)
        digitos.insert(digitos.size() - m_escala, '.');
    if (m_negativo && m_mantisa != 0)
        digitos.prepend('-');
    return QString::fromLatin1(digitos);
}

double DecimalJson::aDoble() const
{
    return texto().toDouble();
}

ValorJson::ValorJson(std::shared_ptr<DiccionarioJson> d) : m_valor(std::move(d)) {}
ValorJson::ValorJson(std::shared_ptr<ListaJson> l) : m_valor(std::move(l)) {}

ValorJson ValorJson::nulo()
{
    ValorJson v;
    v.m_valor = Nulo{};
    return v;
}

ValorJson ValorJson::nada()
{
    ValorJson v;
    v.m_valor = Nada{};
    return v;
}

void DiccionarioJson::add(const QString& clave, const ValorJson& valor)
{
    if (m_indice.contains(clave))
        lanzarError(Error::DuplicateKey);
    // The position is the size before the append, so the index entry has to come first.
    m_indice.insert(clave, int(m_claves.size()));
    m_claves.append(clave);
    m_valores.append(valor);
}

ValorJson DiccionarioJson::item(const QString& clave) const
{
    const auto it = m_indice.constFind(clave);
    return it == m_indice.constEnd() ? ValorJson() : m_valores.at(*it);
}

const ValorJson& ListaJson::item(int i) const
{
    if (i < 1 || i > count())
        lanzarError(Error::SubscriptOutOfRange);
    return m_items.at(i - 1);
}

} // namespace corvina::json
