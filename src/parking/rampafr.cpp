/*
 * Shows one barrier in a window and passes the user's choices back to it. setViewee() binds either
 * a Rampa, whose flags Prikazi() copies into the check boxes after each packet, or a ParkingGate,
 * whose lines, mode, command and state arrive through signals. refresh() draws the pictures from
 * the check boxes, not from the barrier, and repeats itself by timer. In the other direction the
 * clicked slots hand commands and modes to the ParkingGate, and while simulating, clicks on the
 * line boxes change its lines. buildForm() must run first, since the display works on its widgets.
 */
#include "rampafr.h"
#include "parking/parkinglog.h"

#include "core/clock.h"
#include "core/timer.h"
#include "gui/checkbox2.h"
#include "io/digitalinput.h"
#include "io/digitaloutput.h"
#include "parking/parkinggate.h"
#include "parking/rampa.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

// The widgets by the names their slots use: a slot such as on_open_clicked() is found by the
// object name "open". The struct holds pointers only; Qt parents own the widgets.
struct RampaFr::Form
{
    QGroupBox *objectName;
    QLabel *state;
    QGroupBox *groupBox;
    QRadioButton *automatic;
    QRadioButton *holdOpen;
    QRadioButton *holdClose;
    QRadioButton *manual;
    QGroupBox *command;
    QRadioButton *open;
    QRadioButton *close;
    QRadioButton *pass;
    QRadioButton *read;
    QButtonGroup *commands;
    QGroupBox *groupBox_3;
    QLabel *commState;
    QGroupBox *groupBox_2;
    QCheckBox *Taster;
    QCheckBox *PetljaT;
    QCheckBox *Podignuta;
    QCheckBox *Spustena;
    QCheckBox *Barijera;
    QCheckBox *PetljaP;
    CheckBox2 *outOpen;
    CheckBox2 *outClose;
    CheckBox2 *outSemaphore;
    QWidget *widget;
    QVBoxLayout *container0;
    QLabel *img1;
    QLabel *img2;
    QLabel *img3;
    QVBoxLayout *container1;
};

