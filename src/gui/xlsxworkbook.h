#pragma once

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;

// A spreadsheet file of plain text and number cells, written through libxlsxwriter; rows fill from column A.
class XlsxWorkbook
{
public:
    // Nothing touches the file before save(); creator goes into the document's author properties.
    XlsxWorkbook(const QString &path, const QString &creator);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    // Adds a sheet; later rows go into it.
    bool addSheet(const QString &title);
    // Opens the next row of the sheet; its cells start in the first column.
    void beginRow();
    bool addText(const QString &text);
    bool addNumber(double value);
    void endRow();

    // Writes the file and releases the workbook; false when the file was not written.
    bool save();
    QString errorString() const { return m_error; }

private:
    bool check(int error);
    bool canWrite();

    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QString m_error;
    int m_row = -1;
    int m_column = 0;
};
