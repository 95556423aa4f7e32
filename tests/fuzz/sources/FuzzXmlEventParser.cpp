// libFuzzer target: the workbook XML parser against expat. The first byte picks the size of the
// pieces the document is given in; whenever both parsers take a document, their events must be
// the same.
#include "platform/sources/XmlEventParser.h"

#include <cstdlib>
#include <expat.h>
#include <string>

using namespace corvina::sources;

namespace {

struct Events {
    std::string log;
};

void onStart(void* user, const char* name, const char** atts)
{
    auto& log = static_cast<Events*>(user)->log;
    log += '<';
    log += name;
    for (int i = 0; atts[i]; i += 2) {
        log += ' ';
        log += atts[i];
        log += '=';
        log += atts[i + 1];
    }
    log += '>';
}

void onEnd(void* user, const char* name)
{
    auto& log = static_cast<Events*>(user)->log;
    log += "</";
    log += name;
    log += '>';
}

void onText(void* user, const char* text, int length)
{
    // Text is logged with no mark of its own, so a run that one parser reports in three calls and
    // the other in one still gives the same log.
    static_cast<Events*>(user)->log.append(text, static_cast<size_t>(length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Gives 1 to 64 bytes: a first byte of 0 or 64 gives 1, and 63 gives 64.
    const size_t piece = 1 + data[0] % 64;
    const std::string doc(reinterpret_cast<const char*>(data) + 1, size - 1);

    Events mine;
    XmlEventParser parser(&mine, onStart, onEnd, onText, 4096);
    std::string copy = doc;
    bool ours = true;
    // Ten bytes in pieces of four go as 4, 4 and 2, the third marked last. An empty document still
    // gets one call, with no bytes and last set, so the parser sees its end.
    for (size_t at = 0; ours; at += piece) {
        const size_t n = at < copy.size() ? std::min(piece, copy.size() - at) : 0;
        const bool last = at + n >= copy.size();
        ours = parser.parse(copy.data() + std::min(at, copy.size()), static_cast<qsizetype>(n), last);
        if (last)
            break;
    }

    Events theirs;
    XML_Parser expat = XML_ParserCreate("UTF-8");
    XML_SetUserData(expat, &theirs);
    XML_SetElementHandler(expat, onStart, onEnd);
    XML_SetCharacterDataHandler(expat, onText);
    const bool accepted = XML_Parse(expat, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(expat);
    // A parser that refuses the document may have logged events before stopping, so the logs are
    // compared only when both accepted it.
    if (ours && accepted && mine.log != theirs.log)
        std::abort();
    return 0;
}
