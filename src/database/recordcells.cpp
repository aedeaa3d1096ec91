/*
 * Looks up a record's cell by column number.
 */
#include "recordcells.h"

#include "database/record.h"

#include <QString>

namespace RecordCells {

QVariant idThenFields(const Record *row, int column, std::initializer_list<const char *> fields)
{
    // The id takes column 0, so two fields make columns 0 to 2 valid.
    if (!row || column < 0 || column > int(fields.size()))
        return QVariant();
    if (column == 0)
        return row->id();
    return row->value(QLatin1String(fields.begin()[column - 1]));
}

} // namespace RecordCells
