// The synchronising engine's handling of what the server sends back: location data, full snapshots, records the
// server stored, pulled documents, stock and cards.
#include "possync.h"

#include "catalogue/collection.h"
#include "catalogue/collectiongraph.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitem.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "catalogue/discount.h"
#include "catalogue/discountmodel.h"
#include "catalogue/item.h"
#include "catalogue/itembarcode.h"
#include "catalogue/itembarcodemodel.h"
#include "catalogue/itemmodel.h"
#include "catalogue/itemstock.h"
#include "catalogue/itemstockmodel.h"
#include "catalogue/remotestockmodel.h"
#include "catalogue/subjectmodel.h"
#include "catalogue/tax.h"
#include "catalogue/taxmodel.h"
#include "core/jobmonitor.h"
#include "database/subject.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "documents/deliverytype.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/opendocumentmodel.h"
#include "documents/paymentterminal.h"
#include "documents/paymentterminalmodel.h"
#include "documents/paymenttype.h"
#include "documents/paymenttypemodel.h"
#include "fiscal/fiscalprinter.h"
#include "sale/salelog.h"
#include "sale/snapshotapply.h"
#include "users/user.h"
#include "users/usermodel.h"

#include <QJsonArray>
#include <QMutexLocker>

#include <memory>

namespace {

// A two-decimal text of a price: prices that read the same on a receipt are the same price.
QString cents(double price)
{
    // For example, 9.999 and 10.0 both give "10.00", while 10.0 and 10.01 stay different.
    return QString::number(price, 'f', 2);
}

} // namespace

QString PosSync::errorText(const QJsonObject &object)
{
    // A missing level yields an empty JSON value, so a member without an error object or without
    // its text ends as an empty string.
    return object.value(QStringLiteral("error")).toObject().value(QStringLiteral("text")).toString();
}

// Compares the server's location data with the held store, saves it when it ranks higher, and then
// copies it into the held object. Reading and replacing the held store happen on this object's
// thread; the comparison and the database write stay on the caller's.
void PosSync::applyStore(const QJsonObject &store)
{
    monitor->startJob(QStringLiteral("Postavljanje podataka o lokaciji"), 1);
    QString localId;
    Subject local;
    bool hasLocal = false;
    // A copy of the held store is taken on its own thread, so that the comparison below does not
    // read a record another thread may be changing.
    runOnThreadOf(this, [&] {
        localId = storeId();
        if (Subject *held = this->store()) {
            local = *held;
            hasLocal = true;
        }
    });
    const int id = localId.toInt();
    // A differing id is logged and does not stop the update: the record below is built with the
    // local id, not with the one the server sent.
    if (store.value(QStringLiteral("id")).toVariant().toInt() != id)
        qCCritical(lcSale) << objectName() << "Aplikacija je podešena na pogrešan magacin" << localId;

    Subject received;
    // A local id of "12" gives 12; one that is not a number reads as 0 and becomes -1.
    received.insert(QStringLiteral("id"), id != 0 ? id : -1);
    received.insert(QStringLiteral("name"), store.value(QStringLiteral("name")).toString());
    received.insert(QStringLiteral("code"), store.value(QStringLiteral("code")).toString());
    received.insert(QStringLiteral("address"), store.value(QStringLiteral("adress")).toString());
    received.insert(QStringLiteral("vat"), store.value(QStringLiteral("vat")).toString());
    received.insert(QStringLiteral("status"), store.value(QStringLiteral("status")).toString());
    received.insert(QStringLiteral("type"), QStringLiteral("store"));
    if (hasLocal && local.id() != 0) {
        // The state is set before both the comparison and the save, as the held store has an id
        // and so counts as a stored row.
        received.setDBState(Record::InDatabaseFieldAdded);
        // Data that does not rank above the held store ends here: no write, no change of the held
        // object and no signal.
        if (!(received > local))
            return;
    }
    qCDebug(lcSale) << objectName() << "Ažuriram podatke o lokaciji";
    if (!received.dbSave())
        qCCritical(lcSale) << objectName() << "Podaci o lokaciji nisu sacuvani";
    // The held object is overwritten in place, so pointers to it stay valid. When no store is
    // held, the signal alone goes out.
    runOnThreadOf(this, [&] {
        if (Subject *held = this->store())
            *held = received;
        emit storeIdChanged(QString::number(received.id()));
    });
}

