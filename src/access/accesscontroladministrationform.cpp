/*
 * Builds an administration screen with a list of subjects beside two SQL tables: the current
 * subject's properties and its access records. The list runs on the shared SubjectModel, and a
 * change of its current row goes to subjectSelected, which filters and loads both tables. Two
 * buttons add and delete subjects through the same model. cardRead takes a card code: one that has
 * an owner moves the list to that owner, while another is stored, once confirmed, among the
 * current subject's properties, so it depends on the filter the selection has set.
 */
#include "accesscontroladministrationform.h"

#include "access/accesslog.h"
#include "catalogue/subjectmodel.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "database/subject.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Hides every column of the view but those named.
void showOnly(QTableView *view, const QSqlRecord &record, const QStringList &names)
{
    // Positions in the record and the view agree because the view shows the model the record came
    // from: field 2 decides on column 2. A name the record lacks has no effect.
    for (int column = 0; column < record.count(); ++column)
        view->setColumnHidden(column, !names.contains(record.fieldName(column)));
}

bool confirmed(const QString &title, const QString &label, const QString &okText, const QString &cancelText)
{
    Prompt::Question question;
    question.kind = Prompt::Confirm;
    question.title = title;
    question.label = label;
    question.okText = okText;
    question.cancelText = cancelText;
    return Prompt::ask(question).accepted;
}

} // namespace

