/*
 * Shows the documents in an AccessClient's presence replica as a sortable table, details the
 * selected one, and sends the operator's changes to the centre. setClient must find a client
 * first: it puts the client's presence model behind a proxy and connects the signals that drive
 * the rest. A selection or a model change settles m_current and m_currentId, from which
 * displayPresence refills the labels and decides which controls are usable. Location, note and
 * display requests share one Command: sendRequest fills it and disables the form, and
 * commandFinished enables it again. Location choices pass through a signal mapper, which turns the
 * clicked button into a subject id.
 */
#include "accessclientform.h"

#include "access/accesslog.h"
#include "access/accesspush.h"
#include "access/displaycontrolform.h"
#include "access/presence.h"
#include "access/presencemodel.h"
#include "access/subjectgraphmodel.h"
#include "catalogue/item.h"
#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "database/subject.h"
#include "documents/access.h"
#include "documents/accessmodel.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "gui/progressbardelegate.h"
#include "io/command.h"
#include "io/commanddevice.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalMapper>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Whole minutes as "h sati m minuta".
QString hoursAndMinutes(const QDateTime &from, const QDateTime &to)
{
    // An invalid start time counts as zero minutes. The division drops a begun minute: 7,559,999
    // ms gives 125 minutes, shown as 2 sati 5 minuta.
    const qint64 minutes = from.isValid() ? from.msecsTo(to) / 60000 : 0;
    return QStringLiteral("%1 sati %2 minuta").arg(minutes / 60).arg(minutes % 60);
}

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

} // namespace

// The order matters: buildTree creates the table, splitter and buttons that the following lines
// use, createActions copies text and icons from those buttons, and the connection by name needs
// the finished, named children.
AccessClientForm::AccessClientForm(QWidget *parent)
    : QWidget(parent)
{
    buildTree();
    m_table->setItemDelegateForColumn(3, new ProgressBarDelegate(m_table));
    m_table->setSortingEnabled(true);
    m_splitter->setSizes({ 500, 500 });

    // Both mappers serve the same location dialog. The one handed to chooseLocation decides what a
    // click means: moving the vehicle through setLocation, or calling it on a display through
    // displayParkId.
    m_locationMapper = new QSignalMapper(this);
    connect(m_locationMapper, &QSignalMapper::mappedInt, this, &AccessClientForm::setLocation);
    m_displayMapper = new QSignalMapper(this);
    connect(m_displayMapper, &QSignalMapper::mappedInt, this, &AccessClientForm::displayParkId);

    // The device's single command is reused for each request of this form, so one connection to
    // finished is enough.
    m_device = new CommandDevice(this);
    connect(m_device->command, &Command::finished, this, &AccessClientForm::commandFinished);

    m_stateIcon.setIcon(QIcon(QStringLiteral("://RES/checklist.png")));
    connect(&m_stateIcon, &ActiveIcon::iconChanged, this, &QWidget::setWindowIcon);
    createActions();
    // Connects the radio buttons and tool buttons to the on_<objectName>_clicked slots. Renaming a
    // widget in buildTree without its slot leaves the button doing nothing.
    QMetaObject::connectSlotsByName(this);
}

AccessClientForm::~AccessClientForm() = default;

