/*
 * Runs the partner search dialog: a change of the typed text queries the subject table, the result
 * fills a query model behind the table, and the chosen row's id is looked up in the process-wide
 * partner list. selectedSubject is the outcome; it is recomputed on a row change, after a search
 * and once more on confirm, and a caller reads it after exec() returned Accepted. Keyboard focus
 * stays in the text field, so the arrow keys are passed on to the table from there. Adding a
 * partner runs an editor and then searches for the new name.
 */
#include "subjectsearchform.h"

#include "catalogue/subjectmodel.h"
#include "database/baza.h"
#include "database/subject.h"
#include "documents/subjecteditform.h"
#include "fiscal/fiscalprinter.h"
#include "gui/activeicon.h"
#include "gui/keyfit.h"
#include "poscore.h"
#include "sale/salelog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScroller>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Shared by all forms of the process; while it is empty, exec() runs the real dialog.
SubjectSearchForm::ExecHandler SubjectSearchForm::s_execHandler;

namespace {

// The object name matters: connectSlotsByName() ties a button named insert to on_insert_clicked().
// Without focus of its own, a clicked button leaves the cursor in the text field.
QToolButton *toolButton(QWidget *parent, const QString &objectName, const QString &text, const QString &shortcut,
                        const QString &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(text);
    b->setShortcut(QKeySequence(shortcut));
    b->setIcon(QIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel *infoLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Builds the widgets first and connects them last, since the connections by name need the named
// children and the table's selection model exists only once its model is set.
SubjectSearchForm::SubjectSearchForm(QDialog *parent)
    : QDialog(parent)
    , m_icon(new ActiveIcon(this))
    , m_model(new QSqlQueryModel(this))
{
    KeyFit::keepWhole(this);
    setWindowTitle(QStringLiteral("Pretraga subjekata"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    auto *layout = new QVBoxLayout(this);
    label_6 = new QLabel(QStringLiteral("id/naziv/pib/jmbg"), this);
    label_6->setObjectName(QStringLiteral("label_6"));
    layout->addWidget(label_6);

    auto *top = new QHBoxLayout();
    input = new QLineEdit(this);
    input->setObjectName(QStringLiteral("input"));
    filterButton = toolButton(this, QStringLiteral("filter"), QStringLiteral("[F3]\nFiltriraj"), QStringLiteral("F3"),
                              QStringLiteral(":/RES/Funnel.png"));
    insert = toolButton(this, QStringLiteral("insert"), QStringLiteral("[Insert]\nDodaj"), QStringLiteral("Ins"),
                        QStringLiteral(":/RES/Add.png"));
    top->addWidget(input);
    top->addWidget(filterButton);
    top->addWidget(insert);
    layout->addLayout(top);

    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setAlternatingRowColors(true);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->verticalHeader()->setVisible(false);
    // Keeps typing in the search field even after a row was clicked; next() and prev() reach the
    // table without focus.
    tableView->setFocusPolicy(Qt::NoFocus);
    QScroller::grabGesture(tableView->viewport(), QScroller::TouchGesture);
    tableView->setModel(m_model);
    layout->addWidget(tableView);

    auto *bottom = new QHBoxLayout();
    cancel = toolButton(this, QStringLiteral("cancel"), QStringLiteral("[Esc]\nOdustani"), QStringLiteral("Esc"),
                        QStringLiteral(":/RES/Back.png"));
    remove = toolButton(this, QStringLiteral("remove"), QStringLiteral("[Ctrl+R]\nPoništi"), QStringLiteral("Ctrl+R"),
                        QStringLiteral(":/RES/broom.png"));
    code = infoLabel(this, QStringLiteral("code"));
    name = infoLabel(this, QStringLiteral("name"));
    address = infoLabel(this, QStringLiteral("address"));
    confirm = toolButton(this, QStringLiteral("confirm"), QStringLiteral("[Enter]\nOdaberi"), QStringLiteral("Enter"),
                         QStringLiteral(":/RES/Apply.png"));
    for (QWidget *w :
         { static_cast<QWidget *>(cancel), static_cast<QWidget *>(remove), static_cast<QWidget *>(code),
           static_cast<QWidget *>(name), static_cast<QWidget *>(address), static_cast<QWidget *>(confirm) })
        bottom->addWidget(w);
    layout->addLayout(bottom);

    m_icon->setIcon(QIcon(QStringLiteral(":/RES/Add.png")));
    // Finds the on_..._clicked and on_tableView_doubleClicked slots through the children's object
    // names. A child created or renamed after this call would stay unconnected.
    QMetaObject::connectSlotsByName(this);
    // Every keystroke searches anew. setText() emits this signal too when it changes the text.
    connect(input, &QLineEdit::textChanged, this, &SubjectSearchForm::filter);
    connect(filterButton, &QToolButton::clicked, this, &SubjectSearchForm::filter);
    connect(m_icon, &ActiveIcon::iconChanged, insert, &QToolButton::setIcon);
    // Must follow setModel() above, which gives the view a new selection model; a connection to an
    // earlier one would no longer report row changes.
    connect(tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SubjectSearchForm::displayCurrentSubject, Qt::UniqueConnection);
    input->installEventFilter(this);
    // The model has no columns before the first search, so only the keys, labels and scroll bars
    // change here; filter() calls it again to hide the columns.
    if (ResponsiveWidget::isResponsive)
        responsive();
}

SubjectSearchForm::~SubjectSearchForm() = default;

// The installed handler gets the form itself and its return value stands in for the dialog code,
// so callers go on as after a real run.
int SubjectSearchForm::exec()
{
    if (s_execHandler)
        return s_execHandler(this);
    return QDialog::exec();
}

void SubjectSearchForm::setExecHandler(ExecHandler handler)
{
    s_execHandler = std::move(handler);
}

// Up and Down in the text field move the table's row instead. Returning true keeps the line edit
// from seeing them; all other events go to the base class.
bool SubjectSearchForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down) {
            next();
            return true;
        }
        if (key == Qt::Key_Up) {
            prev();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The table gets a key press of its own and moves the current row by its usual rules, which in
// turn fires currentRowChanged. sendEvent() delivers before it returns, so the event may live on
// the stack.
void SubjectSearchForm::prev()
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(tableView, &press);
}

void SubjectSearchForm::next()
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(tableView, &press);
}

// Runs the search and rebuilds all that depends on the result: hidden columns, chosen partner,
// widths. Column steps come after setQuery(), because a new result can change the columns.
void SubjectSearchForm::filter()
{
    qCDebug(lcSale) << objectName() << "Predtaga subjekata  " << input->text();
    // The typed text only ever travels as a bound value.
    const QString combined = Baza::dbType == QLatin1String("QSQLITE")
        ? QStringLiteral("COALESCE(id, '') || ':' || COALESCE(name, '') || ':' || COALESCE(code, '')")
        : QStringLiteral("CONCAT(COALESCE(id, ''), ':', COALESCE(name, ''), ':', COALESCE(code, ''))");
    QSqlQuery query(QSqlDatabase::database());
    // Only the fixed column expression is put into the text. Typing Ana binds %ana%, which finds a
    // row joined as 7:Ana doo:123 in lower case; an empty field binds %% and lists every row.
    // COALESCE keeps one null column from making the whole joined text null.
    query.prepare(QStringLiteral("SELECT * FROM subject WHERE LOWER(%1) LIKE ? ORDER BY id DESC").arg(combined));
    query.addBindValue(QStringLiteral("%") + input->text().toLower() + QStringLiteral("%"));
    if (!query.exec())
        qCDebug(lcSale) << objectName() << query.lastError().text();
    // Handed over after a failed run too, which leaves the list empty instead of showing the
    // previous hits.
    m_model->setQuery(query);
    hideTechnicalColumns();
    // A reset emits no row change: a partner of the previous list must not stay chosen.
    displayCurrentSubject();
    // With no current row after the reset, the Down key lands on the first hit, so confirming
    // right after typing takes it.
    next();
    // Has to come after hideTechnicalColumns(), which first makes every column visible again.
    if (ResponsiveWidget::isResponsive)
        responsive();
    tableView->resizeColumnsToContents();
    const int nameColumn = m_model->record().indexOf(QStringLiteral("name"));
    tableView->horizontalHeader()->setStretchLastSection(false);
    // The index is -1 when the result has no such column, and the header accepts only existing
    // sections.
    if (nameColumn >= 0)
        tableView->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    tableView->resizeRowsToContents();
    input->setFocus(Qt::OtherFocusReason);
}

// The view remembers hidden columns by position, so all are shown before the named ones are
// hidden; a name the table lacks is skipped.
void SubjectSearchForm::hideTechnicalColumns()
{
    const QSqlRecord columns = m_model->record();
    for (int column = 0; column < columns.count(); ++column)
        tableView->setColumnHidden(column, false);
    for (const char *hidden : { "version", "remote_id", "pid", "path" }) {
        const int column = columns.indexOf(QLatin1String(hidden));
        if (column >= 0)
            tableView->setColumnHidden(column, true);
    }
}

// Accepts with no partner, which differs from cancelling: DocumentSearchForm drops its customer
// filter on this result but keeps it after a reject.
void SubjectSearchForm::clear()
{
    selectedSubject = nullptr;
    accept();
}

// Starts from no choice, so an empty selection also empties the three labels. The labels and
// selectedSubject change together here.
void SubjectSearchForm::displayCurrentSubject()
{
    selectedSubject = nullptr;
    const QModelIndexList rows = tableView->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        const int idColumn = m_model->record().indexOf(QStringLiteral("id"));
        // The row is resolved through its id, not its position, because the partner list has an
        // order of its own. Without an id column the first column is read.
        const int id = m_model->data(m_model->index(rows.first().row(), qMax(idColumn, 0))).toInt();
        selectedSubject = SubjectModel::instance()->findOne(QStringLiteral("id"), id);
    }
    code->setText(selectedSubject ? selectedSubject->code() : QString());
    name->setText(selectedSubject ? selectedSubject->name() : QString());
    address->setText(selectedSubject ? selectedSubject->address() : QString());
}

// selectedSubject may still point to the last row shown, so a caller has to check the dialog code
// before using it.
void SubjectSearchForm::on_cancel_clicked()
{
    reject();
}

void SubjectSearchForm::on_confirm_clicked()
{
    // Reads the selection as it stands now instead of relying on the last row signal. With nothing
    // selected the dialog stays open and only logs.
    displayCurrentSubject();
    if (selectedSubject) {
        accept();
        return;
    }
    qCCritical(lcSale) << objectName() << "Nije odabran subjekat iz liste";
}

void SubjectSearchForm::on_tableView_doubleClicked(const QModelIndex &)
{
    on_confirm_clicked();
}

void SubjectSearchForm::on_remove_clicked()
{
    clear();
}

// The new partner belongs to this method until the engine has inserted it: cancelling deletes it,
// success leaves it alive.
void SubjectSearchForm::on_insert_clicked()
{
    auto *subject = new Subject();
    m_icon->clock();
    SubjectEditForm edit;
    edit.showSyncFields();
    edit.setWindowTitle(QStringLiteral("Izmjena/Dodavanje subjekta"));
    edit.setSubject(subject);
    // Editor and partner are the same objects in each round, so after a failed insert the user
    // gets the entered values back and can correct them or cancel.
    for (;;) {
        if (edit.exec() != QDialog::Accepted) {
            qCDebug(lcSale) << objectName() << "Korisnik otkazao dodavanje subjekta";
            m_icon->clear();
            delete subject;
            return;
        }
        qCDebug(lcSale) << objectName() << "Korisnik potvrdio dodavanje subjekta";
        PosCore *pos = PosCore::instance();
        if (pos && pos->insertSubject(subject)) {
            m_icon->success();
            const QString added = subject->name();
            input->setText(added);
            // Needed besides setText(), which emits nothing when the field already held this name.
            // The list is sorted by falling id, so among the matches the newest comes first.
            filter();
            return;
        }
        if (!pos)
            qCCritical(lcSale) << objectName() << "Subjekat nije unesen u bazu";
    }
}

// The narrow layout: keys without text, no code or address, fewer columns.
void SubjectSearchForm::responsive()
{
    for (QToolButton *b : { cancel, insert, confirm, filterButton, remove })
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    address->hide();
    code->hide();
    // Positions, not names: they follow the column order SELECT * returns, so a changed subject
    // table needs a matching change here.
    for (int column : { 6, 5, 4, 3, 1 })
        tableView->setColumnHidden(column, true);
    // The table is still moved by touch, through the scroller set up in the constructor.
    tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