namespace {

template<class T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QVBoxLayout *boxLayout(QGroupBox *box)
{
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(2);
    return layout;
}

QString flag(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// The label takes its fixed size from the first picture, or 110 by 220 if that cannot be loaded,
// so later pictures do not move the layout.
QLabel *picture(QWidget *parent, const char *name, const QString &file)
{
    auto *label = named(new QLabel(parent), name);
    const QPixmap pixmap(file);
    label->setPixmap(pixmap);
    label->setFixedSize(pixmap.isNull() ? QSize(110, 220) : pixmap.size());
    label->setScaledContents(false);
    return label;
}

} // namespace

RampaFr::RampaFr(QWidget *parent)
    : QWidget(parent)
    , ui(new Form)
    , m_refreshTimer(new QTimer(this))
{
    buildForm();
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(100);
    connect(m_refreshTimer, &QTimer::timeout, this, &RampaFr::refresh);
    // Draws the unbound form and sets the refresh cycle going, since refresh() ends by starting
    // the timer.
    Prikazi();
}

RampaFr::~RampaFr()
{
    // Frees only the struct; the widgets go with their Qt parents.
    delete ui;
}

// Builds three columns: title, modes and commands on the left, communication and lines in the
// middle, pictures on the right. The texts are left to retranslate().
void RampaFr::buildForm()
{
    if (QWidget::objectName().isEmpty())
        setObjectName(QStringLiteral("RampaFr"));
    setWindowIcon(QIcon(QStringLiteral(":/RES/barrier.png")));
    resize(597, 335);
    setMinimumSize(380, 300);

    auto *grid = new QGridLayout(this);
    auto *row = new QHBoxLayout;
    grid->addLayout(row, 0, 0);

    auto *left = new QVBoxLayout;
    ui->objectName = named(new QGroupBox(this), "objectName");
    ui->state = named(new QLabel(ui->objectName), "state");
    boxLayout(ui->objectName)->addWidget(ui->state);
    left->addWidget(ui->objectName);

    ui->groupBox = named(new QGroupBox(this), "groupBox");
    QVBoxLayout *modes = boxLayout(ui->groupBox);
    ui->automatic = named(new QRadioButton(ui->groupBox), "automatic");
    ui->holdOpen = named(new QRadioButton(ui->groupBox), "holdOpen");
    ui->holdClose = named(new QRadioButton(ui->groupBox), "holdClose");
    ui->manual = named(new QRadioButton(ui->groupBox), "manual");
    // Without keyboard focus, Space and the arrow keys cannot work the buttons. No button group is
    // needed here: radio buttons with the same parent exclude each other.
    for (QRadioButton *button : { ui->automatic, ui->holdOpen, ui->holdClose, ui->manual }) {
        button->setFocusPolicy(Qt::NoFocus);
        modes->addWidget(button);
    }
    ui->automatic->setChecked(true);
    left->addWidget(ui->groupBox);

    ui->command = named(new QGroupBox(this), "command");
    QVBoxLayout *commands = boxLayout(ui->command);
    ui->open = named(new QRadioButton(ui->command), "open");
    ui->close = named(new QRadioButton(ui->command), "close");
    ui->pass = named(new QRadioButton(ui->command), "pass");
    ui->read = named(new QRadioButton(ui->command), "read");
    // An explicit group, because setCommand() has to switch its exclusiveness off to clear all
    // four buttons.
    ui->commands = new QButtonGroup(this);
    for (QRadioButton *button : { ui->open, ui->close, ui->pass, ui->read }) {
        button->setFocusPolicy(Qt::NoFocus);
        commands->addWidget(button);
        ui->commands->addButton(button);
    }
    commands->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    left->addWidget(ui->command);

    auto *middle = new QVBoxLayout;
    ui->groupBox_3 = named(new QGroupBox(this), "groupBox_3");
    ui->commState = named(new QLabel(ui->groupBox_3), "commState");
    boxLayout(ui->groupBox_3)->addWidget(ui->commState);
    middle->addWidget(ui->groupBox_3);

    ui->groupBox_2 = named(new QGroupBox(this), "groupBox_2");
    QVBoxLayout *lines = boxLayout(ui->groupBox_2);
    ui->Taster = named(new QCheckBox(ui->groupBox_2), "Taster");
    ui->PetljaT = named(new QCheckBox(ui->groupBox_2), "PetljaT");
    ui->Podignuta = named(new QCheckBox(ui->groupBox_2), "Podignuta");
    ui->Spustena = named(new QCheckBox(ui->groupBox_2), "Spustena");
    ui->Barijera = named(new QCheckBox(ui->groupBox_2), "Barijera");
    ui->PetljaP = named(new QCheckBox(ui->groupBox_2), "PetljaP");
    for (QCheckBox *box : { ui->Taster, ui->PetljaT, ui->Podignuta, ui->Spustena, ui->Barijera, ui->PetljaP }) {
        box->setFocusPolicy(Qt::NoFocus);
        box->setTristate(false);
        lines->addWidget(box);
    }
    auto *rule = new QFrame(ui->groupBox_2);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    lines->addWidget(rule);
    ui->outOpen = named(new CheckBox2(ui->groupBox_2), "outOpen");
    ui->outClose = named(new CheckBox2(ui->groupBox_2), "outClose");
    ui->outSemaphore = named(new CheckBox2(ui->groupBox_2), "outSemaphore");
    for (CheckBox2 *box : { ui->outOpen, ui->outClose, ui->outSemaphore }) {
        box->setFocusPolicy(Qt::NoFocus);
        // The child widgets have focus policies of their own, which the box's policy does not
        // cover.
        for (QWidget *child : box->findChildren<QWidget *>())
            child->setFocusPolicy(Qt::NoFocus);
        lines->addWidget(box);
    }
    lines->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    middle->addWidget(ui->groupBox_2);

    ui->widget = named(new QWidget(this), "widget");
    auto *right = new QVBoxLayout(ui->widget);
    right->setSpacing(0);
    right->setContentsMargins(0, 0, 0, 0);
    ui->container0 = named(new QVBoxLayout, "container0");
    auto *pictures = new QHBoxLayout;
    ui->img1 = picture(ui->widget, "img1", QStringLiteral(":/Rampa/Rampa/RES/IR1_000.png"));
    ui->img2 = picture(ui->widget, "img2", QStringLiteral(":/Rampa/Rampa/RES/IR2_000.png"));
    ui->img2->setStyleSheet(QStringLiteral("background-color: transparent;"));
    ui->img3 = picture(ui->widget, "img3", QStringLiteral(":/Rampa/Rampa/RES/IR3_0.png"));
    pictures->addWidget(ui->img1);
    pictures->addWidget(ui->img2);
    pictures->addWidget(ui->img3);
    ui->container1 = named(new QVBoxLayout, "container1");
    right->addLayout(ui->container0, 1);
    right->addLayout(pictures, 100);
    right->addLayout(ui->container1, 1);

    row->addLayout(left, 100);
    row->addLayout(middle, 100);
    row->addWidget(ui->widget, 200);

    retranslate();
    // Connects slots such as on_open_clicked() to the child with the matching object name, so it
    // has to run after the widgets are created and named.
    QMetaObject::connectSlotsByName(this);
}

// Runs at the end of buildForm() and again on each language change, so it sets texts and nothing
// else.
void RampaFr::retranslate()
{
    setWindowTitle(tr("Frame"));
    ui->objectName->setTitle(tr("KAPIJA ? "));
    ui->state->setText(tr("Stanje"));
    ui->groupBox->setTitle(tr("Režim rada"));
    ui->automatic->setText(tr("Redovan rad"));
    ui->holdOpen->setText(tr("Drži otvoreno"));
    ui->holdClose->setText(tr("Drži zatvoreno"));
    ui->manual->setText(tr("Ručno"));
    ui->command->setTitle(tr("Ručne Komande"));
    ui->open->setText(tr("Otvori"));
    setCloseText(tr("Zatvori"));
    ui->pass->setText(tr("Prolaz"));
    ui->read->setText(tr("Pročitaj"));
    ui->groupBox_3->setTitle(tr("Komunikacija"));
    ui->groupBox_2->setTitle(tr("Ulazi/Izlazi"));
    ui->Taster->setText(tr("Taster"));
    ui->PetljaT->setText(tr("Petlja Taster"));
    ui->Podignuta->setText(tr("Otvorena"));
    ui->Spustena->setText(tr("Zatvorena"));
    ui->Barijera->setText(tr("Barijera"));
    ui->PetljaP->setText(tr("Petlja Prolaz"));
    ui->outOpen->setText(tr("Otvori"));
    ui->outClose->setText(tr("Zatvori"));
    ui->outSemaphore->setText(tr("Semafor"));
}

// A button's new text replaces its shortcut by the text's mnemonic: the close button keeps Ctrl+S.
void RampaFr::setCloseText(const QString &text)
{
    ui->close->setText(text);
    ui->close->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
}

void RampaFr::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new translator changes what tr() returns, and this event is how a widget learns of it.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Only switches the flag: simulating() also wants a bound ParkingGate before a click reaches its
// lines.
void RampaFr::setSimulate(bool simulate)
{
    if (simulate == m_simulate)
        return;
    m_simulate = simulate;
    emit simulateChanged(simulate);
}

// Gives a command a keyboard shortcut and shows it on the button, as in "Otvori [F5]". Returns
// true only if the key changed, so that callers know whether to signal. The action is created and
// connected with the first key; later keys only replace its shortcut, so the slot stays connected
// once.
bool RampaFr::bindKey(QString &current, const QString &key, QAction *&action, QAbstractButton *button,
                      const QString &caption, void (RampaFr::*slot)())
{
    if (key == current)
        return false;
    if (!action) {
        action = new QAction(this);
        connect(action, &QAction::triggered, this, slot);
    }
    action->setShortcut(QKeySequence(key, QKeySequence::NativeText));
    // A shortcut works only for an action that belongs to a widget; adding the same one again does
    // not list it twice.
    addAction(action);
    const QString text = caption + QStringLiteral(" [") + key + QLatin1Char(']');
    if (button == ui->close)
        setCloseText(text);
    else
        button->setText(text);
    current = key;
    return true;
}

void RampaFr::setOpenKey(QString key)
{
    if (bindKey(m_openKey, key, m_openAction, ui->open, QStringLiteral("Otvori"), &RampaFr::on_open_clicked))
        emit openKeyChanged(key);
}

// Compares the key before bindKey() does, since the "key" property has to change along with it.
void RampaFr::setCloseKey(QString key)
{
    if (key == m_closeKey)
        return;
    // refresh() rebuilds the close button's text from this property, so the key stays visible
    // beside the countdown.
    ui->close->setProperty("key", QStringLiteral("[") + key + QLatin1Char(']'));
    bindKey(m_closeKey, key, m_closeAction, ui->close, QStringLiteral("Zatvori"), &RampaFr::on_close_clicked);
    emit closeKeyChanged(key);
}

void RampaFr::setPassKey(QString key)
{
    if (bindKey(m_passKey, key, m_passAction, ui->pass, QStringLiteral("Prolaz"), &RampaFr::on_pass_clicked))
        emit passKeyChanged(key);
}

// Labels the read button "Stop" and binds the key to the same slot as a click on it, which asks
// for cmdCheck.
void RampaFr::setStopKey(QString key)
{
    if (bindKey(m_stopKey, key, m_stopAction, ui->read, QStringLiteral("Stop"), &RampaFr::on_read_clicked))
        emit stopKeyChanged(key);
}

// Looks the barrier up by name in the ObjectModel. An unknown name or a wrong class is logged and
// leaves the present binding as it is.
void RampaFr::setViewee(QString viewee)
{
    QObject *object = ObjectModel::instance()->findObject(viewee);
    if (!object) {
        qCCritical(lcParking).noquote() << QWidget::objectName() + QStringLiteral(": ") + viewee
                + QStringLiteral(" nije pronadjen");
        return;
    }
    // A Rampa keeps its inputs as plain flags rather than line objects, so one signal per packet
    // redraws them together. The signal's status byte is not used here.
    if (object->inherits("Rampa")) {
        m_controller = static_cast<Rampa *>(object);
        ui->objectName->setTitle(object->objectName());
        connect(m_controller, &Rampa::StanjeLPT, this, &RampaFr::Prikazi);
        return;
    }
    auto *gate = qobject_cast<ParkingGate *>(object);
    if (!gate) {
        qCCritical(lcParking).noquote() << QWidget::objectName() + QStringLiteral(": ") + object->objectName()
                + QStringLiteral(" ne nasledjuje klasu Barijera");
        return;
    }
    m_barrier = gate;
    ui->objectName->setTitle(object->objectName());
    const struct
    {
        DigitalInput *line;
        QCheckBox *box;
    } inputs[] = { { gate->button(), ui->Taster },      { gate->frontLoop(), ui->PetljaT },
                   { gate->gateOpen(), ui->Podignuta }, { gate->gateClosed(), ui->Spustena },
                   { gate->passLoop(), ui->PetljaP },   { gate->gateSafety(), ui->Barijera } };
    // setChecked() does not raise clicked(), so a line's change is shown without running the
    // simulation slots.
    for (const auto &input : inputs)
        connect(input.line, &DigitalInput::valueChanged, input.box, &QCheckBox::setChecked);
    const struct
    {
        DigitalOutput *line;
        CheckBox2 *box;
    } outputs[] = { { gate->semaphore(), ui->outSemaphore },
                    { gate->openLine(), ui->outOpen },
                    { gate->closeLine(), ui->outClose } };
    // Each output has two sides to show: the value it has and the value asked of it.
    for (const auto &output : outputs) {
        connect(output.line, &DigitalOutput::valueChanged, output.box, &CheckBox2::setValue);
        connect(output.line, &DigitalOutput::wantedChanged, output.box, &CheckBox2::setWanted);
    }
    // The present mode, command and state are shown by hand, since the signals connected below
    // tell only of later changes.
    setMode(gate->mode());
    setCommand(gate->command());
    setState(gate->state());
    connect(gate, &Barrier::modeChanged, this, &RampaFr::setMode);
    connect(gate, &Barrier::commandChanged, this, &RampaFr::setCommand);
    connect(gate, &Barrier::stateChanged, this, &RampaFr::setState);
    connect(gate, &Barrier::passTimerStarted, this, &RampaFr::passTimerStarted);
    connect(gate, &Barrier::passTimerStopped, this, &RampaFr::passTimerStopped);
}

// Checking a radio button from code raises no clicked(), so a mode set by the gate is not sent
// back to it.
void RampaFr::setMode(Barrier::Mode mode)
{
    switch (mode) {
    case Barrier::Automatic:
        ui->automatic->setChecked(true);
        break;
    case Barrier::HoldOpen:
        ui->holdOpen->setChecked(true);
        break;
    case Barrier::HoldClose:
        ui->holdClose->setChecked(true);
        break;
    case Barrier::Manual:
        ui->manual->setChecked(true);
        break;
    }
}

void RampaFr::setCommand(Barrier::Command cmd)
{
    switch (cmd) {
    case Barrier::cmdOpen:
        ui->open->setChecked(true);
        break;
    case Barrier::cmdClose:
        ui->close->setChecked(true);
        break;
    case Barrier::cmdPass:
        ui->pass->setChecked(true);
        break;
    case Barrier::cmdCheck:
        ui->read->setChecked(true);
        break;
    case Barrier::cmdUnknown:
        // The checked button of an exclusive group cannot be unchecked, so the group is opened for
        // the loop and made exclusive again after it.
        ui->commands->setExclusive(false);
        for (QAbstractButton *button : ui->commands->buttons())
            button->setChecked(false);
        ui->commands->setExclusive(true);
        break;
    }
}

void RampaFr::setState(Barrier::State state)
{
    switch (state) {
    case Barrier::stUnknown:
        ui->state->setText(QStringLiteral("STANJE ?"));
        break;
    case Barrier::stOpen:
        ui->state->setText(QStringLiteral("Otvorena"));
        break;
    case Barrier::stClosed:
        ui->state->setText(QStringLiteral("Zatvorena"));
        break;
    case Barrier::stOpening:
        ui->state->setText(QStringLiteral("OTVARA SE!"));
        break;
    case Barrier::stClosing:
        ui->state->setText(QStringLiteral("ZATVARA SE!"));
        break;
    }
}

void RampaFr::passTimerStarted(int ms)
{
    Q_UNUSED(ms)
}

// Removes the countdown at once; the next refresh() puts the key back.
void RampaFr::passTimerStopped()
{
    setCloseText(QStringLiteral("Zatvori"));
}

// Copies the bound barrier into the boxes and redraws. A Rampa triggers it after every packet it
// has handled, while a ParkingGate's outputs are read here as a whole and otherwise kept current
// by their own signals. Unbound, it goes straight to refresh().
void RampaFr::Prikazi()
{
    if (m_controller) {
        ui->Taster->setChecked(m_controller->getButton());
        ui->PetljaT->setChecked(m_controller->getAccessSensor());
        ui->Podignuta->setChecked(m_controller->getGateIsOpen());
        ui->Spustena->setChecked(m_controller->getGateIsClosed());
        ui->PetljaP->setChecked(m_controller->getPassSensor());
        ui->Barijera->setChecked(m_controller->getGateSafety());
    }
    if (m_barrier) {
        const struct
        {
            DigitalOutput *line;
            CheckBox2 *box;
        } outputs[] = { { m_barrier->semaphore(), ui->outSemaphore },
                        { m_barrier->openLine(), ui->outOpen },
                        { m_barrier->closeLine(), ui->outClose } };
        for (const auto &output : outputs) {
            output.box->setWanted(output.line->wanted());
            output.box->setValue(output.line->value());
        }
    }
    refresh();
}

// Redraws what depends on time or on the check boxes: the close button's countdown and the three
// pictures.
void RampaFr::refresh()
{
    if (m_barrier) {
        const QString key = ui->close->property("key").toString();
        const QString suffix = key.isEmpty() ? QString() : QStringLiteral(" ") + key;
        const qint64 remaining = Clock::now().msecsTo(m_barrier->passTimer()->dateTime);
        QString text = QStringLiteral("Zatvori") + suffix;
        // Whole seconds, cut off: with the key F6, 2500 ms left shows "Zatvori [F6] (2)", and the
        // last second shows (0). A time that is past or not valid shows no countdown.
        if (remaining >= 1)
            text += QStringLiteral(" (") + QString::number(remaining / 1000) + QLatin1Char(')');
        setCloseText(text);
    }
    // The digits in the file names are check boxes in a fixed order. Podignuta checked with
    // Spustena and Barijera clear gives IR2_100.png; PetljaT checked with Taster clear gives
    // IR1_100.png.
    const QString base = QStringLiteral(":/Rampa/Rampa/RES/");
    ui->img3->setPixmap(QPixmap(base + QStringLiteral("IR3_") + flag(ui->PetljaP) + QStringLiteral(".png")));
    ui->img2->setPixmap(QPixmap(base + QStringLiteral("IR2_") + flag(ui->Podignuta) + flag(ui->Spustena)
                                + flag(ui->Barijera) + QStringLiteral(".png")));
    ui->img1->setPixmap(
        QPixmap(base + QStringLiteral("IR1_") + flag(ui->PetljaT) + flag(ui->Taster) + QStringLiteral("0.png")));
    // The timer is single-shot, so the next round is due 100 ms after this one; a call from
    // Prikazi() in between restarts the wait instead of adding a second cycle.
    m_refreshTimer->start();
}

// Puts a registered widget above the pictures. An unknown name changes nothing, and an object that
// is no widget is logged.
void RampaFr::add(QString widget, int location)
{
    qCDebug(lcParking).noquote() << QWidget::objectName() + QStringLiteral("Dodavanje forme") << widget << location;
    QObject *object = ObjectModel::instance()->findObject(widget);
    if (!object)
        return;
    auto *w = qobject_cast<QWidget *>(object);
    if (!w) {
        qCCritical(lcParking).noquote() << widget + QStringLiteral("Ne nasledjuje QWidget");
        return;
    }
    // Index 0 puts the newest widget on top. The layout also makes it a child of ui->widget, so it
    // is destroyed with this form.
    ui->container0->insertWidget(0, w, 0, Qt::Alignment());
}

void RampaFr::add(QString widget)
{
    add(widget, 0);
}

// Shared end of the command slots, for clicks and shortcuts alike: logs the text and passes the
// command on if a ParkingGate is bound. After a shortcut the radio button follows through
// commandChanged and setCommand().
void RampaFr::command(const char *text, Barrier::Command cmd)
{
    qCDebug(lcParking).noquote() << QWidget::objectName() + QLatin1String(text);
    if (m_barrier)
        m_barrier->setCommand(cmd);
}

void RampaFr::mode(const char *text, Barrier::Mode mode)
{
    qCDebug(lcParking).noquote() << QWidget::objectName() + QLatin1String(text);
    if (m_barrier)
        m_barrier->setMode(mode);
}

void RampaFr::on_open_clicked()
{
    command("open clicked", Barrier::cmdOpen);
}

void RampaFr::on_close_clicked()
{
    command("close clicked", Barrier::cmdClose);
}

void RampaFr::on_pass_clicked()
{
    command("pass clicked", Barrier::cmdPass);
}

// Serves the button labelled "Pročitaj", or "Stop" once a stop key is set.
void RampaFr::on_read_clicked()
{
    command("read clicked", Barrier::cmdCheck);
}

void RampaFr::on_automatic_clicked()
{
    mode("automatic clicked", Barrier::Automatic);
}

void RampaFr::on_holdOpen_clicked()
{
    mode("hold open clicked", Barrier::HoldOpen);
}

void RampaFr::on_holdClose_clicked()
{
    mode("hold close clicked", Barrier::HoldClose);
}

void RampaFr::on_manual_clicked()
{
    mode("manual clicked", Barrier::Manual);
}

// Asked before each change to a line; when it returns true, m_barrier is not null.
bool RampaFr::simulating() const
{
    return m_simulate && m_barrier;
}

// Takes the accessor as a member pointer, so that one body serves all six inputs:
// &ParkingGate::frontLoop, for example, flips the front loop's line.
void RampaFr::toggle(DigitalInput *(ParkingGate::*role)() const)
{
    if (!simulating())
        return;
    DigitalInput *line = (m_barrier->*role)();
    // The line's own value is flipped rather than the check box copied; valueChanged then brings
    // the box in line with it.
    line->setValue(!line->value());
    // Lets the gate work out its state from the new input, as a PiParkingGate does after an answer
    // from its peer.
    m_barrier->processInput();
}

void RampaFr::on_Taster_clicked()
{
    toggle(&ParkingGate::button);
}

void RampaFr::on_PetljaT_clicked()
{
    toggle(&ParkingGate::frontLoop);
}

void RampaFr::on_Podignuta_clicked()
{
    toggle(&ParkingGate::gateOpen);
}

void RampaFr::on_Spustena_clicked()
{
    toggle(&ParkingGate::gateClosed);
}

void RampaFr::on_Barijera_clicked()
{
    toggle(&ParkingGate::gateSafety);
}

void RampaFr::on_PetljaP_clicked()
{
    toggle(&ParkingGate::passLoop);
}

namespace {

QString truth(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The output slots take the new value from the box, whereas toggle() flips the line. A changed
// value plays the peer's report of an output, a changed wish plays what a roll call asks for.
void RampaFr::on_outOpen_valueChanged(bool v)
{
    if (!simulating())
        return;
    m_barrier->openLine()->setValue(v);
    m_barrier->processInput();
}

// In a PiParkingGate the next roll call may overrule this wish, as drive() decides on both motor
// lines from the command.
void RampaFr::on_outOpen_wantedChanged(bool v)
{
    if (!simulating())
        return;
    qCDebug(lcParking).noquote() << QWidget::objectName() + QStringLiteral("Simuliram trazenu vrijednost otvori")
            + truth(v);
    m_barrier->openLine()->setWanted(v);
    m_barrier->processInput();
}

void RampaFr::on_outClose_valueChanged(bool v)
{
    if (!simulating())
        return;
    qCDebug(lcParking).noquote() << QWidget::objectName() + QStringLiteral("Simuliram vrijednost zatvori") + truth(v);
    m_barrier->closeLine()->setValue(v);
    m_barrier->processInput();
}

void RampaFr::on_outClose_wantedChanged(bool v)
{
    if (!simulating())
        return;
    qCDebug(lcParking).noquote() << QWidget::objectName() + QStringLiteral("Simuliram trazenu vrijednost zatvori")
            + truth(v);
    m_barrier->closeLine()->setWanted(v);
    m_barrier->processInput();
}

void RampaFr::on_outSemaphore_valueChanged(bool v)
{
    if (!simulating())
        return;
    m_barrier->semaphore()->setValue(v);
    m_barrier->processInput();
}

// On a PiParkingGate this is the same wish that red() and green() set.
void RampaFr::on_outSemaphore_wantedChanged(bool v)
{
    if (!simulating())
        return;
    m_barrier->semaphore()->setWanted(v);
    m_barrier->processInput();
}
