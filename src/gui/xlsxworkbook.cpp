/*
 * Builds a workbook in memory through libxlsxwriter and writes it on save. The calls go in the
 * order addSheet, beginRow, then addText or addNumber for each cell, and save at the end. canWrite
 * refuses cells while there is no sheet or no open row.
 */
#include "xlsxworkbook.h"

#include <QFile>

#include <xlsxwriter.h>

XlsxWorkbook::XlsxWorkbook(const QString &path, const QString &creator)
{
    m_workbook = workbook_new(QFile::encodeName(path).constData());
    if (!m_workbook) {
        m_error = QStringLiteral("workbook not created");
        return;
    }
    // The library copies the texts it is given.
    QByteArray author = creator.toUtf8();
    lxw_doc_properties properties = {};
    properties.author = author.data();
    check(workbook_set_properties(m_workbook, &properties));
}

XlsxWorkbook::~XlsxWorkbook()
{
    // Still set only when save was not called; the workbook is then freed without writing a file.
    if (m_workbook)
        lxw_workbook_free(m_workbook);
}

// A success does not clear m_error, so the text of an earlier failure stays readable.
bool XlsxWorkbook::check(int error)
{
    if (error == LXW_NO_ERROR)
        return true;
    m_error = QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)));
    return false;
}

bool XlsxWorkbook::addSheet(const QString &title)
{
    if (!m_workbook)
        return false;
    m_sheet = workbook_add_worksheet(m_workbook, title.toUtf8().constData());
    if (!m_sheet)
        m_error = QStringLiteral("sheet %1 not added").arg(title);
    // The first beginRow of the sheet raises this to row 0.
    m_row = -1;
    return m_sheet;
}

bool XlsxWorkbook::canWrite()
{
    if (!m_sheet || m_row < 0)
        return false;
    // Past the sheet's last row or column the narrow index types of the library would wrap.
    if (m_row >= LXW_ROW_MAX || m_column >= LXW_COL_MAX) {
        m_error = QStringLiteral("cell outside the sheet");
        return false;
    }
    return true;
}

void XlsxWorkbook::beginRow()
{
    ++m_row;
    m_column = 0;
}

bool XlsxWorkbook::addText(const QString &text)
{
    if (!canWrite())
        return false;
    // The column moves on even when the write fails, so the cells after it keep their places.
    const int column = m_column++;
    return check(
        worksheet_write_string(m_sheet, lxw_row_t(m_row), lxw_col_t(column), text.toUtf8().constData(), nullptr));
}

bool XlsxWorkbook::addNumber(double value)
{
    if (!canWrite())
        return false;
    const int column = m_column++;
    return check(worksheet_write_number(m_sheet, lxw_row_t(m_row), lxw_col_t(column), value, nullptr));
}

void XlsxWorkbook::endRow()
{
    m_column = 0;
}

bool XlsxWorkbook::save()
{
    if (!m_workbook)
        return false;
    // workbook_close releases the workbook whatever its result.
    lxw_workbook *workbook = m_workbook;
    // Cleared before closing, so that neither the destructor nor a second save uses the released
    // workbook.
    m_workbook = nullptr;
    m_sheet = nullptr;
    return check(workbook_close(workbook));
}
