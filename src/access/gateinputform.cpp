/*
 * Takes four kinds of subject and the goods through one set of routines, driven by a Kind record
 * per subject. A subject comes in either from a completer or from the server's reply to a pushed
 * addition or edit, and both ways end in subjectAccepted. Confirming builds a Presence from the
 * accepted subjects and ticked goods. Pushes and documents share one command, so the form is
 * disabled while one is under way and commandFinished enables it again. The enabled state of a
 * kind's two buttons doubles as its mark of unsaved text.
 */
#include "gateinputform.h"

#include "access/accesslog.h"
#include "access/accesspush.h"
#include "access/presence.h"
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/subjectmodel.h"
#include "database/subject.h"
#include "documents/documentitemmodel.h"
#include "gui/commandbutton.h"
#include "gui/keyfit.h"
#include "io/command.h"
#include "io/commanddevice.h"
#include "registry/objectmodel.h"

#include <QCheckBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

// The order matters: buildTree creates the fields and sets each kind's type, the proxies filter by
// that type, and the completers need the proxies.
GateInputForm::GateInputForm(QWidget *parent)
    : QWidget(parent)
{
    KeyFit::keepWhole(this);
    m_device = new CommandDevice(this);
    // Subjects and documents go out through the same command, so this one slot takes both replies
    // and tells them apart by the keys in the reply.
    connect(m_device->command, &Command::finished, this, &GateInputForm::commandFinished);
    buildTree();

    connect(ItemModel::instance(), &QAbstractItemModel::modelReset, this, &GateInputForm::fillItems);
    // A synchronisation hands the catalogue over in slices after its reset.
    connect(ItemModel::instance(), &SyncTableModel::slicesTaken, this, &GateInputForm::fillItems);
    // Takes the items that are already there; the two connections above cover only later changes.
    fillItems();

    // Each kind sees the shared subject table through its own filter on the type column. The
    // filter matches a part of the text in either case, and an empty type would let every row
    // through, so the types must be set before this loop.
    for (Kind *kind : kinds()) {
        kind->list = new QSortFilterProxyModel(this);
        kind->list->setSourceModel(SubjectModel::instance());
        kind->list->setFilterKeyColumn(2);
        kind->list->setFilterCaseSensitivity(Qt::CaseInsensitive);
        kind->list->setFilterFixedString(kind->type);
    }
    // Column 1 holds the name and column 3 the code. Vehicles and trailers complete on the code
    // alone, since their name field is labelled for weight and capacity, which identifies nothing.
    addCompleter(m_company, m_company.name, 1);
    addCompleter(m_company, m_company.code, 3);
    addCompleter(m_driver, m_driver.name, 1);
    addCompleter(m_driver, m_driver.code, 3);
    addCompleter(m_vehicle, m_vehicle.code, 3);
    addCompleter(m_trailer, m_trailer.code, 3);

    // textChanged also fires when the program sets the text, not just on typing. Code that fills
    // or clears these fields must therefore set the button states afterwards.
    connect(m_company.name, &QLineEdit::textChanged, this, &GateInputForm::onCustomerEdited);
    connect(m_company.code, &QLineEdit::textChanged, this, &GateInputForm::onCustomerEdited);
    connect(m_driver.name, &QLineEdit::textChanged, this, &GateInputForm::onDriverEdited);
    connect(m_driver.code, &QLineEdit::textChanged, this, &GateInputForm::onDriverEdited);
    connect(m_vehicle.name, &QLineEdit::textChanged, this, &GateInputForm::onVehicleEdited);
    connect(m_vehicle.code, &QLineEdit::textChanged, this, &GateInputForm::onVehicleEdited);
    connect(m_trailer.name, &QLineEdit::textChanged, this, &GateInputForm::onTrailerEdited);
    connect(m_trailer.code, &QLineEdit::textChanged, this, &GateInputForm::onTrailerEdited);
    // Connects the slots named on, object name, signal to the child widgets, so it must follow
    // buildTree. Renaming addCompany, emptyIn, confirm or another such widget without its slot
    // leaves the widget without effect.
    QMetaObject::connectSlotsByName(this);
}

