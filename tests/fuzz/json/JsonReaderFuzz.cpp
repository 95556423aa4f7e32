// Feeds arbitrary text to the JSON reader: it must end, never crash, never raise, and leave a
// tree whose every value can be walked and written.
#include "json/JSON.h"
#include "json/cStringBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using corvina::json::ValorJson;

void recorrer(const ValorJson& v, corvina::json::cStringBuilder& salida)
{
    switch (v.tipo()) {
    case ValorJson::Tipo::Decimal:
        salida.Append(v.decimal().texto());
        break;
    case ValorJson::Tipo::Texto:
        salida.Append(v.cadena());
        break;
    case ValorJson::Tipo::Diccionario:
        for (int i = 0; i < v.diccionario()->count(); ++i) {
            salida.Append(v.diccionario()->keyAt(i));
            recorrer(v.diccionario()->valueAt(i), salida);
        }
        break;
    case ValorJson::Tipo::Lista:
        for (int i = 1; i <= v.lista()->count(); ++i)
            recorrer(v.lista()->item(i), salida);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the reading of the rest: UTF-8 (with its invalid sequences), or raw
    // UTF-16 code units (with lone surrogates).
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    const QString text =
        (data[0] & 1) ? QString::fromUtf8(rest, n) : QString(reinterpret_cast<const QChar*>(rest), n / 2);
    const ValorJson tree = corvina::json::JSON::ParseJson(text);
    const QString errors = corvina::json::JSON::ParserErrors();
    if (tree.tipo() == ValorJson::Tipo::Nada && errors.isEmpty())
        std::abort(); // no tree must come with a reason
    corvina::json::cStringBuilder salida;
    recorrer(tree, salida);
    salida.HeapMinimize();
    (void)salida.toString();
    return 0;
}
