/*
 * Builds a small panel for one door and fills it with a picture and running counts of seconds. The
 * constructor creates the widgets, retranslate() sets the fixed texts, and Prikazi() reads the
 * assigned door and writes the values. Nothing here runs on a timer or listens to the door's
 * signals, so the owner calls DodijeliVrata() first and then Prikazi() whenever the figures should
 * move on.
 */
#include "vratafr.h"

#include "core/clock.h"
#include "legacy/vrata.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

VrataFr::VrataFr(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VrataFr"));
    resize(171, 233);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout"));
    outer->addLayout(column);
    const auto label = [this](const char *name) {
        auto *made = new QLabel(this);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    vrata = label("vrata");
    vrata->setMinimumHeight(110);
    vrata->setScaledContents(false);
    vrata->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(vrata);
    naslov = label("naslov");
    naslov->setMinimumWidth(110);
    QFont bold = naslov->font();
    bold.setWeight(75);
    naslov->setFont(bold);
    column->addWidget(naslov);
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    l_dozvola = label("l_dozvola");
    dozvola = label("dozvola");
    form->addRow(l_dozvola, dozvola);
    l_otvorena = label("l_otvorena");
    otvorena = label("otvorena");
    form->addRow(l_otvorena, otvorena);
    auto *alarmRow = new QHBoxLayout;
    alarmRow->setObjectName(QStringLiteral("horizontalLayout"));
    l_alarm = label("l_alarm");
    l_alarm->setAlignment(Qt::AlignCenter);
    alarmRow->addWidget(l_alarm);
    mute = new QToolButton(this);
    mute->setObjectName(QStringLiteral("mute"));
    // Being checkable, the button sends its new checked state with clicked(), and that bool
    // becomes the argument of Vrata::AlarmMute().
    mute->setCheckable(true);
    QIcon icon;
    icon.addFile(QStringLiteral(":/Rampa/alarm-play"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/Rampa/alarm-mute"), QSize(), QIcon::Normal, QIcon::On);
    mute->setIcon(icon);
    alarmRow->addWidget(mute);
    alarm = label("alarm");
    // The two addRow() calls took rows 0 and 1, so the alarm goes into row 2; its label cell holds
    // a layout, with the mute button beside the text.
    form->setLayout(2, QFormLayout::LabelRole, alarmRow);
    form->setWidget(2, QFormLayout::FieldRole, alarm);
    column->addLayout(form);
    retranslate();
}

void VrataFr::retranslate()
{
    setWindowTitle(tr("Form"));
    // With a door assigned the title is its Opis, which a change of language must not replace.
    if (!m_vrata)
        naslov->setText(tr("Vrata"));
    l_dozvola->setText(tr("Dozvola"));
    dozvola->setText(tr("-"));
    l_otvorena->setText(tr("Otvorena"));
    otvorena->setText(tr("-"));
    l_alarm->setText(tr("Alarm"));
    mute->setText(tr("..."));
    alarm->setText(tr("-"));
}

void VrataFr::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // retranslate() has just put "-" over the values, so they are written again from the door.
        Prikazi();
    }
    QWidget::changeEvent(event);
}

void VrataFr::DodijeliVrata(Vrata *door)
{
    // Without this the button would go on muting the former door too, and assigning the same door
    // twice would connect it twice.
    if (m_vrata)
        disconnect(mute, &QToolButton::clicked, m_vrata, &Vrata::AlarmMute);
    m_vrata = door;
    if (!door)
        return;
    naslov->setText(door->Opis);
    connect(mute, &QToolButton::clicked, door, &Vrata::AlarmMute);
}

void VrataFr::showPicture(const QString &path)
{
    m_picture = path;
    vrata->setPixmap(path.isEmpty() ? QPixmap() : QPixmap(path));
}

void VrataFr::Prikazi()
{
    const QString none = QStringLiteral(" - ");
    if (!m_vrata) {
        // No door yet: nothing to count and no picture.
        showPicture(QString());
        dozvola->setText(none);
        otvorena->setText(none);
        alarm->setText(none);
        return;
    }
    const QDateTime now = Clock::now();
    // Counts the seconds past the limit: with SecOtvorena at 15 and a door opened 40 seconds ago
    // it shows 25, while the field for the open time shows 40.
    alarm->setText(m_vrata->alarm ? QString::number(m_vrata->dtOtvorena.secsTo(now) - m_vrata->SecOtvorena) : none);
    if (m_vrata->otvorena) {
        showPicture(QStringLiteral(":/Rampa/vrata-otvorena"));
        otvorena->setText(QString::number(m_vrata->dtOtvorena.secsTo(now)));
    } else {
        showPicture(QStringLiteral(":/Rampa/vrata-zatvorena"));
        otvorena->setText(none);
    }
    // With an imeID of 0 there is no permission to count from.
    dozvola->setText(m_vrata->imeID ? QString::number(m_vrata->dtDozvola.secsTo(now)) : none);
}
