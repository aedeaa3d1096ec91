/*
 * Reads one document's instalments from the database into a table model and answers a view's
 * requests for them. load collects the rows in a map keyed by id, hands the whole map to the base
 * class and only then records which document it belongs to. The cells are worked out on demand
 * from the records, and the row total is added up anew at each call. Writing the document id and
 * detaching the rows are both left to the ChildRows helpers.
 */
#include "installmentmodel.h"

#include "database/columncaptions.h"
#include "documents/childrows.h"
#include "documents/documentslog.h"

#include <QFont>

InstallmentModel::InstallmentModel(QObject *parent)
    : SyncTableTemplate<Installment>(parent)
{
    setObjectName(QStringLiteral("InstallmentModel"));
}

InstallmentModel::~InstallmentModel() = default;

void InstallmentModel::load(int documentId)
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje rata...";
    const QString statement = QStringLiteral("SELECT * FROM installment where document_id = ")
        + QString::number(documentId) + QStringLiteral(" ORDER BY id ASC");
    SqlQuery query(Baza::instance()->threadConnection());
    // Returning here, before the map is built, leaves the earlier rows and their document id as
    // they were.
    if (!query.exec(statement)) {
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja rata iz baze";
        return;
    }
    // The id is written into the rows about to be let go only after they are let go.
    QMap<int, Record *> map;
    while (query.next()) {
        auto *installment = new Installment();
        installment->loadRecord(query.record());
        // For an id not met before, value gives null and the delete does nothing. A repeated id
        // frees the earlier object, whose pointer the insert would otherwise overwrite and lose.
        delete map.value(installment->id());
        map.insert(installment->id(), installment);
    }
    setMap(map);
    setDocumentId(documentId);
}

double InstallmentModel::sum() const
{
    // The amounts are added as doubles without rounding, so a caller comparing the result with a
    // figure in cents must round first. A NULL amount counts as 0, and so does an empty list.
    double sum = 0;
    for (Record *row : rows)
        sum += row->value(QStringLiteral("amount")).toDouble();
    return sum;
}

void InstallmentModel::setDocumentId(int documentId)
{
    ChildRows::setDocumentId(*this, m_documentId, documentId);
}

void InstallmentModel::dbDetach()
{
    ChildRows::detach(*this, QStringLiteral("document_id"));
}

int InstallmentModel::columnCount(const QModelIndex &) const
{
    // Must agree with the seven captions in headerData and with cases 0 to 6 in data.
    return 7;
}

Qt::ItemFlags InstallmentModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemFlags(Qt::ItemIsEnabled) : Qt::ItemFlags(Qt::NoItemFlags);
}

QVariant InstallmentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return ColumnCaptions::caption(
        this, section, { "id", "dokument id", "datum rate", "iznos", "datum plaćanja", "napomena", "plaćena" });
}

QVariant InstallmentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Installment *installment = at(index.row());
    if (!installment)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return installment->id();
        case 1:
            return installment->value(QStringLiteral("document_id"));
        case 2:
            return installment->value(QStringLiteral("due_date"));
        case 3:
            // Shown with two decimals, so 12.5 appears as 12.50.
            return QString::number(installment->value(QStringLiteral("amount")).toDouble(), 'f', 2);
        case 4:
            return installment->value(QStringLiteral("payment_date"));
        case 5:
            return installment->value(QStringLiteral("note")).toString();
        case 6:
            // Worked out from the payment date: 0 while it is NULL, 2 once it is set, the same
            // numbers as Qt::Unchecked and Qt::Checked.
            return installment->value(QStringLiteral("payment_date")).isNull() ? 0 : 2;
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        switch (column) {
        case 2:
        case 5:
        case 6:
            return int(Qt::AlignCenter);
        case 0:
        case 1:
        case 3:
        case 4:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant();
        }
    case Qt::FontRole:
        if (column == 6)
            return QVariant();
        if (column == 3) {
            QFont font;
            // On Qt 5's weight scale 75 is QFont::Bold, so the amount stands out from the other
            // columns.
            font.setWeight(75);
            return font;
        }
        return QFont();
    default:
        return QVariant();
    }
}
