#pragma once
// Small helpers over SOAP messages: one request envelope, and the texts of the elements of an
// answer by local name (namespaces are not compared: peers prefix them differently).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace corvina::taxregistry {

// A SOAP 1.1 envelope whose body holds <op xmlns=ns> with one child per (name, value), the
// values escaped.
QByteArray soapRequest(const QString& ns, const QString& operation,
                       const QList<QPair<QString, QString>>& arguments);

// A parsed answer: the text of every leaf element, with the path of local names that leads to it.
struct SoapAnswer {
    bool wellFormed = false;
    QList<QPair<QStringList, QString>> leaves;
    // The text of the first leaf whose path ends with `tail` (local names); "" when none.
    QString text(const QStringList& tail) const;
    // Every text whose path ends with `tail`.
    QStringList texts(const QStringList& tail) const;
    // True when some element on a path contains `name`.
    bool hasElement(const QString& name) const;
};
SoapAnswer parseSoap(const QByteArray& xml);

} // namespace corvina::taxregistry
