// Feeds arbitrary text to the JSON command interpreter, twice on one instance (variables live
// on): it must end in bounded time and memory, with its output or its own numbered error, and
// never crash or abort (a script that doubles a variable per command once ran out of memory).
#include "platform/koranet/NumberedError.h"
#include "platform/system/Dialogs.h"
#include "json/cJSONScript.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Every box answers at once: OK, and the default text of an input box.
class Answering : public corvina::Dialogs {
public:
    int message(const QString&, int, const QString&) override { return corvina::AnswerOK; }
    std::optional<QString> input(const QString&, const QString&, const QString& defaultText) override
    {
        return defaultText;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto installed = corvina::setDialogs(std::make_shared<Answering>());
    (void)installed;
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    corvina::json::cJSONScript interprete;
    for (int vez = 0; vez < 2; ++vez) {
        try {
            const QString salida = interprete.Eval(script);
            if (salida.size() > corvina::json::cJSONScript::kTextoMaximo + qsizetype(size))
                __builtin_trap(); // past the limit of a value
        } catch (const corvina::NumberedError&) {
            // the interpreter's own error reaches its caller
        }
    }
    return 0;
}