// Builds the widgets in code. The object names are working keys, not decoration: label(), button()
// and the slot connection by name depend on them.
void AccessClientForm::buildTree()
{
    setObjectName(QStringLiteral("AccessClientForm"));
    resize(1063, 663);
    setWindowTitle(QStringLiteral("Form"));
    setWindowIcon(QIcon(QStringLiteral(":/RES/checklist.png")));

    auto *top = new QHBoxLayout(this);
    top->setObjectName(QStringLiteral("horizontalLayout"));
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    top->addWidget(m_splitter);

    auto *left = new QGroupBox(QStringLiteral("Evidencija prisutnih"), m_splitter);
    left->setObjectName(QStringLiteral("groupBox_2"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setObjectName(QStringLiteral("verticalLayout"));
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *filterRow = new QHBoxLayout();
    filterRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *radios = new QHBoxLayout();
    radios->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_allLocations = new QRadioButton(QStringLiteral("Sve lokacije"), left);
    m_allLocations->setObjectName(QStringLiteral("allLocations"));
    // No filter is set until a radio button is clicked, so the one that stands for every row
    // starts checked. setChecked does not emit clicked, so no slot would run here in any case.
    m_allLocations->setChecked(true);
    m_myLocations = new QRadioButton(QStringLiteral("Moje lokacije"), left);
    m_myLocations->setObjectName(QStringLiteral("myLocations"));
    radios->addWidget(m_allLocations);
    radios->addWidget(m_myLocations);
    filterRow->addLayout(radios);
    filterRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_status = new QLabel(QStringLiteral("client=?"), left);
    m_status->setObjectName(QStringLiteral("status"));
    filterRow->addWidget(m_status);
    leftLayout->addLayout(filterRow);

    m_table = new QTableView(left);
    m_table->setObjectName(QStringLiteral("tableView"));
    // The table's own actions become its context menu; createActions adds them.
    m_table->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setIconSize(QSize(24, 24));
    m_table->horizontalHeader()->setDefaultSectionSize(64);
    m_table->horizontalHeader()->setMinimumSectionSize(48);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setDefaultSectionSize(42);
    leftLayout->addWidget(m_table, 800);

    auto *right = new QWidget(m_splitter);
    right->setObjectName(QStringLiteral("layoutWidget"));
    m_mainLayout = new QVBoxLayout(right);
    m_mainLayout->setObjectName(QStringLiteral("mainLayout"));
    m_mainLayout->setContentsMargins(0, 0, 0, 0);

    auto *info = new QGroupBox(QStringLiteral("Informacije"), right);
    info->setObjectName(QStringLiteral("groupBox"));
    auto *infoLayout = new QHBoxLayout(info);
    infoLayout->setObjectName(QStringLiteral("horizontalLayout_5"));
    auto *form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    // Creates a value label and registers it in m_labels under its object name. displayPresence
    // looks it up by that name and uses the result without a null check, so the names on both
    // sides must stay the same.
    const auto value = [this, info](const QString &name, bool bold) {
        auto *label = new QLabel(info);
        label->setObjectName(name);
        if (bold) {
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
        }
        m_labels.insert(name, label);
        return label;
    };
    // Each entry holds the caption, the value label's name and whether the value is bold.
    const QList<std::tuple<QString, QString, bool>> rows {
        { QStringLiteral("Broj ulaza"), QStringLiteral("number"), true },
        { QStringLiteral("Preduzeće"), QStringLiteral("customer"), true },
        { QStringLiteral("Vozač"), QStringLiteral("driver"), true },
        { QStringLiteral("Vozilo"), QStringLiteral("vehicle"), false },
        { QStringLiteral("Prikolica"), QStringLiteral("trailer"), false },
        { QStringLiteral("Vrijeme registracije"), QStringLiteral("issue_date"), false },
        { QStringLiteral("Ukupno vrijeme "), QStringLiteral("duration"), false },
        { QStringLiteral("Trenutna Lokacija"), QStringLiteral("location"), false },
        { QStringLiteral("Vrijeme na lokaciji"), QStringLiteral("locationDuration"), false },
    };
    for (const auto &row : rows)
        form->addRow(captionLabel(std::get<0>(row), info), value(std::get<1>(row), std::get<2>(row)));
    infoLayout->addLayout(form);

    auto *form2 = new QFormLayout();
    form2->setObjectName(QStringLiteral("formLayout_2"));
    // This form stacks captions above their values instead of beside them: both go into the field
    // column, the caption on one row and its value on the next, as with the note on rows 0 and 1.
    const auto field = [form2](int row, QWidget *widget) { form2->setWidget(row, QFormLayout::FieldRole, widget); };
    field(0, captionLabel(QStringLiteral("Napomena"), info));
    field(1, value(QStringLiteral("note"), true));
    field(2, captionLabel(QStringLiteral("Dovozi robu"), info));
    field(3, value(QStringLiteral("load"), false));
    field(4, captionLabel(QStringLiteral("Odvozi robu"), info));
    field(5, value(QStringLiteral("unload"), false));
    form2->setWidget(7, QFormLayout::LabelRole, new QLabel(info));
    field(8, captionLabel(QStringLiteral("Istorija"), info));
    field(9, value(QStringLiteral("access"), false));
    // These four can hold several lines, so they are pinned to the top left. The loop has to
    // follow the value() calls above, which put the labels into the map.
    for (const char *name : { "note", "load", "unload", "access" })
        m_labels.value(QLatin1String(name))->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    infoLayout->addLayout(form2);
    m_mainLayout->addWidget(info);

    m_vehicleControl = new QGroupBox(QStringLiteral("Kontrola vozila"), right);
    m_vehicleControl->setObjectName(QStringLiteral("vehicleControl"));
    auto *controls = new QHBoxLayout(m_vehicleControl);
    controls->setObjectName(QStringLiteral("horizontalLayout_4"));
    // Buttons start disabled because no document is selected yet. Adding them to m_buttons lets
    // displayPresence switch them together and lets button() find them.
    const auto tool = [this](const QString &name, const QString &text, const QString &icon) {
        auto *button = new QToolButton(m_vehicleControl);
        button->setObjectName(name);
        button->setText(text);
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(48, 48));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setEnabled(false);
        m_buttons.append(button);
        return button;
    };
    controls->addWidget(
        tool(QStringLiteral("nextLocation"), QStringLiteral("Sledeca\nlokacija"), QStringLiteral(":/RES/Forward.png")));
    controls->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    controls->addWidget(tool(QStringLiteral("setNote"), QStringLiteral("Napomena"), QStringLiteral(":/RES/Note.png")));
    controls->addWidget(
        tool(QStringLiteral("setLocation"), QStringLiteral("Postavi\nlokaciju"), QStringLiteral(":/RES/map.png")));
    controls->addWidget(
        tool(QStringLiteral("print"), QStringLiteral("Štampaj\nulaznicu"), QStringLiteral(":/RES/printer.png")));
    m_mainLayout->addWidget(m_vehicleControl);
}

// Returns null for a name that buildTree did not register.
QLabel *AccessClientForm::label(const QString &name) const
{
    return m_labels.value(name);
}

// Searches by object name and returns null when there is no match. createActions dereferences the
// result, so its entries must use names given to tool() in buildTree.
QToolButton *AccessClientForm::button(const QString &name) const
{
    for (QToolButton *button : m_buttons) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

// Gives each tool button a twin action on the table, with a shortcut and a place in the context
// menu. The actions are not switched along with the buttons when the selection is empty, so the
// slots have to check m_current themselves.
void AccessClientForm::createActions()
{
    const QList<QPair<QKeySequence, QString>> entries {
        { QKeySequence(Qt::Key_F4), QStringLiteral("nextLocation") },
        { QKeySequence(Qt::CTRL + Qt::Key_S), QStringLiteral("setNote") },
        { QKeySequence(Qt::CTRL + Qt::Key_F2), QStringLiteral("setLocation") },
        { QKeySequence(Qt::Key_F2), QStringLiteral("print") },
    };
    for (const auto &entry : entries) {
        QToolButton *source = button(entry.second);
        // The shortcut is put in front of the button's text, so F4 gives "[F4]" followed by the
        // two lines of nextLocation's caption.
        auto *action = new QAction(QStringLiteral("[%1]\n%2").arg(entry.first.toString(), source->text()), m_table);
        action->setShortcut(entry.first);
        action->setIcon(source->icon());
        m_table->addAction(action);
        // The last branch takes whatever name is left, which is print today. A further entry needs
        // its own branch before it, or it would print.
        if (entry.second == QLatin1String("nextLocation"))
            connect(action, &QAction::triggered, this, &AccessClientForm::on_nextLocation_clicked);
        else if (entry.second == QLatin1String("setNote"))
            connect(action, &QAction::triggered, this, &AccessClientForm::on_setNote_clicked);
        else if (entry.second == QLatin1String("setLocation"))
            connect(action, &QAction::triggered, this, &AccessClientForm::on_setLocation_clicked);
        else
            connect(action, &QAction::triggered, this, &AccessClientForm::on_print_clicked);
    }
}

// Binds the form to a client registered under the given name. Asking for the name already bound
// does nothing.
void AccessClientForm::setClient(QString client)
{
    if (client == m_client)
        return;
    auto *found = ObjectModel::instance()->findAs<AccessClient>(client, nullptr, QStringLiteral("AccessClient"));
    if (!found) {
        m_accessClient = nullptr;
        qCWarning(lcAccess) << objectName() << "Nije pronadjen klijent";
        return;
    }
    // The name is stored only once the client has been found, so a name that was not registered
    // yet can be tried again later.
    m_accessClient = found;
    m_client = client;
    m_device->setProcessor(client);
    emit clientChanged(client);

    PresenceModel *presences = found->presences();
    // The proxy sorts and filters on the EditRole values, not on the displayed text, and starts
    // sorted by column 2. Because of it a table row is not a row of the presence model;
    // rowSelected has to translate.
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(presences);
    m_proxy->setFilterRole(Qt::EditRole);
    m_proxy->setSortRole(Qt::EditRole);
    m_proxy->sort(2, Qt::AscendingOrder);
    m_table->setModel(m_proxy);
    // Column 0 holds the editable flag used by the location filter. Hiding it affects just the
    // view, so the proxy can still filter on it. It must come after setModel, since the header has
    // no columns before that.
    m_table->hideColumn(0);

    connect(presences, &QAbstractItemModel::modelReset, this, &AccessClientForm::presenceModelReset);
    // A document closed elsewhere leaves the replica row by row, not by a reset.
    connect(presences, &QAbstractItemModel::rowsRemoved, this, &AccessClientForm::presenceModelReset);
    connect(found, &AccessClient::displayUpdated, this, &AccessClientForm::onDisplayUpdated);
    // setModel gives the table a new selection model, so this connection can be made only after
    // it.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { rowSelected(current); });
    connect(found, &AccessClient::isConnectedChanged, this, &AccessClientForm::updateStatus);
    connect(found, &AccessClient::isClonedChanged, this, &AccessClientForm::updateStatus);
    // The signals above report later changes; this call shows the state the client is in already.
    updateStatus();
}

// Reports the first stage the client has not passed: connecting, then loading the clone, then
// ready. The status label is enabled during the first two and greyed out once the client is ready.
void AccessClientForm::updateStatus()
{
    if (!m_accessClient)
        return;
    AccessClient *client = m_accessClient;
    const QString host = client->host();
    if (!client->isConnected()) {
        m_stateIcon.error();
        m_status->setText(QStringLiteral("%1@%2\nConnecting...").arg(client->user()).arg(host));
        m_status->setEnabled(true);
        return;
    }
    if (!client->isCloned()) {
        m_stateIcon.db();
        m_status->setText(QStringLiteral("%1@%2\nLoading...").arg(client->user()).arg(host));
        m_status->setEnabled(true);
        return;
    }
    // Read only after the clone check, because the subjects come with the clone. A user without a
    // subject record is shown by number.
    const Record *user = client->subjects()->idMap.value(client->user());
    const QString userName = user ? user->name() : QString::number(client->user());
    // The three texts go into one arg() call, which replaces the markers in a single pass; a
    // percent sign inside a name is then not taken for a marker.
    m_status->setText(QStringLiteral("%1@%2\n%3").arg(userName, host, client->presences()->editLocations()));
    m_status->setEnabled(false);
    const QJsonObject status = client->status();
    if (status.contains(QStringLiteral("icon"))) {
        // The status object's icon value is the name of the ActiveIcon method to call. The name is
        // resolved during invokeMethod, so the local byte array need not outlive it, while the
        // call itself runs later from the event loop.
        const QByteArray state = status.value(QStringLiteral("icon")).toString().toLatin1();
        QMetaObject::invokeMethod(&m_stateIcon, state.constData(), Qt::QueuedConnection);
    } else {
        m_stateIcon.success();
    }
}

// An empty pattern matches each row, which removes the effect of on_myLocations_clicked. Before a
// client is set there is no proxy to filter.
void AccessClientForm::on_allLocations_clicked()
{
    if (!m_proxy)
        return;
    m_proxy->setFilterKeyColumn(0);
    m_proxy->setFilterRegularExpression(QString());
}

// Keeps the rows whose editable flag in column 0 is set. The pattern is anchored at both ends, so
// 1 passes but 10 would not.
void AccessClientForm::on_myLocations_clicked()
{
    if (!m_proxy)
        return;
    m_proxy->setFilterKeyColumn(0);
    // The editable flag is a bool, which the proxy reads as "true".
    m_proxy->setFilterRegularExpression(QStringLiteral("^(1|true)$"));
}

// Takes an index of the proxy and makes the matching document current. An invalid index, as when
// the selection disappears, maps to row -1 and leaves nothing selected.
void AccessClientForm::rowSelected(QModelIndex index)
{
    qCDebug(lcAccess) << objectName() << "row selected " << index.row();
    m_current = nullptr;
    // Sorting and filtering change positions: the first row on screen may be row 6 of the source,
    // and it is the source row that at() expects.
    const int row = m_proxy ? m_proxy->mapToSource(index).row() : -1;
    if (row >= 0 && m_accessClient) {
        PresenceModel *presences = m_accessClient->presences();
        if (row < presences->rows.size())
            m_current = presences->at(row);
        else
            qCDebug(lcAccess) << objectName() << "invalid list index " << row;
    }
    // The id is kept beside the pointer because it stays meaningful when the model replaces its
    // records; presenceModelReset uses it to find the document again. 0 means no selection.
    m_currentId = m_current ? m_current->id() : 0;
    displayPresence();
}

// Runs after a reset and after rows are removed, when m_current may point to a record that is
// gone. It therefore never reads through the old pointer: with m_currentId 57 it takes whatever
// record the model now has under 57, or clears the selection when there is none.
void AccessClientForm::presenceModelReset()
{
    qCDebug(lcAccess) << objectName() << "Presence model reset";
    Record *held = m_accessClient && m_currentId != 0 ? m_accessClient->presences()->idMap.value(m_currentId) : nullptr;
    if (held) {
        m_current = static_cast<Document *>(held);
    } else {
        qCDebug(lcAccess) << objectName() << "current presence removed";
        m_current = nullptr;
        m_currentId = 0;
    }
    m_table->resizeColumnsToContents();
    displayPresence();
}

// Shortens a text to count characters, the last three being dots. Texts up to three characters
// over the count are left whole: with a count of 20, 23 characters stay as they are, while 24
// become 17 and the dots.
QString AccessClientForm::elided(QString text, int count)
{
    if (text.size() > count + 3)
        return text.left(count - 3) + QStringLiteral("...");
    return text;
}

// Refreshes the whole right side from m_current, so a caller sets m_current first and then calls
// this. Without a document it blanks the labels, disables the controls and returns.
void AccessClientForm::displayPresence()
{
    Document *document = m_current;
    if (!document) {
        m_vehicleControl->setEnabled(false);
        setDisplayControls(QString());
        for (QToolButton *button : qAsConst(m_buttons))
            button->setEnabled(false);
        for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it)
            it.value()->clear();
        // Two line breaks keep these labels three lines high while nothing is selected. This has
        // to follow the loop that clears the labels.
        label(QStringLiteral("load"))->setText(QStringLiteral("\n\n"));
        label(QStringLiteral("unload"))->setText(QStringLiteral("\n\n"));
        return;
    }
    // Null when the document is of another type; driver, vehicle and trailer are then shown blank
    // while the common fields are still filled.
    const auto *presence = qobject_cast<const Presence *>(document);
    // Taken once, so that the total time and the time at the location are measured to the same
    // moment.
    const QDateTime now = Clock::now();
    const QDateTime receipt = document->receiptDate();
    label(QStringLiteral("number"))->setText(QStringLiteral("%1 (id: %2)").arg(document->number()).arg(document->id()));
    label(QStringLiteral("issue_date"))->setText(receipt.time().toString(QStringLiteral("HH:mm:ss")));
    label(QStringLiteral("duration"))->setText(hoursAndMinutes(receipt, now));
    // When the document has no location subject, the location name held by the document itself is
    // shown, without a code.
    const Subject *location = document->location();
    label(QStringLiteral("location"))
        ->setText(elided(location ? QStringLiteral("(%1) %2").arg(location->code(), location->name())
                                  : document->locationName()));
    label(QStringLiteral("customer"))->setText(elided(document->customerName()));
    label(QStringLiteral("driver"))->setText(elided(presence ? presence->driverName() : QString()));
    label(QStringLiteral("vehicle"))->setText(elided(presence ? presence->vehicleCode() : QString()));
    label(QStringLiteral("trailer"))->setText(elided(presence ? presence->trailerCode() : QString()));
    label(QStringLiteral("locationDuration"))->setText(hoursAndMinutes(document->locationDate(), now));

    QStringList load;
    QStringList unload;
    // The sign of the quantity picks the list: lines with 5, -2 and 0 put the first under load,
    // the second under unload and the third under neither.
    for (Record *record : qAsConst(document->items->rows)) {
        auto *line = static_cast<DocumentItem *>(record);
        const Item *item = line->item();
        // A line whose item the catalogue lacks still shows that it is there.
        const QString name = QStringLiteral("  ") + elided(item ? item->name() : QStringLiteral("?"));
        if (line->quantity() > 0)
            load.append(name);
        else if (line->quantity() < 0)
            unload.append(name);
    }
    label(QStringLiteral("load"))->setText(load.join(QLatin1Char('\n')));
    label(QStringLiteral("unload"))->setText(unload.join(QLatin1Char('\n')));
    label(QStringLiteral("note"))->setText(QLatin1Char(' ') + document->note());
    // One line for each access row, in the order the document holds them; the time and the name
    // are shortened together.
    QStringList history;
    for (Record *record : qAsConst(document->accessRows->rows)) {
        auto *row = static_cast<Access *>(record);
        history.append(
            QStringLiteral("  ")
            + elided(row->accessTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + row->name()));
    }
    label(QStringLiteral("access"))->setText(history.join(QLatin1Char('\n')));

    // A button is usable when both its own flag and the enclosing group box are enabled. The flags
    // are lifted here for any selected document; the group box is decided at the end from the
    // client's editable locations.
    for (QToolButton *button : qAsConst(m_buttons))
        button->setEnabled(true);
    const QString code = document->locationCode();
    setDisplayControls(code);
    const QString editable = m_accessClient ? m_accessClient->presences()->editLocations() : QString();
    m_vehicleControl->setEnabled(editable.contains(code));
}

// True in any state other than Init and Finished. The command object is shared, so refilling it in
// between would overwrite a request still under way.
bool AccessClientForm::busy() const
{
    const Command::State state = m_device->command->state();
    return state != Command::Init && state != Command::Finished;
}

// Common end of the location, note and display requests; callers check busy() before they get
// here. The form is disabled before sending, so that a command finishing at once still has
// commandFinished enable the form last.
void AccessClientForm::sendRequest(const QString &name, const QString &key, const QJsonValue &payload)
{
    setDisabled(true);
    Command *command = m_device->command;
    AccessPush::fill(command, m_accessClient, name, key, payload);
    qCDebug(lcAccess).noquote() << objectName() << QString::fromUtf8(command->requestBody);
    m_device->sendCommand();
}

// Sends one text to the display with the given code. With no client, or while a command is
// running, the request is dropped with a warning and is not queued, so the caller has to ask
// again.
void AccessClientForm::setDisplayText(QString display, int number, QString text, QString fontColor, QString backColor)
{
    if (!m_accessClient) {
        qCWarning(lcAccess) << objectName() << "Klijent nije postavljen, tekst nije poslat na displej" << display;
        return;
    }
    if (busy()) {
        qCWarning(lcAccess) << objectName() << "Prethodna komanda jos nije zavrsena";
        return;
    }
    qCDebug(lcAccess) << objectName() << "Sending text " << number << text << fontColor << backColor << " to "
                      << display;
    sendRequest(QStringLiteral("Postavljanje na teksta na displej ") + display, QStringLiteral("display"),
                QJsonObject { { QStringLiteral("code"), display },
                              { QStringLiteral("number"), number },
                              { QStringLiteral("text"), text },
                              { QStringLiteral("fontColor"), fontColor },
                              { QStringLiteral("backColor"), backColor } });
}

// Uses a black background.
void AccessClientForm::setDisplayText(QString display, int number, QString text, QString fontColor)
{
    setDisplayText(display, number, text, fontColor, QStringLiteral("#000"));
}

// Uses white text on a black background.
void AccessClientForm::setDisplayText(QString display, int number, QString text)
{
    setDisplayText(display, number, text, QStringLiteral("#FFF"), QStringLiteral("#000"));
}

// Shared guard for requests that change the selected document: there must be a selection, a client
// and a free command. It logs the reason when it refuses.
bool AccessClientForm::canCommandCurrent() const
{
    if (!m_current) {
        qCWarning(lcAccess) << objectName() << "Niste odabrali dokument";
        return false;
    }
    if (!m_accessClient || busy()) {
        qCWarning(lcAccess) << objectName() << "Prethodna komanda jos nije zavrsena";
        return false;
    }
    return true;
}

// Asks the centre to move the selected document. Id 0 stands for the exit and is sent as a JSON
// null, so document 57 leaving goes out as id 57 with location_id null. The local document is not
// changed here.
void AccessClientForm::setLocation(int id)
{
    if (!canCommandCurrent())
        return;
    qCDebug(lcAccess) << objectName() << "Postavljanje na lokaciju " << id;
    sendRequest(QStringLiteral("Postavljanje na lokaciju") + QString::number(id), QStringLiteral("presence"),
                QJsonObject { { QStringLiteral("id"), m_current->id() },
                              { QStringLiteral("location_id"), id == 0 ? QJsonValue() : QJsonValue(id) } });
}

// Sends an empty text with number 0; no selected document is needed.
void AccessClientForm::displayClear(QString code)
{
    qCDebug(lcAccess) << objectName() << "displayClear" << code;
    setDisplayText(code, 0, QString(), QStringLiteral("#FFF"), QStringLiteral("#000"));
}

// Sends a red STOP with number -1 in place of a document number; it works without a selection.
void AccessClientForm::displayStop(QString code)
{
    qCDebug(lcAccess) << objectName() << "displayStop" << code;
    setDisplayText(code, -1, QStringLiteral("STOP"), QStringLiteral("#F00"), QStringLiteral("#000"));
}

// Shows the selected document's number with a green "<<<", so it needs a selection.
void AccessClientForm::displayPass(QString code)
{
    qCDebug(lcAccess) << objectName() << "displayPass" << code;
    if (!m_current) {
        qCWarning(lcAccess) << objectName() << "displayPass Nije odabrano zapis za slanje na displej";
        return;
    }
    setDisplayText(code, m_current->number(), QStringLiteral("<<<"), QStringLiteral("#0F0"), QStringLiteral("#000"));
}

// Calls the selected vehicle onward from the place where it stands, which is why the display's
// code must equal the document's location code: a vehicle at A1 cannot be called from display B2.
// The busy check comes before the dialog, so the operator is not asked for a choice that could not
// be sent.
void AccessClientForm::displayPark(QString code)
{
    qCDebug(lcAccess) << objectName() << "displayPark" << code;
    if (!m_current) {
        qCWarning(lcAccess) << objectName() << "displayPark Nije odabrano zapis za slanje na displej";
        return;
    }
    if (m_current->locationCode() != code) {
        qCCritical(lcAccess) << objectName() << " Ne mozete postaviti displej " << code << " za lokaciju "
                             << m_current->locationCode();
        return;
    }
    if (busy()) {
        qCWarning(lcAccess) << objectName() << "Prethodna komanda jos nije zavrsena";
        return;
    }
    chooseLocation(QStringLiteral("Pozovite vozila na lokaciju"), nextTargets(), m_displayMapper);
}

// Receives the choice made in displayPark's dialog. The selection is checked again because it can
// change while that dialog is open.
void AccessClientForm::displayParkId(int location_id)
{
    qCDebug(lcAccess) << objectName() << "displayParkId" << location_id;
    if (!m_current) {
        qCWarning(lcAccess) << objectName() << "Nije odabrano zapis za slanje na displej";
        return;
    }
    // This text stays for id 0, the exit; a real location replaces it with its code.
    QString text = QStringLiteral("^^^");
    if (location_id != 0) {
        const auto *subject = static_cast<const Subject *>(SubjectModel::instance()->idMap.value(location_id));
        // An id the subjects lack shows its number.
        text = subject ? subject->code() : QString::number(location_id);
    }
    setDisplayText(m_current->locationCode(), m_current->number(), text, QStringLiteral("#FFF"),
                   QStringLiteral("#000"));
}

// Follows the route one step from the selected document's location. With links 3 to 4, 3 to 7 and
// 5 to 3, a vehicle at 3 gets 4 and 7. The subject is null when the child id is not in the
// client's subjects, and chooseLocation allows for that.
QList<QPair<int, Subject *>> AccessClientForm::nextTargets() const
{
    QList<QPair<int, Subject *>> targets;
    if (!m_current || !m_accessClient)
        return targets;
    const int from = m_current->locationId();
    for (const Record *row : qAsConst(m_accessClient->route()->rows)) {
        const auto *link = static_cast<const SubjectGraph *>(row);
        if (link->parentId() != from)
            continue;
        const int to = link->childId();
        targets.append({ to, static_cast<Subject *>(m_accessClient->subjects()->idMap.value(to)) });
    }
    return targets;
}

// Shows one button for each target and blocks until one is clicked or the dialog is closed;
// closing it sends nothing. The buttons die with the local dialog, and QSignalMapper drops the
// mappings of destroyed senders, so the long-lived mapper does not collect old ones.
void AccessClientForm::chooseLocation(const QString &title, const QList<QPair<int, Subject *>> &targets,
                                      QSignalMapper *mapper)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("locationDialog"));
    auto *grid = new QGridLayout(&dialog);
    for (int k = 0; k < targets.size(); ++k) {
        const Subject *subject = targets.at(k).second;
        auto *button = new QToolButton(&dialog);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
        // A target without a subject is offered as the exit and mapped to 0, the value that
        // setLocation and displayParkId treat as leaving.
        if (subject) {
            button->setIcon(QIcon(QStringLiteral("://RES/map.png")));
            button->setText(elided(subject->code() + QStringLiteral(" \n") + subject->name()));
            mapper->setMapping(button, subject->id());
        } else {
            button->setIcon(QIcon(QStringLiteral("://RES/Exit.png")));
            button->setText(elided(QStringLiteral(">> \nIzlaz")));
            mapper->setMapping(button, 0);
        }
        // Slots run in the order they were connected, so the mapper delivers the id before the
        // dialog is accepted.
        connect(button, &QToolButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
        connect(button, &QToolButton::clicked, &dialog, &QDialog::accept);
        // Fills columns of five from top to bottom: the eighth button, k = 7, lands in row 2 of
        // column 1, both counted from zero.
        grid->addWidget(button, k % 5, k / 5);
    }
    dialog.setWindowTitle(title);
    dialog.exec();
}