AccessControlAdministrationForm::AccessControlAdministrationForm(QWidget *parent)
    : QWidget(parent)
{
    // Closing destroys the form together with the two SQL models it owns, so a pointer kept
    // elsewhere must be able to notice that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("AccessControlAdmministrationForm"));
    setWindowTitle(QStringLiteral("Kontrola pristupa - podesavanja"));
    resize(844, 668);

    auto *top = new QHBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    top->addWidget(splitter);

    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    auto *buttons = new QHBoxLayout();
    auto *add = new QPushButton(QIcon(QStringLiteral(":/RES/Add.png")), QStringLiteral("Dodaj"), left);
    add->setObjectName(QStringLiteral("btnNewSubject"));
    auto *remove = new QPushButton(QIcon(QStringLiteral(":/RES/Erase.png")), QStringLiteral("Obrisi"), left);
    remove->setObjectName(QStringLiteral("btnDeleteSubject"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    leftLayout->addLayout(buttons);
    auto *subjects = new QGroupBox(QStringLiteral("Subjekti"), left);
    auto *subjectsLayout = new QVBoxLayout(subjects);
    m_subjects = new QTableView(subjects);
    m_subjects->setObjectName(QStringLiteral("subject"));
    m_subjects->setSelectionMode(QAbstractItemView::SingleSelection);
    m_subjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_subjects->horizontalHeader()->setStretchLastSection(true);
    subjectsLayout->addWidget(m_subjects);
    leftLayout->addWidget(subjects, 2);

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    auto *properties = new QGroupBox(QStringLiteral("Osobine"), right);
    auto *propertiesLayout = new QVBoxLayout(properties);
    m_properties = new QTableView(properties);
    m_properties->setObjectName(QStringLiteral("property"));
    m_properties->setSelectionMode(QAbstractItemView::SingleSelection);
    m_properties->horizontalHeader()->setStretchLastSection(true);
    propertiesLayout->addWidget(m_properties);
    rightLayout->addWidget(properties);
    auto *cards = new QGroupBox(QStringLiteral("Kartice"), right);
    auto *cardsLayout = new QVBoxLayout(cards);
    m_records = new QTableView(cards);
    m_records->setObjectName(QStringLiteral("document"));
    m_records->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_records->setAlternatingRowColors(true);
    m_records->setSelectionMode(QAbstractItemView::SingleSelection);
    m_records->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cardsLayout->addWidget(m_records);
    rightLayout->addWidget(cards);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    SubjectModel *model = SubjectModel::instance();
    m_subjects->setModel(model);
    // Leaves columns 0 and 1 in view; with four columns, 2 and 3 would be hidden. cardRead sets
    // its current index in column 1, one of the visible ones.
    for (int column = 0; column < model->columnCount(); ++column)
        m_subjects->setColumnHidden(column, column > 1);
    m_subjects->resizeColumnsToContents();
    // Must follow setModel, which gives the view a new selection model. The signal comes when the
    // row changes, not on a move between cells of the same row.
    connect(m_subjects->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { subjectSelected(current); });

    const QSqlDatabase db = Baza::instance()->threadConnection();
    m_propertyModel = new QSqlTableModel(this, db);
    m_propertyModel->setTable(QStringLiteral("subject_property"));
    // An edited cell is held back until the user moves to another row; cardRead does not wait for
    // that and submits by itself.
    m_propertyModel->setEditStrategy(QSqlTableModel::OnRowChange);
    m_propertyModel->setHeaderData(m_propertyModel->fieldIndex(QStringLiteral("name")), Qt::Horizontal,
                                   QStringLiteral("osobina"));
    m_propertyModel->setHeaderData(m_propertyModel->fieldIndex(QStringLiteral("value")), Qt::Horizontal,
                                   QStringLiteral("vrijednost"));
    m_properties->setModel(m_propertyModel);
    showOnly(m_properties, m_propertyModel->record(), { QStringLiteral("name"), QStringLiteral("value") });

    m_recordModel = new QSqlRelationalTableModel(this, db);
    m_recordModel->setTable(QStringLiteral("access_record"));
    const int subjectColumn = m_recordModel->fieldIndex(QStringLiteral("subject_id"));
    const int gateColumn = m_recordModel->fieldIndex(QStringLiteral("gate_id"));
    // fieldIndex gives -1 when the table or its column cannot be read. Relations, headings and
    // sorting are then skipped, and subjectSelected makes the same test before it loads records.
    if (subjectColumn >= 0) {
        // Shows names in place of ids. The default join is an inner one, so a record is listed
        // only if both its subject and its gate have a row in the related tables.
        m_recordModel->setRelation(
            subjectColumn, QSqlRelation(QStringLiteral("subject"), QStringLiteral("id"), QStringLiteral("name")));
        m_recordModel->setRelation(
            gateColumn, QSqlRelation(QStringLiteral("object"), QStringLiteral("id"), QStringLiteral("name")));
        m_recordModel->setHeaderData(subjectColumn, Qt::Horizontal, QStringLiteral("subjekat"));
        m_recordModel->setHeaderData(gateColumn, Qt::Horizontal, QStringLiteral("kapija"));
        m_recordModel->setHeaderData(m_recordModel->fieldIndex(QStringLiteral("access_time")), Qt::Horizontal,
                                     QStringLiteral("datum"));
        m_recordModel->setHeaderData(m_recordModel->fieldIndex(QStringLiteral("pid")), Qt::Horizontal,
                                     QStringLiteral("uparen"));
        // Only stores the order, highest id first; the select in subjectSelected applies it.
        m_recordModel->setSort(m_recordModel->fieldIndex(QStringLiteral("id")), Qt::DescendingOrder);
    }
    m_records->setModel(m_recordModel);
    // Has to run before the first select, while the record still carries the table's own field
    // names. Once the relations are resolved, subject_id and gate_id come back under other names
    // and would be hidden.
    showOnly(m_records, m_recordModel->record(),
             { QStringLiteral("id"), QStringLiteral("subject_id"), QStringLiteral("gate_id"), QStringLiteral("pid"),
               QStringLiteral("access_time") });

    // Connects the on_..._clicked slots by object name, so both buttons must already exist as
    // descendants of the form and be named btnNewSubject and btnDeleteSubject.
    QMetaObject::connectSlotsByName(this);
}

AccessControlAdministrationForm::~AccessControlAdministrationForm() = default;

// Points both tables at the subject of the chosen row. If the model has no subject there, it
// returns early and the tables keep what they showed before.
void AccessControlAdministrationForm::subjectSelected(QModelIndex index)
{
    SubjectModel *model = SubjectModel::instance();
    const Subject *subject = model->at(index.row());
    if (!subject) {
        qCDebug(lcAccess) << objectName() << "invalid list index " << index.row();
        return;
    }
    const QString filter = QStringLiteral("subject_id = %1").arg(subject->id());
    m_propertyModel->setFilter(filter);
    // Needed for the first selection: setFilter reloads by itself only when the model already
    // holds rows.
    m_propertyModel->select();
    m_properties->resizeColumnsToContents();
    if (m_recordModel->fieldIndex(QStringLiteral("subject_id")) >= 0) {
        // The column is qualified because the relations join further tables into this query.
        m_recordModel->setFilter(QStringLiteral("access_record.subject_id = %1").arg(subject->id()));
        m_recordModel->select();
        m_records->resizeColumnsToContents();
    }
}

void AccessControlAdministrationForm::on_btnNewSubject_clicked()
{
    auto *subject = new Subject();
    subject->setName(QStringLiteral("Novi subjekat"));
    // Saving comes first because the property row below refers to the subject's id. Until the save
    // succeeds the object belongs to this method, which deletes it on failure.
    if (!subject->dbSave()) {
        qCCritical(lcAccess) << objectName() << "Greska dodavanja subjekta";
        delete subject;
        return;
    }
    SubjectModel::instance()->add(subject);
    SqlQuery zone(Baza::instance()->threadConnection());
    zone.prepare(QStringLiteral("INSERT INTO subject_property(`subject_id`,`name`,`value`) VALUES (:sId,'zona','1')"));
    zone.bindValue(QStringLiteral(":sId"), subject->id());
    // A failure here is only logged; the subject stays saved and listed, without its zona
    // property.
    if (!zone.exec())
        qCCritical(lcAccess) << objectName() << "Greska upisa zone" << subject->id();
    m_subjects->scrollToBottom();
}

void AccessControlAdministrationForm::on_btnDeleteSubject_clicked()
{
    const QModelIndex current = m_subjects->currentIndex();
    if (!current.isValid()) {
        qCCritical(lcAccess) << objectName() << "Odaberite subjekat koji zelite da obrisete";
        return;
    }
    if (!confirmed(QStringLiteral("Brisanje subjekta"), QStringLiteral("Da li želite da obrišete subjekta?"),
                   QStringLiteral("Obriši"), QStringLiteral("Odustani")))
        return;
    SubjectModel *model = SubjectModel::instance();
    Subject *subject = model->at(current.row());
    // The row leaves the list only after the database delete has succeeded, so a failed delete
    // keeps the subject visible.
    if (subject && subject->dbDelete()) {
        model->removeRecord(subject);
        qCDebug(lcAccess) << objectName() << "Korisnik obrisao zapis";
        return;
    }
    qCCritical(lcAccess) << objectName() << "Greska brisanja zapisa";
}

void AccessControlAdministrationForm::cardRead(QString code)
{
    qCDebug(lcAccess) << objectName() << " zahtjev upisa kartice " << code;
    SqlQuery lookup(Baza::instance()->threadConnection());
    lookup.prepare(QStringLiteral("SELECT subject_id FROM subject_property WHERE name = 'kartica' AND value = :code"));
    lookup.bindValue(QStringLiteral(":code"), code);
    // A code that already has an owner is never written again, only shown. If the lookup gives 17
    // and row 4 holds the subject with id 17, row 4 becomes current, which also loads its tables
    // through subjectSelected.
    if (lookup.exec() && lookup.next()) {
        const int owner = lookup.value(0).toInt();
        SubjectModel *model = SubjectModel::instance();
        for (int row = 0; row < model->rows.size(); ++row) {
            if (model->rows.at(row)->id() == owner) {
                m_subjects->setCurrentIndex(model->index(row, 1));
                return;
            }
        }
        // The owner is in the database but not in the list; stopping here keeps the card from
        // being given to a second subject.
        qCCritical(lcAccess) << objectName() << "kartica pronadjena ali nema vlasnika" << code;
        return;
    }

    const QModelIndex current = m_subjects->currentIndex();
    const Subject *subject = current.isValid() ? SubjectModel::instance()->at(current.row()) : nullptr;
    if (!subject) {
        qCCritical(lcAccess) << objectName() << "prvo odaberite subjekat";
        return;
    }
    if (!confirmed(QStringLiteral("Izmjena kartice"), QStringLiteral("Da li želite da sačuvate izmjene"),
                   QStringLiteral("Sačuvaj"), QStringLiteral("Odustani"))) {
        qCDebug(lcAccess) << objectName() << "Otkazan upis kartice " << code;
        return;
    }
    const int nameColumn = m_propertyModel->fieldIndex(QStringLiteral("name"));
    const int valueColumn = m_propertyModel->fieldIndex(QStringLiteral("value"));
    int found = -1;
    // Searches just the current subject's properties, since subjectSelected has filtered the
    // model. The first name that begins with kartica ends the loop: with zona in row 0 and kartica
    // in row 1, found is 1.
    for (int row = 0; row < m_propertyModel->rowCount() && found < 0; ++row) {
        if (m_propertyModel->index(row, nameColumn).data().toString().startsWith(QLatin1String("kartica")))
            found = row;
    }
    if (found >= 0) {
        // Overwrites the code in place, so a new card replaces the subject's earlier one.
        m_propertyModel->setData(m_propertyModel->index(found, valueColumn), code);
    } else {
        QSqlRecord row = m_propertyModel->record();
        // Leaves id out of the INSERT so that the database assigns it. The hidden subject_id has
        // to be set by hand, or the row would not belong to this subject.
        row.setGenerated(QStringLiteral("id"), false);
        row.setValue(QStringLiteral("subject_id"), subject->id());
        row.setValue(QStringLiteral("name"), QStringLiteral("kartica"));
        row.setValue(QStringLiteral("value"), code);
        m_propertyModel->insertRecord(0, row);
    }
    // Writes the change at once instead of on the next row change. After a failure, revertAll
    // drops the pending edit, so the view does not show a code that was not stored.
    if (!m_propertyModel->submitAll()) {
        qCCritical(lcAccess) << objectName() << "Kartica nije upisana" << code;
        m_propertyModel->revertAll();
        return;
    }
    qCDebug(lcAccess) << objectName() << "Upisana kartica " << code;
}