// Applies a full snapshot. Each table present in the reply is handed to the clone with its
// progress texts and, where the plain treatment is not enough, with its own steps: build turns
// JSON rows into records, fill completes them from the held rows, and adopt hands them to the
// model in slices. The result is the number of failures.
int PosSync::applyClone(const QJsonObject &jo)
{
    // The models are read on the main thread; the pointers never change after construction.
    SnapshotClone clone(monitor);
    // A table of the reply, when it has it.
    const auto table = [&clone, &jo](const QString &key, auto *model, const QString &compareText,
                                     const QString &saveText, SnapshotClone::Build build = SnapshotClone::Build(),
                                     SnapshotClone::Fill fill = SnapshotClone::Fill(),
                                     SnapshotClone::SlicedAdopt adopt = SnapshotClone::SlicedAdopt()) {
        // A missing key and an empty array differ: the missing key leaves the table out of the
        // clone, while the empty array is still handed over as a table without rows.
        if (!jo.contains(key) || !model)
            return;
        // The first matching form is taken. A fill passed without a build or an adopt would be
        // dropped by the last branch, which is why the tax table names the plain recordsFromJson
        // as its build.
        if (adopt)
            clone.addSliced(model, jo.value(key).toArray(), compareText, saveText, build, fill, adopt);
        else if (build)
            clone.add(model, jo.value(key).toArray(), compareText, saveText, build, fill);
        else
            clone.add(model, jo.value(key).toArray(), compareText, saveText);
    };
    table(QStringLiteral("payment_type"), paymentTypeModel(), QStringLiteral("Uporedjivanje vrsta placanja: %1 => %2"),
          QStringLiteral("Ažuriranje vrsta placanja"));
    table(QStringLiteral("subject"), subjectModel(), QStringLiteral("Uporedjivanje subjekata: %1 => %2"),
          QStringLiteral("Ažuriranje subjekata"));
    table(QStringLiteral("delivery_type"), deliveryTypeModel(),
          QStringLiteral("Uporedjivanje načina isporuke: %1 => %2"), QStringLiteral("Ažuriranje načina isporuke"));
    table(QStringLiteral("user"), userModel(), QStringLiteral("Uporedjivanje korisnika: %1 => %2"),
          QStringLiteral("Ažuriranje korisnika"), [](const QJsonArray &array, int first, int end) {
              // A build converts the rows from first up to, but not including, end. It can be
              // called for parts of the array, so it must not assume that it sees the whole table.
              QMap<int, Record *> map = SyncTableTemplate<User>::recordsFromJson(array, first, end);
              // As the user list's own update: no empty address is written, users without one hold null.
              for (Record *user : qAsConst(map)) {
                  if (user->value(QStringLiteral("email")).toString().isEmpty())
                      user->remove(QStringLiteral("email"));
              }
              return map;
          });
    table(QStringLiteral("payment_terminal"), paymentTerminalModel(),
          QStringLiteral("Upoređivanje platnih terminala: %1 => %2"),
          QStringLiteral("Ažuriranje platnih platnih terminala"));
    table(QStringLiteral("discount"), discountModel(), QStringLiteral("Upoređivanje popusta: %1 => %2"),
          QStringLiteral("Ažuriranje popusta"));
    table(QStringLiteral("tax"), taxModel(), QStringLiteral("Upoređivanje poreza: %1 => %2"),
          QStringLiteral("Ažuriranje poreza"), &SyncTableTemplate<Tax>::recordsFromJson,
          [](const QMap<int, Record *> &map, const QMap<int, Record *> &held) {
              // As the tax list's own update: fields the server leaves out keep their local values.
              for (Record *tax : map) {
                  // A tax that is not held here yet has nothing to take over and stays as it was
                  // sent.
                  if (Record *local = held.value(tax->id()))
                      tax->addMissingFields(local);
              }
          });
    table(QStringLiteral("collection"), collectionModel(), QStringLiteral("Upoređivanje grupa artikala: %1 => %2"),
          QStringLiteral("Ažuriranje grupa artikala"));
    table(QStringLiteral("collection_graph"), collectionGraphModel(),
          QStringLiteral("Upoređivanje grupa artikala (stablo) : %1 => %2"),
          QStringLiteral("Ažuriranje grupa artikala (stablo)"));
    ItemModel *items = itemModel();
    table(
        QStringLiteral("item"), items, QStringLiteral("Upoređivanje artikala: %1 => %2"),
        QStringLiteral("Ažuriranje artikala"),
        [items](const QJsonArray &array, int first, int end) {
            QMap<int, Record *> map = SyncTableTemplate<Item>::recordsFromJson(array, first, end);
            // Found before the lock is taken, so the lock covers a single comparison. A row
            // without fiscal_id reads as 0 and cannot raise the result.
            int highest = 0;
            for (const Record *item : qAsConst(map))
                highest = qMax(highest, item->value(QStringLiteral("fiscal_id")).toInt());
            // A number the server gave an article is never handed out again here.
            QMutexLocker lock(&items->fiscalIdLock);
            // The maximum can only grow, so parts may arrive in any order. With 40 held, rows
            // numbered 12 and 57 raise it to 57, while 12 and 30 leave it at 40.
            items->maxFiscalId = qMax(items->maxFiscalId, highest);
            return map;
        },
        SnapshotClone::Fill(), SnapshotClone::inSlices(items));
    ItemStockModel *stock = itemStockModel();
    // Read once on the model's thread and captured by value, so the build does not have to touch
    // the model from another thread.
    int stockId = 0;
    if (jo.contains(QStringLiteral("item_stock")) && stock)
        runOnThreadOf(stock, [&] { stockId = stock->stockId(); });
    // The stock index when the build can make it; written by the build, read by the job after it.
    struct StockIndex
    {
        QMultiMap<int, ItemStock *> index;
        bool made = false;
    };
    // Build and adopt are separate callables that may be copied; the shared pointer makes them see
    // the same index and the same flag.
    const auto prebuilt = std::make_shared<StockIndex>();
    table(
        QStringLiteral("item_stock"), stock, QStringLiteral("Upoređivanje zaliha: %1 => %2"),
        QStringLiteral("Ažuriranje zaliha"),
        [stockId, prebuilt](const QJsonArray &array, int first, int end) {
            // The server's rows are this store's stock.
            QMap<int, Record *> map = SyncTableTemplate<ItemStock>::recordsFromJson(array, first, end);
            // Turns false at the first row without item_id and stays false, since an index by item
            // would then be incomplete.
            bool items = true;
            for (Record *row : qAsConst(map)) {
                static_cast<ItemStock *>(row)->setSubjectId(stockId);
                items = items && row->contains(QStringLiteral("item_id"));
            }
            // Built whole, with every row's item: nothing after the build changes the index, so it is made here
            // while the job writes the table before. A row without its item takes the held row's in the
            // comparison; then, or when built in parts, the job makes it.
            if (first == 0 && end >= array.size() && items) {
                // With 1000 rows, a build of 0 to 1000 makes the index here. Builds of 0 to 500
                // and 500 to 1000 do not, because each sees half of the rows; the adopt step then
                // makes it from the full map.
                prebuilt->index = ItemStockModel::itemIndex(map);
                prebuilt->made = true;
            }
            return map;
        },
        SnapshotClone::Fill(),
        [stock, prebuilt](const QMap<int, Record *> &rows) {
            // The model's thread only takes the rows and their index.
            const QMultiMap<int, ItemStock *> index
                = prebuilt->made ? prebuilt->index : ItemStockModel::itemIndex(rows);
            // In slices: a sorted view of the stock takes a slice at a time.
            const auto sliced = std::make_shared<ItemStockModel::SlicedRows>(rows);
            // The returned callable is run repeatedly until the rows are taken. Progress lives in
            // the shared SlicedRows, so a copy of the callable continues where the other stopped;
            // lastNs carries over between calls, hence mutable.
            return [stock, sliced, index, lastNs = qint64(0)]() mutable {
                return SnapshotClone::forAWhile(
                    *sliced, lastNs, [&] { return stock->takeRowsSlice(*sliced, index, SnapshotClone::step); });
            };
        });
    table(QStringLiteral("item_barcode"), itemBarcodeModel(), QStringLiteral("Upoređivanje barcode : %1 => %2"),
          QStringLiteral("Ažuriranje artikala (barcode)"));
    table(QStringLiteral("collection_item"), collectionItemModel(),
          QStringLiteral("Upoređivanje artikala (stablo): %1 => %2"), QStringLiteral("Ažuriranje artikala (grupe)"));
    table(QStringLiteral("card"), cardModel(), QStringLiteral("Upoređivanje kartica : %1 => %2"),
          QStringLiteral("Ažuriranje kartica"));
    // A failing table does not stop the others: the failures add up.
    const int errors = clone.apply();
    // Groups and their graph come as separate tables, so the tree is loaded after all of them have
    // been applied. This also happens when some table failed.
    collectionModel()->loadTree();
    // Only now: the main thread runs the tree rebuild before the first release.
    clone.release();
    return errors;
}

