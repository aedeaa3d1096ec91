/*
 * Puts a statement editor above a run button and an answer label, and runs the whole text as one
 * statement on each click. The click reaches its slot by name alone, so the button's object name
 * and the slot's name must change together. The label first shows a busy text and then either the
 * error or a row count.
 */
#include "sqlform.h"

#include "database/sqlquery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDriver>
#include <QSqlError>
#include <QVBoxLayout>

SQLForm::SQLForm(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SQLForm"));
    resize(662, 282);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_sql = new QPlainTextEdit(this);
    m_sql->setObjectName(QStringLiteral("sql"));
    layout->addWidget(m_sql);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto *run = new QPushButton(this);
    run->setObjectName(QStringLiteral("pushButton"));
    run->setText(tr("Izvrši upit"));
    run->setIcon(QIcon(QStringLiteral(":/RES/Edit.png")));
    run->setIconSize(QSize(32, 32));
    run->setMinimumHeight(50);
    m_response = new QLabel(this);
    m_response->setObjectName(QStringLiteral("response"));
    m_response->setWordWrap(true);
    row->addWidget(run);
    row->addWidget(m_response, 1);
    layout->addLayout(row);
    setWindowTitle(tr("SQLForm"));
    // Joins the button named pushButton to on_pushButton_clicked, so it has to come after the
    // button is created and named.
    QMetaObject::connectSlotsByName(this);
}

// Running the operator's text is this form's job: it goes to the database as it was typed.
void SQLForm::on_pushButton_clicked()
{
    m_response->setText(tr("Radim...."));
    // The statement runs in this same call and holds up the event loop; without the direct repaint
    // the busy text would not be seen.
    m_response->repaint();
    const QString statement = m_sql->toPlainText();
    if (statement.trimmed().isEmpty()) {
        m_response->setText(tr("Greska: "));
        return;
    }
    SqlQuery query;
    // The rows are only stepped through once for counting, so the result need not support going
    // back.
    query.setForwardOnly(true);
    if (!query.exec(statement)) {
        m_response->setText(tr("Greska: ") + query.lastError().text());
        return;
    }
    // SQLite reports the changes of the last data statement for a SELECT too: a SELECT counts its rows.
    int count = query.numRowsAffected();
    if (query.isSelect()) {
        count = 0;
        while (query.next())
            ++count;
    }
    m_response->setText(tr("Upit izvršen za %1 zapisa").arg(count));
}
