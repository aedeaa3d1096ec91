#pragma once

class QSqlQuery;

// The warning lines that show a definition table as it is read: its column names, then each row, tab-separated.
namespace DefinitionLog {

void header(const QSqlQuery &query);
void row(const QSqlQuery &query);

} // namespace DefinitionLog