// Stores a partner the server has accepted and adds it to the list. The result counts a refusal by
// the server: 1 with its text as the last error, otherwise 0. A failed local save is logged and
// also gives 0.
int PosSync::applyPushedSubject(const QJsonObject &subject)
{
    if (subject.contains(QStringLiteral("error"))) {
        setLastError(errorText(subject));
        return 1;
    }
    auto *stored = new Subject();
    stored->loadJsonObject(subject);
    if (!stored->dbSave()) {
        qCWarning(lcSale) << objectName() << "Partner sa servera nije sacuvan" << *stored;
        // The record has not reached the model yet, so it is still this method's to delete.
        delete stored;
        return 0;
    }
    SubjectModel *model = subjectModel();
    // The list belongs to the model's thread. The record is added after the save, so the list does
    // not show a partner that the database refused.
    runOnThreadOf(model, [&] { model->add(stored, false); });
    return 0;
}

// The barcode counterpart of applyPushedSubject(), with the same results: 1 when the server
// refused, 0 otherwise, including a failed local save.
int PosSync::applyPushedBarcode(const QJsonObject &barcode)
{
    if (barcode.contains(QStringLiteral("error"))) {
        setLastError(errorText(barcode));
        return 1;
    }
    auto *stored = new ItemBarcode();
    stored->loadJsonObject(barcode);
    if (!stored->dbSave()) {
        qCWarning(lcSale) << objectName() << "Barkod sa servera nije sacuvan" << *stored;
        delete stored;
        return 0;
    }
    ItemBarcodeModel *model = itemBarcodeModel();
    // Added on the model's thread and after the save, so a barcode the database refused is deleted
    // above and never listed.
    runOnThreadOf(model, [&] { model->add(stored, false); });
    return 0;
}

