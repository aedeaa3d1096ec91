// Saves a picture of each page of the payment wizard over a few payment types and terminals, and of the
// instalment plan, delivery and buyer contact forms, and of the discount dialog.
#include "catalogue/adddiscountform.h"
#include "catalogue/discountmodel.h"
#include "database/contact.h"
#include "documents/address.h"
#include "documents/city.h"
#include "documents/citymodel.h"
#include "documents/country.h"
#include "documents/countrymodel.h"
#include "documents/deliveryaddressform.h"
#include "documents/deliverytype.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentcontactform.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/installmentgeneratorform.h"
#include "documents/installmentmodel.h"
#include "documents/paymentterminalmodel.h"
#include "documents/paymenttypemodel.h"
#include "sale/paymentwizardform.h"

#include "screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSqlField>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// A record filled as from a result row.
template<typename T> T *row(const QList<QPair<QString, QVariant>> &columns)
{
    // Builds the record field by field in list order, so no database is needed. A column left out
    // of the list is absent from the record, which differs from one that is present and null.
    QSqlRecord values;
    for (const auto &column : columns) {
        // The field type comes from the variant: an int literal such as 1 gives an integer column,
        // a QString a text one. A value must be written in the C++ type its column should have.
        QSqlField field(column.first, column.second.type());
        field.setValue(column.second);
        values.append(field);
    }
    auto *record = new T();
    record->loadRecord(values);
    return record;
}

// Puts a new model behind the static pointer of the model class and fills it from records, keyed
// by their id. The old value of the pointer is overwritten without being looked at, so main()
// calls this once for each model, before the first form that needs it is built.
template<typename Model, typename T> void install(Model *&one, const QList<T *> &records)
{
    one = new Model();
    // QMap sorts by id whatever the order of the list, and of two records with the same id only
    // the later one stays in the map.
    QMap<int, Record *> map;
    for (T *record : records)
        map.insert(record->id(), record);
    one->setMap(map);
}

// Carries three columns only. The instalment flag is not among them; main() adds it to type 4
// later, once the wizard has been pictured.
PaymentType *type(int id, const QString &name, int fiscal)
{
    return row<PaymentType>({ { "id", id }, { "name", name }, { "fiscal_id", fiscal } });
}

PaymentTerminal *terminal(int id, const QString &name)
{
    return row<PaymentTerminal>({ { "id", id }, { "name", name }, { "deleted", 0 } });
}

} // namespace

