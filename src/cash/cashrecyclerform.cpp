/*
 * Shows one cash recycler on a touch panel and lets an operator command it. Both directions use
 * the recycler's JSON interface: a repeating timer runs display(), which asks for the status and
 * fills the fields, while each command button ends in request(), which sends its command and shows
 * the recycler part of the answer. displayRecycler() is the shared last step that turns a status
 * object into text. A recycler has to be bound through setRecyclerId() or setRecycler() first;
 * until then polls and button presses do nothing.
 */
#include "cashrecyclerform.h"

#include "cash/cashlog.h"
#include "cash/cashrecycler.h"
#include "core/timer.h"
#include "registry/objectmodel.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QToolButton>

// Builds the rows from top to bottom, then connects the slots by name and starts the poll. The
// layouts made by row() have no parent until the form layout takes them, so each has to be added
// to the form.
CashRecyclerForm::CashRecyclerForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CashRecyclerForm"));
    setWindowTitle(tr("Form"));
    resize(337, 655);
    setMinimumWidth(333);

    auto *form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    // Sixteen rows of touch-sized fields: with the style's spacing the panel is taller than a 768-high screen.
    form->setVerticalSpacing(2);
    const auto label = [this](const char *name, const char *text) {
        auto *widget = new QLabel(tr(text), this);
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    // Read-only, because display() rewrites these fields on every poll and typed text would be
    // lost.
    const auto figure = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        return edit;
    };
    const auto row = [](const char *name) {
        auto *layout = new QHBoxLayout();
        layout->setObjectName(QLatin1String(name));
        return layout;
    };

    auto *top = row("horizontalLayout_4");
    m_name = label("name", "Cash Recycler");
    auto *lock = new QToolButton(this);
    lock->setObjectName(QStringLiteral("lock"));
    lock->setText(QStringLiteral("..."));
    lock->setIcon(QIcon(QStringLiteral(":/RES/Lock.png")));
    lock->setIconSize(QSize(32, 32));
    top->addWidget(m_name);
    top->addWidget(lock);
    // rowCount() is one past the last row, so this appends a row; with the field role alone the
    // label column stays empty. The other rows without a label are added in the same way.
    form->setLayout(form->rowCount(), QFormLayout::FieldRole, top);

    m_recycableValue = figure("recycableValue");
    form->addRow(label("label_9", "recycable"), m_recycableValue);
    m_cashBoxValue = figure("cashBoxValue");
    form->addRow(label("label_11", "cashbox"), m_cashBoxValue);
    // The one input field: the poll never writes it, so an amount being entered survives the
    // refreshes.
    m_amount = new QDoubleSpinBox(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    form->setWidget(form->rowCount(), QFormLayout::FieldRole, m_amount);

    auto *session = row("horizontalLayout_3");
    session->addWidget(commandButton("btnCharge", "Charge", QStringLiteral(":/RES/Money.png")));
    session->addWidget(commandButton("btnReturn", "Return", QStringLiteral(":/RES/Coins.png")));
    form->addRow(label("label_12", "session"), session);
    auto *stock = row("horizontalLayout");
    stock->addWidget(commandButton("btnFill", "Fill", QStringLiteral(":/RES/Add.png")));
    stock->addWidget(commandButton("btnCashout", "Cashout", QStringLiteral(":/RES/moneybag.png")));
    form->setLayout(form->rowCount(), QFormLayout::FieldRole, stock);

    m_state = figure("state");
    form->addRow(label("label_7", "state"), m_state);
    m_session = figure("session");
    form->addRow(label("label_6", "session"), m_session);
    m_chargeValue = figure("chargeValue");
    form->addRow(label("label_8", "charge"), m_chargeValue);
    m_escrowValue = figure("escrowValue");
    form->addRow(label("label_2", "escrow"), m_escrowValue);
    m_changeValue = figure("changeValue");
    form->addRow(label("label_3", "change"), m_changeValue);
    m_returnableValue = figure("returnableValue");
    form->addRow(label("label_10", "returnable"), m_returnableValue);
    m_returnedValue = figure("returnedValue");
    form->addRow(label("label_4", "returned"), m_returnedValue);
    m_remainValue = figure("remainValue");
    form->addRow(label("label_5", "remain"), m_remainValue);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    form->addRow(label("label_13", "message"), m_message);

    auto *answer = row("horizontalLayout_2");
    answer->addWidget(commandButton("btnAccept", "Accept", QStringLiteral(":/RES/Apply.png")));
    answer->addWidget(commandButton("btnReject", "Reject", QStringLiteral(":/RES/Erase.png")));
    form->setLayout(form->rowCount(), QFormLayout::FieldRole, answer);

    // Connects each on_<object name>_clicked slot to the child of that name. It has to come after
    // the buttons are made and named, since it looks only at children that exist at the time of
    // the call.
    QMetaObject::connectSlotsByName(this);

    m_poll = new Timer(this);
    // Ten refreshes a second; the first comes one interval after the start, when the event loop
    // runs.
    m_poll->setInterval(100);
    m_poll->setSingleShot(false);
    connect(m_poll, &QTimer::timeout, this, &CashRecyclerForm::display);
    m_poll->start();
}

CashRecyclerForm::~CashRecyclerForm() = default;

// The name is more than a label: it must match the middle part of an on_..._clicked slot, or the
// button stays without effect. The expanding width lets two buttons in a row share the space.
QToolButton *CashRecyclerForm::commandButton(const char *name, const char *text, const QString &icon)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setText(tr(text));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