// Handles the parts of a pull reply independently: documents first, then stock, then the card. A
// reply may carry several of them. An error object in the card is the one case that returns 1; by
// then documents and stock have already been applied.
int PosSync::applyPull(const QJsonObject &jo)
{
    // Pairs of reply member and progress text. The order is the order of loading, which matters
    // when a reply has more than one, since each is loaded into the same current document.
    static const QList<QPair<QString, QString>> documents {
        { QStringLiteral("estimate"), QStringLiteral("Ucitavanje dokumenta") },
        { QStringLiteral("proinvoice"), QStringLiteral("Ucitavanje Predračuna") },
        { QStringLiteral("invoice"), QStringLiteral("Ucitavanje Fakture") },
        { QStringLiteral("service"), QStringLiteral("Ucitavanje Servisnog naloga") },
    };
    for (const auto &document : documents) {
        const QJsonValue value = jo.value(document.first);
        // A member sent as null is treated like one that is absent, so it does not touch the
        // current document.
        if (value.isUndefined() || value.isNull())
            continue;
        monitor->startJob(document.second, 1);
        // The current document and its views belong to the main thread.
        const QJsonObject object = value.toObject();
        runOnThreadOf(this, [&] { loadDocumentFromJson(object, false); });
    }
    if (jo.contains(QStringLiteral("item_stock")))
        applyPulledStock(jo.value(QStringLiteral("item_stock")).toArray());
    if (!jo.contains(QStringLiteral("card")))
        return 0;
    const QJsonObject card = jo.value(QStringLiteral("card")).toObject();
    if (card.contains(QStringLiteral("error"))) {
        setLastError(tr("Greska citanja kartice: %1").arg(errorText(card)));
        return 1;
    }
    applyPulledCard(card);
    return 0;
}

// Works in two passes: the rows are built from JSON on the calling thread, then their items are
// looked up and the finished list is handed over on the model's thread.
void PosSync::applyPulledStock(const QJsonArray &rows)
{
    QList<ItemStock *> list;
    for (const QJsonValue &value : rows) {
        const QJsonObject element = value.toObject();
        auto *row = new ItemStock();
        row->loadJsonObject(element);
        // The store is a bare record with just the name the server sent. It is attached to its row
        // for display and is not saved here.
        auto *store = new Subject();
        store->insert(QStringLiteral("name"), element.value(QStringLiteral("store")).toString());
        row->attachedStore = store;
        list.append(row);
    }
    ItemModel *items = itemModel();
    RemoteStockModel *model = remoteStockModel();
    runOnThreadOf(model, [&] {
        for (int i = 0; i < list.size(); ++i) {
            // The first loop appended one row per element, so index i means the same row in both
            // lists. Going through QVariant accepts the id as a number or as text: 17 and "17"
            // both give 17.
            const int id = rows.at(i).toObject().value(QStringLiteral("id")).toVariant().toInt();
            // An item the catalogue does not have gives a row of item 0.
            list.at(i)->setItemId(items->idMap.contains(id) ? id : 0);
        }
        model->setStockList(list);
    });
}