// Widgets, proxies and completers have the form as their ancestor, so Qt deletes them with it.
GateInputForm::~GateInputForm() = default;

// The pointers lead to members of the form and stay valid as long as it lives; changes through
// them change the form's own state.
QList<GateInputForm::Kind *> GateInputForm::kinds()
{
    return { &m_company, &m_driver, &m_vehicle, &m_trailer };
}

// Creates the whole widget tree in code and fills the four Kind records from one table. The object
// names are part of the contract: connectSlotsByName and part() both find widgets by them.
void GateInputForm::buildTree()
{
    setObjectName(QStringLiteral("GateInputForm"));
    resize(995, 701);
    setWindowTitle(QStringLiteral("Form"));
    setWindowIcon(QIcon(QStringLiteral(":/RES/Add.png")));

    auto *top = new QHBoxLayout(this);
    top->setObjectName(QStringLiteral("horizontalLayout_7"));
    auto *left = new QVBoxLayout();
    left->setObjectName(QStringLiteral("verticalLayout"));
    auto *right = new QVBoxLayout();
    right->setObjectName(QStringLiteral("verticalLayout_2"));
    top->addLayout(left);
    // The left column has no stretch and keeps to the width it needs, while the goods on the right
    // take the rest.
    top->addLayout(right, 100);

    auto *basics = new QGroupBox(QStringLiteral("Osnovni podaci"), this);
    basics->setObjectName(QStringLiteral("groupBox_6"));
    left->addWidget(basics);
    left->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *grid = new QGridLayout(basics);
    grid->setObjectName(QStringLiteral("gridLayout"));

    const auto label = [basics](const QString &name, const QString &text, bool bold = false) {
        auto *widget = new QLabel(text, basics);
        widget->setObjectName(name);
        if (bold) {
            QFont font = widget->font();
            font.setBold(true);
            widget->setFont(font);
        }
        return widget;
    };
    const auto edit = [basics](const QString &name) {
        auto *widget = new QLineEdit(basics);
        widget->setObjectName(name);
        return widget;
    };
    const auto tool = [basics](const QString &name, bool add) {
        auto *button = new QToolButton(basics);
        button->setObjectName(name);
        button->setText(add ? QStringLiteral("Dodaj") : QStringLiteral("Izmijeni"));
        button->setIcon(QIcon(add ? QStringLiteral(":/RES/Add.png") : QStringLiteral(":/RES/Writing pencil.png")));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // A disabled pair of buttons means that the kind has nothing unsaved, which is true of an
        // empty form and is what on_confirm_clicked tests.
        button->setEnabled(false);
        return button;
    };
    const auto line = [basics, grid](const QString &name, int row) {
        auto *frame = new QFrame(basics);
        frame->setObjectName(name);
        frame->setFrameShape(QFrame::HLine);
        frame->setFrameShadow(QFrame::Sunken);
        grid->addWidget(frame, row, 0, 1, 3);
    };
    // Each kind takes a caption row and a row of its fields; the request texts go with it. Vehicles and trailers
    // are named by their plates, so their code field comes first.
    struct KindRow
    {
        // A reference, so the loop below writes straight into the form's members.
        Kind &kind;
        QString type;
        QString caption;
        QString captionName;
        QPair<QString, QString> firstLabel;
        QPair<QString, QString> secondLabel;
        QString firstEdit;
        QString secondEdit;
        QString addName;
        QString editName;
        QString addPrefix;
        QString editPrefix;
        bool namedByCode;
    };
    // The last flag decides which of the two fields is on top and which one names the request. The
    // button names also serve as log tags and must agree with the click slots.
    const KindRow kindRows[] { { m_company,
                                 QStringLiteral("company"),
                                 QStringLiteral("Preduzeće"),
                                 QStringLiteral("label_6"),
                                 { QStringLiteral("label_9"), QStringLiteral("Naziv") },
                                 { QStringLiteral("label_10"), QStringLiteral("PIB") },
                                 QStringLiteral("cName"),
                                 QStringLiteral("cCode"),
                                 QStringLiteral("addCompany"),
                                 QStringLiteral("editCompany"),
                                 QStringLiteral("Dodavanje preduzeća "),
                                 QStringLiteral("Azuriranje preduzeća "),
                                 false },
                               { m_driver,
                                 QStringLiteral("driver"),
                                 QStringLiteral("Vozač"),
                                 QStringLiteral("label_7"),
                                 { QStringLiteral("label"), QStringLiteral("Ime i Prezime") },
                                 { QStringLiteral("label_2"), QStringLiteral("Broj lične\nkarte/pasoša") },
                                 QStringLiteral("dName"),
                                 QStringLiteral("dCode"),
                                 QStringLiteral("addDriver"),
                                 QStringLiteral("editDriver"),
                                 QStringLiteral("Dodavanje subjekta "),
                                 QStringLiteral("Azuriranje subjekta "),
                                 false },
                               { m_vehicle,
                                 QStringLiteral("vehicle"),
                                 QStringLiteral("Vozilo"),
                                 QStringLiteral("label_11"),
                                 { QStringLiteral("label_3"), QStringLiteral("Reg. oznake") },
                                 { QStringLiteral("label_5"), QStringLiteral("Težina, nosivost") },
                                 QStringLiteral("vCode"),
                                 QStringLiteral("vName"),
                                 QStringLiteral("addVehicle"),
                                 QStringLiteral("editVehicle"),
                                 QStringLiteral("Dodavanje vozila "),
                                 QStringLiteral("Azuriranje vozila "),
                                 true },
                               { m_trailer,
                                 QStringLiteral("trailer"),
                                 QStringLiteral("Prikolica"),
                                 QStringLiteral("label_12"),
                                 { QStringLiteral("label_4"), QStringLiteral("Reg. oznake") },
                                 { QStringLiteral("label_8"), QStringLiteral("Težina, nosivost") },
                                 QStringLiteral("tCode"),
                                 QStringLiteral("tName"),
                                 QStringLiteral("addTrailer"),
                                 QStringLiteral("editTrailer"),
                                 QStringLiteral("Dodavanje prikolice "),
                                 QStringLiteral("Azuriranje prikolice "),
                                 true } };
    // Each kind uses three grid rows: caption, fields and separator. Company takes 0 to 2, driver
    // 3 to 5, vehicle 6 to 8 and trailer 9 to 11.
    int row = 0;
    for (const KindRow &entry : kindRows) {
        Kind &kind = entry.kind;
        grid->addWidget(label(entry.captionName, entry.caption, true), row, 0);
        auto *labelBox = new QVBoxLayout();
        labelBox->addWidget(label(entry.firstLabel.first, entry.firstLabel.second));
        labelBox->addWidget(label(entry.secondLabel.first, entry.secondLabel.second));
        grid->addLayout(labelBox, row + 1, 0);
        auto *edits = new QVBoxLayout();
        QLineEdit *first = edit(entry.firstEdit);
        QLineEdit *second = edit(entry.secondEdit);
        edits->addWidget(first);
        edits->addWidget(second);
        grid->addLayout(edits, row + 1, 1);
        auto *buttons = new QHBoxLayout();
        kind.add = tool(entry.addName, true);
        kind.edit = tool(entry.editName, false);
        buttons->addWidget(kind.add);
        buttons->addWidget(kind.edit);
        grid->addLayout(buttons, row + 1, 2);
        // The upper field is the name for company and driver but the code for vehicle and trailer.
        // From here on the rest of the form works with name and code and need not know their
        // places.
        kind.name = entry.namedByCode ? second : first;
        kind.code = entry.namedByCode ? first : second;
        kind.type = entry.type;
        kind.addPrefix = entry.addPrefix;
        kind.editPrefix = entry.editPrefix;
        kind.namedByCode = entry.namedByCode;
        kind.addTag = entry.addName;
        kind.editTag = entry.editName;
        // The first separator has no number and the others count from two: rows 0, 3, 6 and 9 give
        // line, line_2, line_3 and line_4.
        line(row == 0 ? QStringLiteral("line") : QStringLiteral("line_%1").arg(row / 3 + 1), row + 2);
        row += 3;
    }
    // Rows 12 and 13 follow the twelve rows of the four kinds; a fifth kind would need these
    // numbers moved.
    grid->addWidget(label(QStringLiteral("label_13"), QStringLiteral("Napomena"), true), 12, 0);
    m_note = new QPlainTextEdit(basics);
    m_note->setObjectName(QStringLiteral("note"));
    grid->addWidget(m_note, 13, 0, 1, 3);

    auto *groups = new QHBoxLayout();
    groups->setObjectName(QStringLiteral("horizontalLayout_6"));
    m_groupIn = new QGroupBox(QStringLiteral("Istovara robu"), this);
    m_groupIn->setObjectName(QStringLiteral("groupIn"));
    // fillItems adds its boxes through the group's layout, so the layout has to exist before the
    // first fill.
    auto *inLayout = new QVBoxLayout(m_groupIn);
    inLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    m_emptyIn = new QCheckBox(QStringLiteral("Dolazi prazan"), m_groupIn);
    m_emptyIn->setObjectName(QStringLiteral("emptyIn"));
    // The form starts with no goods ticked, and this box says so. It is set before the slots are
    // connected, so no handler runs here.
    m_emptyIn->setChecked(true);
    inLayout->addWidget(m_emptyIn);
    m_groupOut = new QGroupBox(QStringLiteral("Utovara robu"), this);
    m_groupOut->setObjectName(QStringLiteral("groupOut"));
    auto *outLayout = new QVBoxLayout(m_groupOut);
    outLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    m_emptyOut = new QCheckBox(QStringLiteral("Odlazi prazan"), m_groupOut);
    m_emptyOut->setObjectName(QStringLiteral("emptyOut"));
    m_emptyOut->setChecked(true);
    outLayout->addWidget(m_emptyOut);
    groups->addWidget(m_groupIn);
    groups->addWidget(m_groupOut);
    right->addLayout(groups, 100);

    auto *actions = new QHBoxLayout();
    actions->setObjectName(QStringLiteral("horizontalLayout_5"));
    actions->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *validateLabel = new QLabel(this);
    validateLabel->setObjectName(QStringLiteral("validate"));
    actions->addWidget(validateLabel);
    const auto big = [this](const QString &name, const QString &text, const QString &icon) {
        return Gui::commandButton(name, text, icon, QSize(48, 48), Qt::ToolButtonTextBesideIcon, this);
    };
    QToolButton *clear = big(QStringLiteral("clear"), QStringLiteral("Ponisti"), QStringLiteral(":/RES/broom.png"));
    QToolButton *confirm = big(QStringLiteral("confirm"), QStringLiteral("Potvrdi"), QStringLiteral(":/RES/Apply.png"));
    actions->addWidget(clear);
    actions->addWidget(confirm);
    right->addLayout(actions);

    // The Tab key first walks the fields that identify an arrival, then the note, the two empty
    // boxes and the confirm and clear buttons. The second field of each kind and the add and edit
    // buttons come last, so a usual entry needs no detour. Goods boxes are created later and are
    // not in this chain.
    const QList<QWidget *> order { m_company.name, m_driver.name,  m_vehicle.code, m_trailer.code, m_note,
                                   m_emptyIn,      m_emptyOut,     confirm,        clear,          m_company.code,
                                   m_driver.code,  m_vehicle.name, m_trailer.name, m_company.add,  m_driver.add,
                                   m_vehicle.add,  m_trailer.add,  m_company.edit, m_driver.edit,  m_vehicle.edit,
                                   m_trailer.edit };
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

// Offers the subjects of one kind whose text in the given column contains what was typed, at any
// place and in either case. All completers report to subjectActivated, which recognises the one at
// work by its sender. The kind's proxy must exist by now.
void GateInputForm::addCompleter(Kind &kind, QLineEdit *edit, int column)
{
    auto *completer = new QCompleter(kind.list, this);
    completer->setCompletionColumn(column);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    // activated has a text overload too; the index is needed because a text alone does not say
    // which subject was picked.
    connect(completer, qOverload<const QModelIndex &>(&QCompleter::activated), this, &GateInputForm::subjectActivated);
    edit->setCompleter(completer);
}

// Looks the subject up anew on each call rather than keeping a pointer. The result is null when
// nothing was accepted and also when the table does not hold the id at the moment, so callers must
// test it.
Subject *GateInputForm::subjectOf(const Kind &kind)
{
    if (kind.subjectId == 0)
        return nullptr;
    return static_cast<Subject *>(SubjectModel::instance()->idMap.value(kind.subjectId));
}

// Lists the kinds itself because kinds() hands out pointers for change and cannot be called on a
// const form. An unknown type gives null.
Subject *GateInputForm::accepted(const QString &type) const
{
    for (const Kind *kind : { &m_company, &m_driver, &m_vehicle, &m_trailer }) {
        if (kind->type == type)
            return subjectOf(*kind);
    }
    return nullptr;
}

// Binds the form to a client by its code. An unknown code changes nothing: the earlier client
// stays bound and, since the code is not stored, the same call can be repeated later and will
// search again.
void GateInputForm::setClient(QString client)
{
    if (client == m_client)
        return;
    auto *found = ObjectModel::instance()->findAs<AccessClient>(client, nullptr, QStringLiteral("AccessClient"));
    if (!found) {
        qCWarning(lcAccess) << objectName() << "Nije pronadjen klijent";
        return;
    }
    // The pointer, the code and the device's processor change together, before the signal, so a
    // listener finds them in agreement.
    m_accessClient = found;
    m_client = client;
    m_device->setProcessor(client);
    emit clientChanged(client);
    updateClient();
}

void GateInputForm::updateClient()
{
    // The guarded pointer turns null when the client is destroyed, which counts as disconnected
    // here.
    if (m_accessClient && m_accessClient->isConnected())
        onClientConnected();
    else
        onClientDisconnected();
}

void GateInputForm::onClientConnected() { }

void GateInputForm::onClientDisconnected() { }

void GateInputForm::setLocation(int location)
{
    if (m_location == location)
        return;
    // Goes into the next document as its location_id.
    m_location = location;
    emit locationChanged(location);
}

void GateInputForm::validate() { }

// Builds one box per item in each of the two groups, after every catalogue reset and again when
// the slices have arrived. The boxes are replaced, not matched with the earlier ones, so the new
// ones start unticked.
void GateInputForm::fillItems()
{
    // Deleting a box also takes it out of its group's layout; the lists must be emptied at once,
    // as they would hold dead pointers.
    qDeleteAll(takeList);
    qDeleteAll(giveList);
    takeList.clear();
    giveList.clear();
    ItemModel *items = ItemModel::instance();
    for (int row = 0; row < items->rowCount(); ++row) {
        const Item *item = items->at(row);
        if (!item)
            continue;
        const auto box
            = [this, item](QGroupBox *group, QList<QCheckBox *> &list, void (GateInputForm::*toggled)(bool)) {
                  auto *check = new QCheckBox(item->name(), group);
                  // The box keeps the item's id and not its pointer, so it does not depend on the
                  // item staying in memory. addCheckedItems reads this property back.
                  check->setProperty("item_id", item->id());
                  group->layout()->addWidget(check);
                  list.append(check);
                  connect(check, &QCheckBox::toggled, this, toggled);
              };
        box(m_groupIn, takeList, &GateInputForm::inToggled);
        box(m_groupOut, giveList, &GateInputForm::outToggled);
    }
}

// Goods and the empty box exclude each other. Ticking an item unticks the empty box; that sends
// false to on_emptyIn_toggled, which ignores it, so the two handlers cannot call each other in a
// circle. Unticking the last item does not tick the empty box again.
void GateInputForm::inToggled(bool checked)
{
    if (checked)
        m_emptyIn->setChecked(false);
}

void GateInputForm::outToggled(bool checked)
{
    if (checked)
        m_emptyOut->setChecked(false);
}

// Ticking the empty box unticks all goods. Each of them then reports false to inToggled, which
// does nothing, so the empty box stays ticked.
void GateInputForm::on_emptyIn_toggled(bool checked)
{
    if (!checked)
        return;
    for (QCheckBox *box : qAsConst(takeList))
        box->setChecked(false);
}

// The same rule for the goods to be loaded, with outToggled as the counterpart.
void GateInputForm::on_emptyOut_toggled(bool checked)
{
    if (!checked)
        return;
    for (QCheckBox *box : qAsConst(giveList))
        box->setChecked(false);
}

// Leads the picked entry back to its subject through two layers: from the completer's own list to
// the kind's filtered list, and from there to the row in the subject table.
void GateInputForm::subjectActivated(QModelIndex index)
{
    // The sender is known only while a signal is being delivered, so a direct call of this slot
    // ends here.
    auto *completer = qobject_cast<QCompleter *>(sender());
    if (!completer)
        return;
    // The index counts within the entries that match the typed text. Used directly as a row of the
    // kind's list it would name another subject: the first match has row 0 wherever it stands in
    // that list.
    auto *completion = qobject_cast<QAbstractProxyModel *>(completer->completionModel());
    const QModelIndex listIndex = completion ? completion->mapToSource(index) : index;
    auto *list = qobject_cast<QSortFilterProxyModel *>(completer->model());
    if (!list)
        return;
    const int row = list->mapToSource(listIndex).row();
    SubjectModel *subjects = SubjectModel::instance();
    // An index that cannot be mapped has row -1, and at() must not be asked for it.
    if (row < 0 || row >= subjects->rows.size()) {
        qCDebug(lcAccess) << objectName() << "invalid list index " << row;
        return;
    }
    subjectAccepted(subjects->at(row));
}

// Puts a subject into the fields of its kind. The subject's own type selects the kind, not the
// field that was typed in; a type outside the four is ignored.
void GateInputForm::subjectAccepted(Subject *subject)
{
    if (!subject)
        return;
    Kind *match = nullptr;
    for (Kind *kind : { &m_driver, &m_company, &m_vehicle, &m_trailer }) {
        if (subject->type() == kind->type)
            match = kind;
    }
    if (!match)
        return;
    match->subjectId = subject->id();
    match->code->setText(subject->code());
    match->name->setText(subject->name());
    // This must come after both setText calls: a changed text runs edited(), which enables the
    // buttons again. With both disabled the kind counts as saved.
    match->add->setEnabled(false);
    match->edit->setEnabled(false);
}

// Marks a kind as changed. Adding is offered at once, editing only when there is an accepted
// subject to change. The id is kept on purpose of the edit: after subject 7 is accepted and its
// name altered, both buttons are enabled and an edit still goes to 7.
void GateInputForm::edited(Kind &kind)
{
    kind.add->setEnabled(true);
    kind.edit->setEnabled(kind.subjectId != 0);
}

void GateInputForm::onCustomerEdited()
{
    // The customer of a document is the subject in the company fields.
    edited(m_company);
}

void GateInputForm::onDriverEdited()
{
    edited(m_driver);
}

void GateInputForm::onVehicleEdited()
{
    edited(m_vehicle);
}

void GateInputForm::onTrailerEdited()
{
    edited(m_trailer);
}

// The warning covers both a client that was never set and one destroyed since.
AccessClient *GateInputForm::boundClient()
{
    if (!m_accessClient)
        qCWarning(lcAccess) << objectName() << "Nije pronadjen klijent";
    return m_accessClient;
}

// Sends the fields of one kind as a new subject or as a change of the accepted one. The fields are
// not accepted here; that waits for the reply, which brings the subject back with its id.
void GateInputForm::pushSubject(Kind &kind, bool edit)
{
    AccessClient *client = boundClient();
    if (!client)
        return;
    // Stays disabled until commandFinished, so the fields cannot change and no second request can
    // overwrite the shared command. The client is tested first because a return after this line
    // would leave the form locked.
    setDisabled(true);
    // The request is titled by what people know the subject by: the plate for a vehicle or
    // trailer, the name for a company or driver.
    const QString text = kind.namedByCode ? kind.code->text() : kind.name->text();
    QJsonObject subject { { QStringLiteral("type"), kind.type },
                          { QStringLiteral("name"), kind.name->text() },
                          { QStringLiteral("code"), kind.code->text() } };
    // The id is what sets an edit apart from an addition in the data sent.
    if (edit)
        subject.insert(QStringLiteral("id"), kind.subjectId);
    Command *command = m_device->command;
    AccessPush::fill(command, client, (edit ? kind.editPrefix : kind.addPrefix) + text, QStringLiteral("subject"),
                     subject);
    qCDebug(lcAccess).noquote() << objectName() << (edit ? kind.editTag : kind.addTag)
                                << QString::fromUtf8(command->requestBody);
    m_device->sendCommand();
}

void GateInputForm::on_addCompany_clicked()
{
    pushSubject(m_company, false);
}

void GateInputForm::on_editCompany_clicked()
{
    pushSubject(m_company, true);
}

void GateInputForm::on_addDriver_clicked()
{
    pushSubject(m_driver, false);
}

void GateInputForm::on_editDriver_clicked()
{
    pushSubject(m_driver, true);
}

void GateInputForm::on_addVehicle_clicked()
{
    pushSubject(m_vehicle, false);
}

void GateInputForm::on_editVehicle_clicked()
{
    pushSubject(m_vehicle, true);
}

void GateInputForm::on_addTrailer_clicked()
{
    pushSubject(m_trailer, false);
}

void GateInputForm::on_editTrailer_clicked()
{
    pushSubject(m_trailer, true);
}

// Checks the entry, builds the document and sends it. Driver and vehicle are required, company and
// trailer may be missing. A refusal is logged and leaves the form as it was; the fields are
// cleared only after the server has confirmed the document.
void GateInputForm::on_confirm_clicked()
{
    Subject *driver = subjectOf(m_driver);
    Subject *vehicle = subjectOf(m_vehicle);
    if (!driver) {
        qCCritical(lcAccess) << objectName() << "Unos vozača je obavezan";
        return;
    }
    if (!vehicle) {
        qCCritical(lcAccess) << objectName() << "Unos vozila je obavezan";
        return;
    }
    for (Kind *kind : kinds()) {
        // An enabled button means text that was typed but not saved, and the document would carry
        // the old subject's id instead. The test must run before setDisabled(true), because
        // children of a disabled widget report themselves disabled too.
        if (kind->add->isEnabled() || kind->edit->isEnabled()) {
            qCCritical(lcAccess) << objectName() << "Sačujvajte izmjene i pokušajte opet";
            return;
        }
    }
    AccessClient *client = boundClient();
    if (!client)
        return;
    setDisabled(true);
    Presence document;
    document.insert(QStringLiteral("user_id"), client->user());
    document.insert(QStringLiteral("location_id"), m_location);
    // Without a company the key is left out rather than sent as zero; the trailer below is treated
    // alike.
    if (Subject *company = subjectOf(m_company))
        document.insert(QStringLiteral("customer_id"), company->id());
    document.insert(QStringLiteral("driver_id"), driver->id());
    document.insert(QStringLiteral("vehicle_id"), vehicle->id());
    if (Subject *trailer = subjectOf(m_trailer))
        document.insert(QStringLiteral("trailer_id"), trailer->id());
    document.insert(QStringLiteral("note"), m_note->toPlainText());
    // Goods unloaded count in, goods loaded out.
    addCheckedItems(document, takeList, "takeList", 1.0);
    addCheckedItems(document, giveList, "giveList", -1.0);
    qCDebug(lcAccess).noquote() << objectName() << "Creating document "
                                << QString::fromUtf8(document.toJson(QJsonDocument::Indented));

    // The document goes without a request title, unlike the subjects, and under the key that
    // commandFinished looks for in the reply.
    AccessPush::fill(m_device->command, client, QString(), QStringLiteral("presence"), document.toJsonObject());
    m_device->sendCommand();
}

void GateInputForm::addCheckedItems(Presence &document, const QList<QCheckBox *> &boxes, const char *listName,
                                    double quantity)
{
    for (QCheckBox *box : boxes) {
        // A missing property reads as 0, so 0 stands for a box without an item and is reported
        // even when the box is not ticked.
        const int item = box->property("item_id").toInt();
        if (item == 0)
            qCWarning(lcAccess) << objectName() << "QCheckBox" << listName << "nema osobinu item_id";
        else if (box->isChecked())
            document.items->addItemId(item, quantity);
    }
}

// Takes the reply to either request. An empty reply, one that is not a JSON object and one with an
// error each get logged and leave the entries in place, so the clerk can try again. Every way out
// enables the form.
void GateInputForm::commandFinished()
{
    Command *command = m_device->command;
    const QByteArray response = command->response();
    if (response.isEmpty()) {
        qCCritical(lcAccess) << objectName() << "Nema odgovora";
        setDisabled(false);
        return;
    }
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(response, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject()) {
        qCCritical(lcAccess) << objectName() << "Primljeni dokument nije json ";
        qCDebug(lcAccess).noquote() << objectName() << "Json dokument\r\n" << QString::fromUtf8(response);
        setDisabled(false);
        return;
    }
    const QJsonObject reply = parsed.object();
    // Tested before the results, so a reply that reports an error is never taken as a success.
    if (reply.contains(QStringLiteral("error"))) {
        qCCritical(lcAccess).noquote() << objectName()
                                       << QStringLiteral("Komanda ") + command->name()
                + QStringLiteral(" nije uspjela, odgovor servera: ") + reply.value(QStringLiteral("error")).toString();
        setDisabled(false);
        return;
    }
    if (reply.contains(QStringLiteral("subject"))) {
        SubjectModel *subjects = SubjectModel::instance();
        auto *subject = new Subject();
        subject->loadJsonObject(reply.value(QStringLiteral("subject")).toObject());
        // The reply is first loaded into a temporary subject to learn its id. An id of 0 is not
        // looked up, so such a subject is added as a new one.
        auto *held = subject->id() != 0 ? static_cast<Subject *>(subjects->idMap.value(subject->id())) : nullptr;
        if (held) {
            // A subject already in the table is updated in place: pointers to it stay good and no
            // second row with the same id appears. The temporary one is then no longer needed.
            held->loadJsonObject(subject->toJsonObject());
            delete subject;
            subject = held;
        } else {
            subjects->add(subject, false);
        }
        qCInfo(lcAccess) << objectName() << "Subjekat uspjesno poslat " << *subject;
        // Enters the subject as the server returned it, which also disables the kind's buttons and
        // so lifts the block on confirming.
        subjectAccepted(subject);
    }
    if (reply.contains(QStringLiteral("presence"))) {
        const int id = reply.value(QStringLiteral("presence")).toObject().value(QStringLiteral("id")).toInt();
        // The client may have been destroyed while the command was under way.
        if (m_accessClient)
            m_accessClient->setDocumentToPrint(id);
        qCInfo(lcAccess) << objectName() << "Kreiran dokument " << id;
        // The form is emptied before the signal, so a listener finds it ready for the next
        // vehicle, though still disabled.
        on_clear_clicked();
        emit documentCreated(id);
    }
    setDisabled(false);
}

// Returns the form to its starting state, both on the clerk's wish and after a document was
// created. The order of the steps matters.
void GateInputForm::on_clear_clicked()
{
    // The ids go first, so the edits that the clearing sets off no longer see an accepted subject.
    for (Kind *kind : kinds())
        kind->subjectId = 0;
    // Ticking an empty box that was off unticks the goods of its group through the toggled
    // handler. If it was already on, no goods were ticked.
    m_emptyIn->setChecked(true);
    m_emptyOut->setChecked(true);
    m_note->clear();
    for (Kind *kind : kinds()) {
        kind->code->clear();
        kind->name->clear();
    }
    // Clearing a filled field runs edited(), which enables the add button, so the buttons are
    // disabled last. Otherwise the empty form would count as unsaved and refuse to confirm.
    for (Kind *kind : kinds()) {
        kind->add->setEnabled(false);
        kind->edit->setEnabled(false);
    }
}
