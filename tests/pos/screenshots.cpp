// Saves a picture of each page of the payment wizard over a few payment types and terminals.
#include "pos/paymentterminalmodel.h"
#include "pos/paymenttypemodel.h"
#include "pos/paymentwizardform.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSqlField>
#include <QSqlRecord>
#include <QStackedWidget>

namespace {

// A record filled as from a result row.
template<typename T> T *row(const QList<QPair<QString, QVariant>> &columns)
{
    // Each field takes its type from the value given, so an id arrives as an integer and a name as
    // text, as it would from a query. The caller owns the record that is returned.
    QSqlRecord values;
    for (const auto &column : columns) {
        QSqlField field(column.first, column.second.type());
        field.setValue(column.second);
        values.append(field);
    }
    auto *record = new T();
    record->loadRecord(values);
    return record;
}

// Fills the class-wide list without a database. The pointer is taken by reference so that the
// static member itself gets the new model, and this has to happen before the form is created.
template<typename Model, typename T> void install(Model *&one, const QList<T *> &records)
{
    one = new Model();
    // Keyed by id and thus sorted by it; of two records with the same id only the later would
    // remain.
    QMap<int, Record *> map;
    for (T *record : records)
        map.insert(record->id(), record);
    one->setMap(map);
}

PaymentType *type(int id, const QString &name, int fiscal)
{
    return row<PaymentType>({ { "id", id }, { "name", name }, { "fiscal_id", fiscal } });
}

PaymentTerminal *terminal(int id, const QString &name)
{
    return row<PaymentTerminal>({ { "id", id }, { "name", name }, { "deleted", 0 } });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first argument names the target folder; without it the pictures go to "screenshots"
    // under the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    // If the style sheet cannot be opened, the pictures are still taken, in the default look.
    QFile style(QStringLiteral(":/style/pos.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    install(PaymentTypeModel::one,
            QList<PaymentType *> { type(1, QStringLiteral("Gotovina"), 0), type(2, QStringLiteral("Virman"), 4),
                                   type(3, QStringLiteral("Kartica"), 3), type(4, QStringLiteral("Virman/Rate"), 4),
                                   type(5, QStringLiteral("Kartica/Rate"), 3) });
    install(PaymentTerminalModel::one,
            QList<PaymentTerminal *> { terminal(1, QStringLiteral("CKB POS")), terminal(2, QStringLiteral("NLB POS")),
                                       terminal(3, QStringLiteral("Hipotekarna banka")) });

    PaymentWizardForm form;
    form.resize(480, 420);
    form.show();
    auto *types = form.findChild<QListView *>(QStringLiteral("type"));
    // Rows count from 0, so this picks the third one.
    types->setCurrentIndex(types->model()->index(2, 1));
    Screenshot::settle();
    Screenshot::save(&form, QDir(out).filePath(QStringLiteral("placanje-vrsta.png")));

    // The same button leads through all pages, so it is looked up once. Each page is filled in and
    // settled before its picture is saved.
    auto *next = form.findChild<QPushButton *>(QStringLiteral("next"));
    next->click();
    auto *terminals = form.findChild<QListView *>(QStringLiteral("terminal"));
    terminals->setCurrentIndex(terminals->model()->index(1, 1));
    form.findChild<QLineEdit *>(QStringLiteral("reference"))->setText(QStringLiteral("4821"));
    Screenshot::settle();
    Screenshot::save(&form, QDir(out).filePath(QStringLiteral("placanje-terminal.png")));

    next->click();
    // The three amounts are typed in to agree with each other: 20.00 less 15.30 leaves 4.70.
    form.findChild<QLineEdit *>(QStringLiteral("lineEdit_3"))->setText(QStringLiteral("15.30"));
    form.findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(QStringLiteral("20.00"));
    form.findChild<QLineEdit *>(QStringLiteral("lineEdit_4"))->setText(QStringLiteral("4.70"));
    Screenshot::settle();
    Screenshot::save(&form, QDir(out).filePath(QStringLiteral("placanje-iznos.png")));
    return 0;
}
