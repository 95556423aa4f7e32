#pragma once
// Where the .xls reader process is (see XlsReader.h).

#include <QString>

namespace corvina::sources {

// "corvina-xls-reader" beside the running executable, unless another one is set (the tests set
// the one the build made).
QString xlsReaderProgram();
void setXlsReaderProgram(const QString& path);

} // namespace corvina::sources
