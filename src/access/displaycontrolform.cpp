/*
 * Builds the control panel of one display: command buttons, a preview of the shown text and a link
 * mark. Clicks leave as signals carrying the display's code, while text and link state come in
 * through setText and setConnected. The buttons are kept in one list, which lookup, enabling and
 * restyling all walk. On resize the button style is chosen from the space available.
 */
#include "displaycontrolform.h"

#include "gui/commandbutton.h"
#include "gui/keyfit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSize>
#include <QToolButton>

DisplayControlForm::DisplayControlForm(QWidget *parent)
    : QWidget(parent)
{
    KeyFit::keepWhole(this);
    setObjectName(QStringLiteral("DisplayControlForm"));
    resize(781, 180);
    setMaximumHeight(180);
    setWindowTitle(QStringLiteral("Form"));

    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_group = new QGroupBox(QStringLiteral("Kontrola Displeja"), this);
    m_group->setObjectName(QStringLiteral("groupBox_2"));
    outer->addWidget(m_group);
    auto *layout = new QHBoxLayout(m_group);
    layout->setObjectName(QStringLiteral("horizontalLayout"));

    // The object names given here must match the on_<name>_clicked slots, and disableControls and
    // resizeEvent also look buttons up by them.
    layout->addWidget(addButton(QStringLiteral("displayClear"), QStringLiteral("Počisti\ndisplej"),
                                QStringLiteral(":/end_limits.png")));
    layout->addWidget(
        addButton(QStringLiteral("displayStop"), QStringLiteral("Zabrani\nprolaz"), QStringLiteral(":/stop.png")));
    layout->addWidget(
        addButton(QStringLiteral("displayPass"), QStringLiteral("Dozvoli\nprolaz"), QStringLiteral(":/up.png")));
    layout->addWidget(addButton(QStringLiteral("displayPark"), QStringLiteral("Pozovi na\nlokaciju"),
                                QStringLiteral(":/truck_left.png")));

    m_text = new QLabel(m_group);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setMaximumHeight(100);
    QFont font = m_text->font();
    font.setPointSize(24);
    m_text->setFont(font);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);\ncolor: rgb(238, 238, 236);\nborder: 3px "
                                         "solid gray;\nborder-radius: 10px;\nbackground-color: black;"));
    // The stretch of 100 gives the spare width to the text, as the buttons are added without any
    // stretch.
    layout->addWidget(m_text, 100);

    QToolButton *edit
        = addButton(QStringLiteral("displayEdit"), QStringLiteral("Postavi\ntekst"), QStringLiteral(":/RES/Edit.png"));
    edit->setAutoRaise(true);
    layout->addWidget(edit);

    m_linkIcon.setIcon(QIcon(QStringLiteral("://RES/Edit.png")));
    // Connected before error() below, so an icon change made there reaches the button; the form
    // starts out as not connected.
    connect(&m_linkIcon, &ActiveIcon::iconChanged, edit, &QToolButton::setIcon);
    edit->setIcon(m_linkIcon.icon());
    m_linkIcon.error();

    // Must come last: it binds slots only to children that already exist and have their names.
    QMetaObject::connectSlotsByName(this);
}

QToolButton *DisplayControlForm::addButton(const QString &name, const QString &caption, const QString &icon)
{
    QToolButton *button = Gui::commandButton(name, caption, icon, QSize(48, 48), Qt::ToolButtonTextUnderIcon, m_group);
    m_buttons.append(button);
    return button;
}

// Returns null for an unknown name. disableControls and resizeEvent use the result unchecked, so
// the names they pass must stay among those created in the constructor.
QToolButton *DisplayControlForm::button(const QString &name) const
{
    for (QToolButton *button : m_buttons) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

// The code stored here is what the click signals carry, so it has to be set before a click can
// tell which display is meant.
void DisplayControlForm::setDisplay(QString display)
{
    if (m_display == display)
        return;
    m_display = display;
    m_group->setTitle(QStringLiteral("Kontrola Displeja ") + display);
    emit displayChanged(display);
}

void DisplayControlForm::setPrefix(QString prefix)
{
    if (m_prefix == prefix)
        return;
    m_prefix = prefix;
    emit prefixChanged(prefix);
}

// Bound by name in the constructor; the form only passes the click on and leaves acting on it to
// whoever is connected.
void DisplayControlForm::on_displayPass_clicked()
{
    emit displayPass(m_display);
}

void DisplayControlForm::on_displayStop_clicked()
{
    emit displayStop(m_display);
}

void DisplayControlForm::on_displayClear_clicked()
{
    emit displayClear(m_display);
}

void DisplayControlForm::on_displayPark_clicked()
{
    emit displayPark(m_display);
}

void DisplayControlForm::on_displayEdit_clicked() { }

// Splits "text#font#background": "STOP#FF0000#FFFFFF" shows STOP in red on white, and plain "STOP"
// falls back to white on black. A '#' therefore cannot be part of the text itself.
void DisplayControlForm::setText(QString text)
{
    const QStringList pieces = text.split(QLatin1Char('#'));
    m_text->setText(pieces.value(0));
    const QString font = pieces.size() > 1 ? QLatin1Char('#') + pieces.at(1) : QStringLiteral("#FFFFFF");
    const QString back = pieces.size() > 2 ? QLatin1Char('#') + pieces.at(2) : QStringLiteral("#000000");
    // Replaces the whole style sheet from the constructor, including its border.
    m_text->setStyleSheet(QStringLiteral("QLabel { background-color : %1; color : %2; }").arg(back, font));
}

void DisplayControlForm::setConnected(bool connected)
{
    if (connected)
        m_linkIcon.clear();
    else
        m_linkIcon.error();
}

// Enables every button, though disableControls switches off only pass and park, so stop and clear
// remain usable in between.
void DisplayControlForm::enableControls()
{
    for (QToolButton *button : qAsConst(m_buttons))
        button->setEnabled(true);
}

void DisplayControlForm::disableControls()
{
    button(QStringLiteral("displayPass"))->setEnabled(false);
    button(QStringLiteral("displayPark"))->setEnabled(false);
}

void DisplayControlForm::setButtonStyle(Qt::ToolButtonStyle style)
{
    // Resize events come in quick succession, so the buttons are touched only when the style
    // really changes.
    if (m_buttonStyle == style)
        return;
    m_buttonStyle = style;
    for (QToolButton *button : qAsConst(m_buttons))
        button->setToolButtonStyle(style);
}

void DisplayControlForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Height is tested first: at 180 the captions go under the icons whatever the width. At a
    // height of 150, a width of 801 puts them beside the icons and 800 leaves icons only.
    if (height() >= 151)
        setButtonStyle(Qt::ToolButtonTextUnderIcon);
    else if (width() >= 801)
        setButtonStyle(Qt::ToolButtonTextBesideIcon);
    else
        setButtonStyle(Qt::ToolButtonIconOnly);
    // Runs after the style is chosen and ties the text's height to that of a button;
    // setFixedHeight also overrides the maximum of 100 set in the constructor.
    m_text->setFixedHeight(button(QStringLiteral("displayClear"))->height());
}