// Takes the forms one after another in a single process: install the tables, build the form, drive
// its child widgets, settle, save. The widgets are found by object name, and findChild returns
// null for an unknown one, so renaming a widget in a form means changing the string here too.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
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
    // Rows and columns count from zero: this is the third row, second column. The type must be
    // current before next is clicked.
    types->setCurrentIndex(types->model()->index(2, 1));
    Screenshot::settle();
    Screenshot::save(&form, QDir(out).filePath(QStringLiteral("placanje-vrsta.png")));

    auto *next = form.findChild<QPushButton *>(QStringLiteral("next"));
    next->click();
    auto *terminals = form.findChild<QListView *>(QStringLiteral("terminal"));
    terminals->setCurrentIndex(terminals->model()->index(1, 1));
    form.findChild<QLineEdit *>(QStringLiteral("reference"))->setText(QStringLiteral("4821"));
    Screenshot::settle();
    Screenshot::save(&form, QDir(out).filePath(QStringLiteral("placanje-terminal.png")));

    next->click();
    // The three texts agree, 20.00 - 15.30 = 4.70, because they are entered that way here. setText
    // emits textChanged but not textEdited, so a slot tied to the latter does not run.
    form.findChild<QLineEdit *>(QStringLiteral("lineEdit_3"))->setText(QStringLiteral("15.30"));
    form.findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(QStringLiteral("20.00"));
    form.findChild<QLineEdit *>(QStringLiteral("lineEdit_4"))->setText(QStringLiteral("4.70"));
    Screenshot::settle();
    Screenshot::save(&form, QDir(out).filePath(QStringLiteral("placanje-iznos.png")));

    install(CountryModel::one,
            QList<Country *> { row<Country>({ { "id", 1 }, { "name", QStringLiteral("Crna Gora") } }) });
    install(CityModel::one,
            QList<City *> { row<City>({ { "id", 1 }, { "name", QStringLiteral("Podgorica") } }),
                            row<City>({ { "id", 2 }, { "name", QStringLiteral("Bar") } }) });
    install(
        DeliveryTypeModel::one,
        QList<DeliveryType *> { row<DeliveryType>({ { "id", 1 }, { "name", QStringLiteral("Kurirska služba") } }) });

    // Plan over 90.00 paid with an instalment type: 4 instalments of 25.00.
    Document document;
    auto *deferred = new DocumentPayment();
    auto *instalments = static_cast<PaymentType *>(PaymentTypeModel::one->idMap.value(4));
    // Changes the record the model itself holds, not a copy, so the flag is there for whoever
    // looks up type 4 from here on.
    instalments->insert(QStringLiteral("installment"), 1);
    deferred->setPaymentType(instalments);
    deferred->setReceived(90.0);
    deferred->setAmount(90.0);
    document.payments->add(deferred);
    InstallmentGeneratorForm plan;
    plan.setCurrentDocument(&document);
    // The figures do not multiply out to the total: 4 x 25.00 is 100.00 against 90.00. Three full
    // instalments come to 75.00, which leaves 15.00.
    plan.findChild<QLineEdit *>(QStringLiteral("count"))->setText(QStringLiteral("4"));
    plan.findChild<QLineEdit *>(QStringLiteral("amount"))->setText(QStringLiteral("25.00"));
    // A click works on a button that is not yet visible, as long as it is enabled, so the
    // generator can run before the form is first shown.
    plan.findChild<QToolButton *>(QStringLiteral("generate"))->click();
    plan.show();
    Screenshot::settle();
    Screenshot::save(&plan, QDir(out).filePath(QStringLiteral("plan-otplate.png")));

    auto *address = row<Address>({ { "id", 1 },
                                   { "name", QStringLiteral("Marko Marković") },
                                   { "address", QStringLiteral("Bulevar Svetog Petra Cetinjskog 12") },
                                   { "city_id", 1 },
                                   { "country_id", 1 } });
    // Registers the document as an observer of the address; releaseShared() at the end of main()
    // is the matching call with the same pair.
    address->registerObserver(&document);
    DeliveryAddressForm delivery;
    delivery.setAddress(address);
    delivery.setType(DeliveryTypeModel::one->at(0));
    delivery.show();
    Screenshot::settle();
    Screenshot::save(&delivery, QDir(out).filePath(QStringLiteral("isporuka.png")));

    DocumentContactForm contact;
    contact.findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("Jelena Perović"));
    contact.findChild<QLineEdit *>(QStringLiteral("phone"))->setText(QStringLiteral("067 123 456"));
    // A save without the required numbers marks them red.
    contact.findChild<QToolButton *>(QStringLiteral("save"))->click();
    contact.show();
    Screenshot::settle();
    Screenshot::save(&contact, QDir(out).filePath(QStringLiteral("kontakt.png")));

    // The discount dialog on a discount that asks for a card number, added without one.
    install(DiscountModel::one,
            QList<Discount *> { row<Discount>({ { "id", 1 },
                                                { "name", QStringLiteral("Penzioneri") },
                                                { "type", QStringLiteral("O") },
                                                { "edit", 0 },
                                                { "percent", 10.0 } }),
                                row<Discount>({ { "id", 2 },
                                                { "name", QStringLiteral("Kartica lojalnosti") },
                                                { "type", QStringLiteral("O") },
                                                { "edit", 1 },
                                                { "percent", 15.0 },
                                                { "reference", QStringLiteral("Broj kartice") } }) });
    AddDiscountForm discount;
    discount.findChild<QComboBox *>(QStringLiteral("discount"))->setCurrentIndex(1);
    discount.show();
    discount.findChild<QToolButton *>(QStringLiteral("add"))->click();
    Screenshot::settle();
    Screenshot::save(&discount, QDir(out).filePath(QStringLiteral("popusti.png")));
    // Has to run before main() returns, while document is still alive: the locals are destroyed
    // only after this point, in reverse order of declaration.
    releaseShared(address, &document);
    return 0;
}
