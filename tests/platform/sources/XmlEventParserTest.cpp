/*
 * Checks XmlEventParser against expat by running both over the same documents with the same
 * callbacks. The callbacks write into an Events log, which ours() and expat() return as a string,
 * or "ERROR" when the document is refused, so two parsers agree when their strings are equal.
 * Expat gets each document whole, while ours() cuts it into pieces to show that the cuts do not
 * change the result. The last test covers what has no counterpart in that comparison: the size
 * limit, the refusal of document types and stop().
 */
#include "platform/sources/XmlEventParser.h"

#include <expat.h>
#include <gtest/gtest.h>

using namespace corvina::sources;

namespace {

// The events of a document as one text: "<name a=v>", "</name>", and text runs joined.
struct Events {
    std::string log;
    std::string text;
    // Text is held back until the next tag, since a parser may hand over one run in several calls.
    // Without this the log would show where the pieces were cut.
    void flush()
    {
        if (!text.empty())
            log += "[" + text + "]";
        text.clear();
    }
};

void onStart(void* user, const char* name, const char** atts)
{
    auto* e = static_cast<Events*>(user);
    e->flush();
    e->log += std::string("<") + name;
    // atts alternates names and values and ends with a null pointer, hence the step of two.
    for (int i = 0; atts[i]; i += 2)
        e->log += std::string(" ") + atts[i] + "=" + atts[i + 1];
    e->log += ">";
}

void onEnd(void* user, const char* name)
{
    auto* e = static_cast<Events*>(user);
    e->flush();
    e->log += std::string("</") + name + ">";
}

void onText(void* user, const char* text, int length)
{
    // The text has no terminating NUL, so length alone says where it ends.
    static_cast<Events*>(user)->text.append(text, static_cast<size_t>(length));
}

// Our events, the document given in pieces of `piece` bytes; "ERROR" when refused.
std::string ours(const std::string& doc, size_t piece)
{
    Events events;
    XmlEventParser parser(&events, onStart, onEnd, onText, 1024);
    std::string copy = doc;
    // Seven bytes in pieces of 3 go as 3, 3 and 1, the third marked last. An empty document still
    // gets one call, with no bytes and last set, so that it can be refused. A piece of 0 would
    // never advance through a document that has bytes.
    for (size_t at = 0;; at += piece) {
        const size_t n = std::min(piece, copy.size() - std::min(at, copy.size()));
        const bool last = at + n >= copy.size();
        if (!parser.parse(copy.data() + std::min(at, copy.size()), static_cast<qsizetype>(n), last))
            return "ERROR";
        if (last)
            break;
    }
    events.flush();
    return events.log;
}

std::string expat(const std::string& doc)
{
    Events events;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &events);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    // The final 1 says nothing follows, which makes an element left open an error.
    const bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    events.flush();
    // Events logged before the fault are dropped, so only the refusal itself is compared.
    return ok ? events.log : "ERROR";
}

} // namespace

TEST(XmlEventParser, GivesExpatsEventsHoweverTheDocumentIsCut)
{
    const std::string docs[] = {
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\r\n<worksheet xmlns=\"http://x\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
        "<c r='B1' t=\"inlineStr\"><is><t xml:space=\"preserve\"> a &amp; b &lt;&gt; &#233;&#x20AC; "
        "</t></is></c>"
        "</row></sheetData></worksheet>",
        "\xEF\xBB\xBF<a><!-- a comment with <tags> --><b x = \"1\" y='&quot;2&apos;'/>text\r\nline\rend"
        "<![CDATA[<raw> & ]] stuff]]><?pi data?></a>\n",
        "<x:a xmlns:x=\"u\"><x:b v=\"tab\there\nnl\r\ncr\">\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80</x:b></x:a>",
        "<a>&#10;&#13;&#x9;</a>",
    };
    for (const std::string& doc : docs) {
        const std::string expected = expat(doc);
        // If expat refused the sample, two "ERROR" strings would match and the comparison would
        // prove nothing.
        ASSERT_NE(expected, "ERROR") << doc;
        // Pieces of one byte split every multibyte character, reference and CDATA end.
        for (size_t piece : {doc.size(), size_t(1), size_t(2), size_t(3), size_t(7), size_t(64)})
            EXPECT_EQ(ours(doc, piece), expected) << "pieces of " << piece << ": " << doc;
    }
}

TEST(XmlEventParser, RefusesMalformedDocumentsAsExpatDoes)
{
    // Among the less plain ones, 1114112 is 0x110000, one past the last code point, and ED A0 80
    // is the surrogate D800 written as UTF-8.
    const std::string bad[] = {
        "",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<a>x</a>junk",
        "text<a/>",
        "<a/><b/>",
        "<a b=\"1\" b=\"2\"/>",
        "<a b=\"1\"c=\"2\"/>",
        "<a b=1/>",
        "<a b=\"<\"/>",
        "<a>&unknown;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#1114112;</a>",
        "<a>& b</a>",
        "<a>\x01</a>",
        "<a>\xC3\x28</a>",
        "<a>\xED\xA0\x80</a>",
        "<a b=\"\xFF\"/>",
        "<a",
        "<a><![CDATA[open</a>",
        "<a><!-- open</a>",
        "< a/>",
        "<a/ >",
        "</a>",
        "<a></ a>",
    };
    for (const std::string& doc : bad) {
        // Expat must refuse it too, which shows that the document is malformed and not merely
        // beyond our parser's own rules.
        EXPECT_EQ(expat(doc), "ERROR") << doc;
        for (size_t piece : {std::max<size_t>(doc.size(), 1), size_t(1), size_t(3)})
            EXPECT_EQ(ours(doc, piece), "ERROR") << "pieces of " << piece << ": " << doc;
    }
}

TEST(XmlEventParser, RefusesADocumentTypeAndOverlongTagsAndStopsWhenAsked)
{
    // A document type could declare entities; sheets never have one.
    EXPECT_EQ(ours("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", 5), "ERROR");
    // This tag and the CDATA section after it are well-formed XML; they are refused because 2000
    // characters pass the limit of 1024 that ours() sets.
    EXPECT_EQ(ours("<a b=\"" + std::string(2000, 'x') + "\"/>", 100), "ERROR");
    EXPECT_EQ(ours("<a><![CDATA[" + std::string(2000, 'x') + "]]></a>", 100), "ERROR");

    struct Stopper {
        XmlEventParser* parser = nullptr;
        int starts = 0;
    } stopper;
    XmlEventParser parser(
        &stopper,
        [](void* user, const char*, const char**) {
            auto* s = static_cast<Stopper*>(user);
            // Stops at <b/>, the second start, from inside the callback while parse is still
            // running.
            if (++s->starts == 2)
                s->parser->stop();
        },
        [](void*, const char*) {}, [](void*, const char*, int) {}, 1024);
    // The parser takes the address of stopper when it is built, so the pointer back can only be
    // set afterwards, and before parse.
    stopper.parser = &parser;
    std::string doc = "<a><b/><c/><d/></a>";
    // A stop makes parse return false just as a fault does; stopped() and the empty error text
    // tell them apart. The count of 2 shows that <c/> and <d/> were not reported.
    EXPECT_FALSE(parser.parse(doc.data(), static_cast<qsizetype>(doc.size()), true));
    EXPECT_TRUE(parser.stopped());
    EXPECT_TRUE(parser.errorText().isEmpty());
    EXPECT_EQ(stopper.starts, 2);
}