// Decides by the local row whether the received card is inserted, updates the row or needs no
// write, and then makes it the current card. After a failed save the current card stays as it was
// and the error text is set.
void PosSync::applyPulledCard(const QJsonObject &object)
{
    auto *received = new Card();
    received->loadJsonObject(object);
    Card local;
    // An empty record after the select means that no local row has this id, so the card is new
    // here.
    local.dbSelect(received->id());
    bool current = false;
    if (local.isEmpty()) {
        if (received->dbSave())
            current = true;
        else
            setLastError(tr("Greska cuvanja nove kartice"));
    } else {
        qCDebug(lcSale) << objectName() << "Kartica postoji i lokalno " << local;
        if (*received > local) {
            qCWarning(lcSale) << "kartica je izmijenjena, potrebno je azurirati" << *received;
            // The record was built from JSON, so it is marked as having a row before the save; the
            // new card above is saved without this mark.
            received->setDBState(Record::InDatabase);
            if (received->dbSave())
                current = true;
            else
                setLastError(tr("Greska cuvanja kartice"));
        } else {
            // The local row is not older, so nothing is written, yet the received record still
            // becomes the current card.
            current = true;
        }
    }
    if (!current) {
        // Here the record has been handed to nobody, so it is deleted. On the other path it goes
        // to setCurrentCard() and must not be touched afterwards.
        delete received;
        return;
    }
    runOnThreadOf(this, [&] { setCurrentCard(received); });
}