void CashRecyclerForm::setRecyclerId(QString recyclerId)
{
    if (recyclerId == m_recyclerId)
        return;
    auto *recycler = ObjectModel::instance()->findAs<CashRecycler>(
        recyclerId,
        [this](QObject *) {
            qCCritical(lcCash) << objectName() << "recyclerId"
                               << "nije klase CashRecycler";
        },
        QStringLiteral("CashRecycler"));
    // A failed lookup leaves the former id and recycler in place and emits nothing, so the same id
    // can be tried again later.
    if (!recycler)
        return;
    m_recyclerId = recyclerId;
    m_recycler = recycler;
    emit recyclerIdChanged(recyclerId);
}

void CashRecyclerForm::setRecycler(QObject *recycler)
{
    // Null or an object of another class is ignored and the current recycler stays bound.
    if (auto *bound = qobject_cast<CashRecycler *>(recycler))
        m_recycler = bound;
}

void CashRecyclerForm::display()
{
    if (!m_recycler)
        return;
    m_name->setText(m_recycler->objectName());
    QJsonObject request;
    request.insert(QStringLiteral("command"), QStringLiteral("status"));
    const QByteArray answer = m_recycler->jsonResponse(QJsonDocument(request).toJson(QJsonDocument::Indented));
    const QJsonDocument response = QJsonDocument::fromJson(answer);
    // An answer that isn't a JSON object leaves the last figures and message on display.
    if (!response.isObject())
        return;
    const QJsonObject object = response.object();
    displayRecycler(object.value(QStringLiteral("recycler")).toObject());
    m_message->setText(object.value(QStringLiteral("message")).toString());
}

// Missing keys don't fail: numbers become 0 and texts empty, so an empty status object clears the
// panel to zeros.
void CashRecyclerForm::displayRecycler(QJsonObject status)
{
    const auto number = [&status](const char *key) { return status.value(QLatin1String(key)).toDouble(); };
    // Six significant digits without trailing zeros: 12.50 shows as 12.5 and 12345.67 as 12345.7.
    const auto general = [&number](const char *key) { return QString::number(number(key), 'g', 6); };
    // In brackets stands what is left of the value after the cash box and recycler parts. With
    // recycle 120, value 500, cashBox 300 and recycler 150 the field reads "120.00 (50.00)".
    m_recycableValue->setText(QStringLiteral("%1 (%2)").arg(
        QString::number(number("recycle"), 'f', 2),
        QString::number(number("value") - number("cashBox") - number("recycler"), 'f', 2)));
    m_cashBoxValue->setText(QString::number(number("cashBox"), 'f', 2));
    m_state->setText(status.value(QStringLiteral("stateLabel")).toString());
    const QJsonObject document = status.value(QStringLiteral("document")).toObject();
    // Without a document in the status the type and status are empty and the id is 0, which gives
    // " (0): ".
    m_session->setText(QStringLiteral("%1 (%2): %3")
                           .arg(document.value(QStringLiteral("type")).toString())
                           .arg(document.value(QStringLiteral("id")).toInt())
                           .arg(document.value(QStringLiteral("status")).toString()));
    m_chargeValue->setText(general("charge"));
    m_escrowValue->setText(general("escrow"));
    m_changeValue->setText(general("change"));
    m_returnableValue->setText(general("returnable"));
    m_returnedValue->setText(general("returned"));
    m_remainValue->setText(general("remain"));
}

// Runs synchronously: the answer is there when jsonResponse() returns, so the figures change at
// once instead of at the next poll. The message label is left to display().
void CashRecyclerForm::request(QString command, double amount)
{
    if (!m_recycler)
        return;
    QJsonObject request;
    request.insert(QStringLiteral("command"), command);
    request.insert(QStringLiteral("amount"), amount);
    const QByteArray answer = m_recycler->jsonResponse(QJsonDocument(request).toJson(QJsonDocument::Indented));
    const QJsonDocument response = QJsonDocument::fromJson(answer);
    if (!response.isObject())
        return;
    const QJsonObject object = response.object();
    // Only a JSON true counts as success; a missing key, a number or the text "true" is logged as
    // a failure. The figures are refreshed in either case.
    if (object.value(QStringLiteral("success")) != QJsonValue(true))
        qCCritical(lcCash) << objectName() << object.value(QStringLiteral("command")).toString()
                           << object.value(QStringLiteral("message")).toString();
    displayRecycler(object.value(QStringLiteral("recycler")).toObject());
}

// Connected by its name alone, like the other button slots: renaming it or the button breaks the
// link without a compile error.
void CashRecyclerForm::on_btnCharge_clicked()
{
    request(QStringLiteral("charge"), m_amount->value());
}

void CashRecyclerForm::on_btnReturn_clicked()
{
    request(QStringLiteral("return"), m_amount->value());
}

// Unlike charge and return, this and the commands below don't pass on the amount entered in the
// spin box.
void CashRecyclerForm::on_btnFill_clicked()
{
    request(QStringLiteral("fill"));
}

void CashRecyclerForm::on_btnCashout_clicked()
{
    request(QStringLiteral("cashout"));
}

void CashRecyclerForm::on_btnAccept_clicked()
{
    request(QStringLiteral("accept"));
}

void CashRecyclerForm::on_btnReject_clicked()
{
    request(QStringLiteral("reject"));
}