// Offers just the route's next steps from the current location. Also reached by shortcut, so it
// checks the selection itself and returns silently when there is nothing to do.
void AccessClientForm::on_nextLocation_clicked()
{
    if (!m_current || busy())
        return;
    chooseLocation(QStringLiteral("Potvrdite sledeću lokaciju vozila"), nextTargets(), m_locationMapper);
}

// Offers the client's whole location list, whatever the route allows from here, so a vehicle's
// place can be set directly.
void AccessClientForm::on_setLocation_clicked()
{
    if (!m_current || !m_accessClient || busy())
        return;
    QList<QPair<int, Subject *>> targets;
    // locations() returns a new map on each call. Holding one copy keeps both iterators of the
    // loop on the same map; its keys put the buttons in ascending id order.
    const QMap<int, Subject *> locations = m_accessClient->locations();
    for (auto it = locations.cbegin(); it != locations.cend(); ++it)
        targets.append({ it.key(), it.value() });
    chooseLocation(QStringLiteral("Potvrdite lokaciju vozila"), targets, m_locationMapper);
}

// Lets the operator edit the note in a modal dialog and sends the result. The guard runs before
// the dialog opens, so no text is typed that could not be sent.
void AccessClientForm::on_setNote_clicked()
{
    if (!canCommandCurrent())
        return;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("noteDialog"));
    dialog.setWindowTitle(QStringLiteral("Izmjena napomene"));
    // The dialog has no parent and would not inherit the form's style sheet, so it is passed on by
    // hand.
    dialog.setStyleSheet(styleSheet());
    auto *layout = new QVBoxLayout(&dialog);
    auto *editor = new QPlainTextEdit(m_current->note(), &dialog);
    editor->setObjectName(QStringLiteral("noteEditor"));
    editor->setMinimumWidth(400);
    layout->addWidget(editor);
    auto *buttons = new QHBoxLayout();
    auto *cancel = new QToolButton(&dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setText(QStringLiteral("Odustani"));
    cancel->setIcon(QIcon(QStringLiteral(":/RES/Cancel.png")));
    cancel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(cancel, &QToolButton::clicked, &dialog, &QDialog::reject);
    auto *confirm = new QToolButton(&dialog);
    confirm->setObjectName(QStringLiteral("confirm"));
    confirm->setText(QStringLiteral("Potvrdi"));
    confirm->setIcon(QIcon(QStringLiteral(":/RES/Apply.png")));
    confirm->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(confirm, &QToolButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // Events are still handled while the dialog is open, so the document may have left the replica
    // by now; presenceModelReset then cleared m_current, and the edited note is discarded.
    if (dialog.exec() != QDialog::Accepted || !m_current)
        return;
    const QString note = editor->toPlainText();
    qCDebug(lcAccess) << objectName() << "izmjena napomene u: " << note;
    // Carries the id and the new note alone, not the other fields. The note in m_current is left
    // as it was.
    sendRequest(QStringLiteral("Izmjena na napomene ") + QString::number(m_current->id()), QStringLiteral("presence"),
                QJsonObject { { QStringLiteral("id"), m_current->id() }, { QStringLiteral("note"), note } });
}

// Hands the id straight to the client instead of using this form's command, so it neither checks
// busy() nor disables the form.
void AccessClientForm::on_print_clicked()
{
    if (!m_accessClient) {
        qCCritical(lcAccess) << objectName() << "Stampa otkazana, podesite client";
        return;
    }
    if (!m_current) {
        qCCritical(lcAccess) << objectName() << "Odaberite dokument za stampu";
        return;
    }
    m_accessClient->printDocument(m_current->id());
}

// Adds a control panel for one display below the vehicle controls and routes its four signals to
// this form. Call it once for each code, since m_displays holds one control per code.
void AccessClientForm::setDisplay(QString display)
{
    auto *control = new DisplayControlForm(this);
    control->setDisplay(display);
    m_mainLayout->addWidget(control, 160);
    connect(control, &DisplayControlForm::displayClear, this, &AccessClientForm::displayClear);
    connect(control, &DisplayControlForm::displayPass, this, &AccessClientForm::displayPass);
    connect(control, &DisplayControlForm::displayPark, this, &AccessClientForm::displayPark);
    connect(control, &DisplayControlForm::displayStop, this, &AccessClientForm::displayStop);
    m_displays.insert(display, control);
}

// Display codes are compared with location codes: with panels for A1 and B2, a document at A1
// enables the first and disables the second.
void AccessClientForm::setDisplayControls(QString location)
{
    for (auto it = m_displays.cbegin(); it != m_displays.cend(); ++it) {
        if (it.key() == location)
            it.value()->enableControls();
        else
            it.value()->disableControls();
    }
}

// Updates arrive for any display the client hears about; those without a panel on this form are
// ignored. A message that lacks the connected flag marks the display as not connected.
void AccessClientForm::onDisplayUpdated(QJsonObject jo)
{
    DisplayControlForm *control = m_displays.value(jo.value(QStringLiteral("code")).toString());
    if (!control)
        return;
    control->setText(jo.value(QStringLiteral("text")).toString());
    control->setConnected(jo.value(QStringLiteral("connected")).toBool(false));
}

// Ends what sendRequest began, without looking at the response. Enabling the form does not touch
// controls disabled on their own, so those that displayPresence switched off stay off.
void AccessClientForm::commandFinished()
{
    setDisabled(false);
}
