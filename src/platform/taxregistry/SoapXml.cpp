/*
 * Writes SOAP requests and flattens SOAP answers into a list of leaf elements. parseSoap() records
 * each leaf with its full path of local names, and the lookups on the answer scan that list in
 * document order, comparing the ends of paths.
 */
#include "platform/taxregistry/SoapXml.h"

#include "platform/taxregistry/SoapNames.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace corvina::taxregistry {

QByteArray soapRequest(const QString& ns, const QString& operation,
                       const QList<QPair<QString, QString>>& arguments)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(soap::Envelope, QStringLiteral("soapenv"));
    w.writeStartElement(soap::Envelope, QStringLiteral("Envelope"));
    w.writeEmptyElement(soap::Envelope, QStringLiteral("Header"));
    w.writeStartElement(soap::Envelope, QStringLiteral("Body"));
    // The Body start tag is still open here, so the prefix is declared on Body. The operation then
    // uses it, while the arguments are written without a namespace.
    w.writeNamespace(ns, QStringLiteral("op"));
    w.writeStartElement(ns, operation);
    for (const auto& [name, value] : arguments)
        w.writeTextElement(name, value);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

namespace {

bool endsWith(const QStringList& path, const QStringList& tail)
{
    if (tail.size() > path.size())
        return false;
    // For a path of five names and a tail of two, positions 3 and 4 are compared. An empty tail
    // matches every path.
    for (qsizetype i = 0; i < tail.size(); ++i)
        if (path.at(path.size() - tail.size() + i) != tail.at(i))
            return false;
    return true;
}

} // namespace

QString SoapAnswer::text(const QStringList& tail) const
{
    // An empty element and a missing one both give ""; texts() tells them apart by the size of its
    // list.
    for (const auto& [path, value] : leaves)
        if (endsWith(path, tail))
            return value;
    return QString();
}

QStringList SoapAnswer::texts(const QStringList& tail) const
{
    QStringList out;
    for (const auto& [path, value] : leaves)
        if (endsWith(path, tail))
            out << value;
    return out;
}

bool SoapAnswer::hasElement(const QString& name) const
{
    // Names must match whole. Paths include the ancestors, so a container is found through its
    // leaves.
    for (const auto& leaf : leaves)
        if (leaf.first.contains(name))
            return true;
    return false;
}

SoapAnswer parseSoap(const QByteArray& xml)
{
    SoapAnswer answer;
    QXmlStreamReader r(xml);
    QStringList path;
    QString text;
    bool leaf = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            text.clear();
            leaf = true;
        } else if (r.isCharacters()) {
            // The reader may deliver one element's text in several pieces, so they are joined.
            text += r.text();
        } else if (r.isEndElement()) {
            // Only an end tag that directly closes the latest start is a leaf: <a><b>x</b><c/></a>
            // records a/b as "x" and a/c as "", but not a.
            if (leaf)
                answer.leaves.append({path, text});
            leaf = false;
            text.clear();
            if (!path.isEmpty())
                path.removeLast();
        }
    }
    // An error ends the loop early; the leaves read so far stay in the answer, and empty input
    // gives none.
    answer.wellFormed = !r.hasError();
    return answer;
}

} // namespace corvina::taxregistry
