/*
 * Shows messages as they arrive from the last registered CoreMessageHandler, each with its time
 * and the colour of its level. The check boxes are read on arrival, so a message filtered out then
 * is not kept and ticking the box later does not bring it back. The panel with the controls floats
 * over the log, faded until the pointer enters it.
 */
#include "messageloggerform.h"

#include "core/clock.h"
#include "core/coremessagehandler.h"
#include "registry/objectmodel.h"
#include "ui_messageloggerform.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QResizeEvent>

namespace {

constexpr qreal kFaded = 0.25;

} // namespace

MessageLoggerForm::MessageLoggerForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MessageLoggerForm)
{
    // The loader names the form after its row; the title follows.
    connect(this, &QObject::objectNameChanged, this, &QWidget::setWindowTitle);
    ui->setupUi(this);
    ui->textEdit->move(0, 0);
    // Past this count the document drops its oldest blocks, which bounds the memory of a long run.
    ui->textEdit->document()->setMaximumBlockCount(maximumBlocks);
    connect(ui->pushButton, &QPushButton::clicked, ui->textEdit, &QTextEdit::clear);
    placeActions();

    m_opacity = new QGraphicsOpacityEffect(ui->actions);
    m_opacity->setOpacity(kFaded);
    ui->actions->setGraphicsEffect(m_opacity);
    // The filter uses m_opacity, so it is installed only once the effect exists.
    ui->actions->installEventFilter(this);

    // With no handler registered at this point nothing is connected. The handler is known only as
    // a QObject, hence the connection by signature.
    const QList<QObject *> handlers = ObjectModel::instance()->findClass(QStringLiteral("CoreMessageHandler"));
    if (!handlers.isEmpty())
        connect(handlers.last(), SIGNAL(messageReceived(QtMsgType, QString)), this,
                SLOT(newMessage(QtMsgType, QString)));

    auto *clear = new QAction(this);
    clear->setShortcut(QKeySequence(Qt::Key_F5));
    connect(clear, &QAction::triggered, ui->textEdit, &QTextEdit::clear);
    // The shortcut works only once the action belongs to a widget, even though it is shown in no
    // menu.
    addAction(clear);
}

MessageLoggerForm::~MessageLoggerForm()
{
    delete ui;
}

void MessageLoggerForm::newMessage(QtMsgType type, QString message)
{
    const QString time = Clock::now().toString(QStringLiteral("HH:mm:ss.zzz\t"));
    bool shown = true;
    // Stays for a type that the switch does not name; such a message is also shown whatever the
    // boxes say.
    Qt::GlobalColor colour = Qt::magenta;
    switch (type) {
    case QtDebugMsg:
        shown = ui->debug->isChecked();
        colour = Qt::darkGray;
        break;
    case QtWarningMsg:
        shown = ui->window->isChecked();
        colour = Qt::black;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        shown = ui->popup->isChecked();
        colour = Qt::red;
        break;
    case QtInfoMsg:
        // Information and warnings share one check box and differ only in colour.
        shown = ui->window->isChecked();
        colour = Qt::darkGreen;
        break;
    }
    if (!shown)
        return;
    // Set before appending, because the new paragraph takes the current text format.
    ui->textEdit->setTextColor(colour);
    ui->textEdit->append(time + message);
}

void MessageLoggerForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeActions();
}

void MessageLoggerForm::placeActions()
{
    // Twenty pixels in from the right and the top: a form 800 wide with a panel 150 wide puts it
    // at x = 630.
    ui->actions->move(width() - ui->actions->width() - 20, 20);
    ui->textEdit->resize(width(), height());
    ui->actions->adjustSize();
}

bool MessageLoggerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->actions) {
        if (event->type() == QEvent::Enter)
            m_opacity->setOpacity(1.0);
        else if (event->type() == QEvent::Leave)
            m_opacity->setOpacity(kFaded);
    }
    // The events are only observed, so the panel still handles them itself.
    return false;
}
