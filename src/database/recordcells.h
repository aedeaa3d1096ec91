#pragma once

#include <QVariant>

#include <initializer_list>

class Record;

namespace RecordCells {

// A plain table row's cell: its id in column 0, then the named fields one a column; nothing for a null row or
// a column past the fields.
QVariant idThenFields(const Record *row, int column, std::initializer_list<const char *> fields);

} // namespace RecordCells
