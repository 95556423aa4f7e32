#pragma once
// A small streaming XML parser for the large parts of a workbook (its sheets and shared strings),
// several times faster there than a general one. It hands element starts, ends and character data
// to callbacks of the form expat takes, and reads the plain XML those parts are written in:
// elements, attributes, the predefined and numeric character references, CDATA sections,
// comments and processing instructions. A document type declaration is refused. Malformed XML
// (unclosed or crossed elements, text outside the root, bad references, invalid UTF-8 or control
// characters) is an error, as it is for expat.
//
// The pieces given to parse() are modified in place: names and attribute values are ended with
// NUL there, so that the callbacks get C strings without a copy.

#include <QString>
#include <string>
#include <vector>

namespace corvina::sources {

class XmlEventParser {
public:
    using StartHandler = void (*)(void* user, const char* name, const char** attributes);
    using EndHandler = void (*)(void* user, const char* name);
    using TextHandler = void (*)(void* user, const char* text, int length);

    // `maxToken`: the longest tag, comment or CDATA section accepted (bytes).
    XmlEventParser(void* user, StartHandler start, EndHandler end, TextHandler text, qint64 maxToken);

    // Parses the next piece of the document; `last` for the final one (which may be empty).
    // False when the XML is malformed (errorText() says why) or a callback called stop().
    bool parse(char* data, qsizetype size, bool last);
    // Called from a callback: no further callbacks, and parse() returns false.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }
    QString errorText() const { return m_error; }
    // The byte of the document where the error was found (sheets are written on one or two long
    // lines, so a line number would say little).
    qint64 errorOffset() const { return m_errorOffset; }

private:
    enum class Scan { Done, Incomplete, Failed };
    // Parses whole tokens of buf[0, size); *used tells how far. Text at the end is handed over
    // except for bytes that may continue in the next piece.
    Scan scan(char* buf, qsizetype size, bool last, qsizetype* used);
    Scan startTag(char* buf, qsizetype p, qsizetype close);
    Scan endTag(char* buf, qsizetype p, qsizetype close);
    Scan reference(const char* buf, qsizetype p, qsizetype size, qsizetype* next);
    bool text(const char* data, qsizetype size);
    bool fail(qsizetype at, const QString& why);
    // Decodes references and normalizes blanks of an attribute value in place; its new length,
    // or -1 when a reference is bad.
    qsizetype attributeValue(char* value, qsizetype size);

    void* m_user;
    StartHandler m_start;
    EndHandler m_end;
    TextHandler m_text;
    qint64 m_maxToken;
    std::vector<char> m_pending; // an unfinished token carried over to the next piece
    std::vector<std::string> m_open;
    std::vector<const char*> m_attributes;
    bool m_rootSeen = false;
    bool m_rootClosed = false;
    bool m_started = false;
    bool m_stopped = false;
    bool m_failed = false;
    qint64 m_offset = 0; // bytes of the document parsed before the current buffer
    QString m_error;
    qint64 m_errorOffset = 0;
};

} // namespace corvina::sources