// Adds a received document to the current one instead of replacing it: lines and payments are
// merged with those already there, and the note is appended. It works on the current document and
// the models directly, so it must run on their thread, as applyPull() arranges. With localPrices
// the catalogue's price wins over the sent one. Lines that cannot be used are reported and
// skipped, and the rest still loads.
void PosSync::loadDocumentFromJson(QJsonObject e, bool localPrices)
{
    Document *d = document();
    if (!d) {
        qCCritical(lcSale) << objectName() << "Nema tekuceg dokumenta za ucitavanje";
        return;
    }

    const int customerId = e.value(QStringLiteral("customer_id")).toInt();
    // Both a missing customer and one not found in the database end as customer 0, so a customer
    // set on the document earlier does not remain; the second case is also logged.
    if (customerId == 0) {
        d->setCustomerId(0);
    } else {
        Subject customer;
        customer.dbSelect(customerId);
        if (customer.isEmpty()) {
            qCCritical(lcSale) << objectName() << "Klijent nije pronadjen " << customerId;
            d->setCustomerId(0);
        } else {
            d->setCustomerId(customer.id());
        }
    }

    // An empty text or a zero number leaves the document's own value in place. Status differs: it
    // is overwritten whenever the key is present.
    const QString description = e.value(QStringLiteral("description")).toString();
    if (!description.isEmpty())
        d->insert(QStringLiteral("description"), description);
    const int number = e.value(QStringLiteral("number")).toInt();
    if (number != 0)
        d->insert(QStringLiteral("number"), number);
    if (e.contains(QStringLiteral("status")))
        d->insert(QStringLiteral("status"), e.value(QStringLiteral("status")).toString());
    const int remoteId = e.value(QStringLiteral("remote_id")).toInt();
    if (remoteId != 0)
        d->insert(QStringLiteral("remote_id"), remoteId);
    const QString code = e.value(QStringLiteral("code")).toString();
    if (!code.isEmpty())
        d->insert(QStringLiteral("code"), code);
    // The sent note goes on a new line under the existing one: "A" and "B" become "A\nB", while an
    // empty note simply becomes "B".
    QString note = d->note();
    if (!note.isEmpty())
        note += QLatin1Char('\n');
    note += e.value(QStringLiteral("note")).toString();
    d->insert(QStringLiteral("note"), note);

    for (const QJsonValue &value : e.value(QStringLiteral("documentItem")).toArray()) {
        const QJsonObject element = value.toObject();
        const int itemId = element.value(QStringLiteral("item_id")).toVariant().toInt();
        auto *item = static_cast<Item *>(itemModel()->idMap.value(itemId));
        if (!item) {
            setLastError(tr("Nije pronadjen artikal %1").arg(itemId));
            continue;
        }
        const double catalogue = item->price();
        // The catalogue's price must be positive when it is the one to be used. With catalogue 0
        // and a sent price of 5, the line is skipped under localPrices and otherwise sold at 5.
        if (localPrices && catalogue <= 0) {
            setLastError(tr("Cijena artikla nije ispravna %1 %2").arg(item->name()).arg(catalogue, 0, 'g', 6));
            continue;
        }
        // Created after the checks that skip an element, so those early exits have nothing to
        // delete.
        auto *line = new DocumentItem();
        line->setQuantity(1);
        line->setItemId(itemId);
        line->setQuantity(element.value(QStringLiteral("quantity")).toVariant().toDouble());

        const QVariant sent = element.value(QStringLiteral("price")).toVariant();
        bool priced = false;
        // The flag separates a price of 0 that was really sent from one that is missing or
        // unreadable; both would convert to 0.
        const double sentPrice = sent.toDouble(&priced);
        // A line sent without a readable price keeps the catalogue's rather than becoming free.
        if (priced && cents(sentPrice) != cents(catalogue)) {
            // With catalogue 10 and sent 9.5, the line gets 9.5 and a warning is logged; under
            // localPrices it keeps 10 and the difference becomes the last error. Prices equal to
            // two decimals come through neither branch.
            if (!localPrices) {
                qCWarning(lcSale).noquote()
                    << objectName()
                    << tr("Cijena artikla %1 od %2 nije ista kao na uvezenom dokumentu %3, koristim poslatu cijenu")
                           .arg(item->name())
                           .arg(catalogue, 0, 'g', 6)
                           .arg(sent.toString());
                line->setPrice(sentPrice);
            } else {
                setLastError(tr("Cijena artikla %1 od %2 nije ista kao na uvezenom dokumentu %3, koristim lokalnu")
                                 .arg(item->name())
                                 .arg(catalogue, 0, 'g', 6)
                                 .arg(sent.toString()));
            }
        }

        if (element.value(QStringLiteral("discount")).toVariant().toDouble() != 0) {
            const QJsonValue given = element.value(QStringLiteral("documentItemDiscount"));
            // The server may send one discount as a bare object or several as an array; the object
            // is wrapped so that the loop handles both. Anything else gives an empty array and no
            // discount.
            const QJsonArray discounts = given.isObject() ? QJsonArray { given } : given.toArray();
            for (const QJsonValue &entry : discounts) {
                const QJsonObject received = entry.toObject();
                const int discountId = received.value(QStringLiteral("discount_id")).toInt();
                auto *held = static_cast<Discount *>(discountModel()->idMap.value(discountId));
                if (!held) {
                    setLastError(tr("Nije pronadjen popust %1").arg(discountId));
                    // Drops this discount alone; the line and its other discounts are still
                    // loaded.
                    continue;
                }
                // The document's amount goes on a copy: the catalogue's discount stays as it is.
                Discount discount(*held);
                discount.insert(QStringLiteral("amount"),
                                received.value(QStringLiteral("amount")).toVariant().toDouble());
                line->applyDiscount(&discount);
            }
        }

        // Merging may fold the line into one already held, so the rows are searched afterwards to
        // learn whether the document kept this object or it is still to be deleted here.
        d->items->merge(line);
        // A line that cancels one held is not taken.
        if (!d->items->rows.contains(line))
            delete line;
        d->validate();
    }

    // Payments come after the lines because each is merged against the document's total, which has
    // to include every loaded line.
    for (const QJsonValue &value : e.value(QStringLiteral("documentPayment")).toArray()) {
        const QJsonObject element = value.toObject();
        auto *payment = new DocumentPayment();
        payment->setReceived(element.value(QStringLiteral("price")).toVariant().toDouble());
        payment->setPaymentType(static_cast<PaymentType *>(
            paymentTypeModel()->idMap.value(element.value(QStringLiteral("payment_type_id")).toInt())));
        d->payments->merge(payment, d->total());
    }

    d->validate();
    // Saved after the last validation. A failed save is logged and does not stop the rest, so the
    // loaded document is still checked and shown.
    if (!openDocumentModel()->saveCurrent())
        qCCritical(lcSale) << objectName() << "Ucitani dokument nije sacuvan" << d->id();
    verifyItems(d);
    // Sent last, so that listeners meet a document that is complete and validated.
    emit documentChanged(d);
}
