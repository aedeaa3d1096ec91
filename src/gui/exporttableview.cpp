/*
 * Exports the view's model to an XLSX workbook: asks for a file name, writes a header row and then
 * the data rows, and saves. Cells carry the model's display text, turned into numbers where
 * readNumber accepts it, so formatting done by a delegate does not reach the file. Refused cells
 * and a failed save are logged, and the caller gets no result.
 */
#include "exporttableview.h"

#include "gui/guilog.h"
#include "gui/xlsxworkbook.h"

#include <QFileDialog>

#include <cmath>

namespace {

// Shared by all views; setting an empty handler brings the file dialog back.
ExportTableView::FileNameHandler s_fileNameHandler;

QString askFileName(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter)
{
    if (s_fileNameHandler)
        return s_fileNameHandler(parent, caption, suggested, filter);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

} // namespace

ExportTableView::ExportTableView(QWidget *parent)
    : QTableView(parent)
{
}

void ExportTableView::setSaveName(const QString &name)
{
    if (m_saveName == name)
        return;
    m_saveName = name;
    emit saveNameChanged(m_saveName);
}

void ExportTableView::setFileNameHandler(FileNameHandler handler)
{
    s_fileNameHandler = std::move(handler);
}

// Leaves *value untouched when it returns false. Outer spaces are dropped and exponents accepted:
// "1e3" reads as 1000, while an empty text fails.
bool ExportTableView::readNumber(const QString &text, double *value)
{
    bool ok = false;
    // QString's reading is the C locale's without digit grouping, so "1,234.5" stays a text.
    const double number = text.trimmed().toDouble(&ok);
    // Infinite and not-a-number texts stay texts: a spreadsheet cannot hold them as numbers.
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

void ExportTableView::exportData()
{
    QAbstractItemModel *source = model();
    const QString suggested = QStringLiteral("./") + m_saveName + QStringLiteral(".xlsx");
    const QString path = askFileName(this, tr("Save File"), suggested, tr("Excel (*.xlsx)"));
    // An empty path means that the dialog was cancelled, so nothing is written.
    if (path.isEmpty())
        return;

    XlsxWorkbook book(path, QStringLiteral("me"));
    book.addSheet(QStringLiteral("Sheet"));
    int refused = 0;
    // Without a model the workbook is still saved, with its one sheet left empty.
    if (source) {
        book.beginRow();
        for (int c = 0; c < source->columnCount(); ++c)
            refused += !book.addText(source->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        book.endRow();
        for (int r = 0; r < source->rowCount(); ++r) {
            book.beginRow();
            for (int c = 0; c < source->columnCount(); ++c) {
                const QModelIndex index = source->index(r, c);
                qCDebug(lcGui) << objectName() << "Writing" << source->data(index, Qt::DisplayRole);
                const QString text = source->data(index, Qt::DisplayRole).toString();
                double number = 0;
                if (readNumber(text, &number))
                    refused += !book.addNumber(number);
                else
                    refused += !book.addText(text);
            }
            book.endRow();
        }
    }
    // Each refused cell added 1 to the count and the export went on; one message here reports them
    // all.
    if (refused)
        qCWarning(lcGui) << objectName() << "XLSX: celija nije upisana," << refused << "puta:" << book.errorString();
    if (!book.save())
        qCCritical(lcGui) << objectName() << "XLSX fajl nije snimljen:" << path << book.errorString();
}
