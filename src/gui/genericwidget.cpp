/*
 * Builds a form for an object out of its QMetaObject. assignObject empties the old rows,
 * readMetaData collects names and signatures, and createUI makes an editor for each property and a
 * button for each signal and slot. The texts carry the data: an editor's object name is the
 * property to write, and a button's text is the signature that genericInvoke parses, asks
 * arguments for and calls. The target is held by a QPointer, so the handlers check it before each
 * use.
 */
#include "genericwidget.h"

#include "core/secret.h"
#include "gui/guilog.h"
#include "gui/lineedit.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayoutItem>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The invocation passes at most this many arguments.
constexpr int maxArguments = 9;

// Builds one column and returns the layout its rows go into; createUI and clearRows work on that
// layout.
QVBoxLayout *addSection(QSplitter *splitter, const QString &title, const QString &filterName, const QString &rowsName)
{
    auto *box = new QGroupBox(title, splitter);
    auto *boxLayout = new QVBoxLayout(box);
    auto *filter = new QLineEdit(box);
    // This name ties the field to its slot: connectSlotsByName looks for on_, the object name,
    // then _textChanged. Renaming one without the other silently stops the filter.
    filter->setObjectName(filterName);
    filter->setPlaceholderText(QStringLiteral("Search..."));
    boxLayout->addWidget(filter);
    // The rows scroll inside their box: a class has dozens of properties and slots.
    auto *scroll = new QScrollArea(box);
    // Lets the rows widget follow its layout as rows are added and removed later.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget(scroll);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setObjectName(rowsName);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(rows);
    boxLayout->addWidget(scroll);
    splitter->addWidget(box);
    return rowsLayout;
}

// Picks the editor's slot by the whole argument list, so valueChanged(int) gives setInt(int),
// while changed(int,QString) matches no entry and falls to setText. The result starts with the
// code digit that SLOT puts in front.
const char *editorSlot(const QString &signature)
{
    static const QList<QPair<QString, const char *>> slotsByArgument
        = { { QStringLiteral("(int)"), SLOT(setInt(int)) },
            { QStringLiteral("(QVariant)"), SLOT(setVariant(QVariant)) },
            { QStringLiteral("(double)"), SLOT(setDouble(double)) },
            { QStringLiteral("(uchar)"), SLOT(setInt(int)) },
            { QStringLiteral("(bool)"), SLOT(setBool(bool)) },
            { QStringLiteral("(QString)"), SLOT(setText(QString)) } };
    for (const auto &entry : slotsByArgument) {
        if (signature.contains(entry.first))
            return entry.second;
    }
    // The platform refuses the connection when the argument does not match.
    return SLOT(setText(QString));
}

} // namespace

GenericWidget::GenericWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(715, 394);
    // Closing the window deletes it, so an instance that can be closed must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    m_wProperties = addSection(splitter, QStringLiteral("Osobine"), QStringLiteral("filterProperties"),
                               QStringLiteral("wProperties"));
    m_wSignals
        = addSection(splitter, QStringLiteral("Signali"), QStringLiteral("filterSignals"), QStringLiteral("wSignals"));
    m_wSlots = addSection(splitter, QStringLiteral("Slotovi"), QStringLiteral("filterSlots"), QStringLiteral("wSlots"));
    layout->addWidget(splitter);
    // Must come after the sections are built, since it searches the existing children by object
    // name.
    QMetaObject::connectSlotsByName(this);
}

bool GenericWidget::isSecretProperty(const QString &name)
{
    // A login text of this system embeds the password.
    return isSecretName(name) || name.contains(QLatin1String("login"), Qt::CaseInsensitive);
}

void GenericWidget::assignObject(QObject *object)
{
    // The title reads as the object name followed by its thread's name in brackets. A null object
    // is allowed and leaves an empty form.
    const QString threadName = object && object->thread() ? object->thread()->objectName() : QString();
    setWindowTitle((object ? object->objectName() : QString()) + QStringLiteral(" (") + threadName
                   + QStringLiteral(")"));
    m_properties.clear();
    m_signals.clear();
    m_slots.clear();
    m_methods.clear();
    clearRows();
    // Set before createUI, which reads the target from here.
    m_target = object;
    if (!object)
        return;
    readMetaData(object->metaObject());
    createUI();
}

void GenericWidget::clearRows()
{
    for (QVBoxLayout *rows : { m_wProperties, m_wSignals, m_wSlots }) {
        while (QLayoutItem *item = rows->takeAt(0)) {
            // Deleting a layout item does not delete its widget, so the widget goes first; for a
            // spacer it is null. Deleting the widgets also drops their connections to the previous
            // target.
            delete item->widget();
            delete item;
        }
    }
    // The maps hold plain pointers to the widgets just deleted; filter would follow them if they
    // stayed.
    m_propertyLabels.clear();
    m_propertyEditors.clear();
    m_signalButtons.clear();
    m_slotButtons.clear();
}

void GenericWidget::readMetaData(const QMetaObject *metaObject)
{
    const QString className = QString::fromLatin1(metaObject->className());
    // The class name opens each list as a heading. It has no bracket, and that is how createUI
    // tells it from a signature. The counts below include inherited members.
    m_signals.append(className);
    m_slots.append(className);
    m_methods.append(className);
    for (int i = 0; i < metaObject->propertyCount(); ++i)
        m_properties.append(QString::fromLatin1(metaObject->property(i).name()));
    for (int i = 0; i < metaObject->methodCount(); ++i) {
        const QMetaMethod method = metaObject->method(i);
        const QString signature = QString::fromLatin1(method.methodSignature());
        switch (method.methodType()) {
        case QMetaMethod::Signal:
            m_signals.append(signature);
            break;
        case QMetaMethod::Slot:
            m_slots.append(signature);
            break;
        case QMetaMethod::Method:
            m_methods.append(signature);
            break;
        default:
            qCDebug(lcGui) << signature << "nije ni signal ni slot";
            break;
        }
    }
}

void GenericWidget::showMasked(QLineEdit *editor, const QVariant &value)
{
    editor->clear();
    editor->setEchoMode(QLineEdit::Password);
    editor->setPlaceholderText(maskedSecret(value.toString()));
    // setObjectProperty reads this flag to tell a masked editor from one with newly typed text.
    editor->setModified(false);
}

void GenericWidget::createUI()
{
    QObject *target = m_target;
    for (const QString &name : qAsConst(m_properties)) {
        auto *label = new QLabel(name);
        auto *editor = new LineEdit;
        editor->setObjectName(name);
        const QVariant value = target->property(name.toLatin1().constData());
        connect(editor, SIGNAL(returnPressed()), this, SLOT(setObjectProperty()));
        if (isSecretProperty(name)) {
            // No live update either: the editor never holds the stored secret.
            showMasked(editor, value);
        } else {
            editor->setText(value.toString());
            // The change signal is found by name, not from the property's own declaration. For
            // value, a lone valueChanged(int) is connected; with valueChanged(double) beside it
            // there are two matches, and the editor gets no live update.
            const QString changed = name + QStringLiteral("Changed");
            QStringList matches;
            for (const QString &signature : qAsConst(m_signals)) {
                if (signature.contains(changed))
                    matches.append(signature);
            }
            if (matches.size() == 1) {
                const QByteArray signature = matches.first().toLatin1();
                // The argument check below wants a bare signature, so it skips the leading code
                // digit with slot + 1, while connect needs the digit.
                const char *slot = editorSlot(matches.first());
                // An argument the editor cannot show (a size, an icon) leaves it without live update; asked
                // first, so that the refusal does not warn for every such property.
                if (QMetaObject::checkConnectArgs(signature.constData(), slot + 1))
                    connect(target, (QByteArrayLiteral("2") + signature).constData(), editor, slot);
            }
        }
        m_wProperties->addWidget(label);
        m_wProperties->addWidget(editor);
        m_propertyLabels.insert(name, label);
        m_propertyEditors.insert(name, editor);
    }
    // The stretching spacer keeps the rows at the top when there are few of them.
    m_wProperties->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    for (const QString &signature : qAsConst(m_signals)) {
        if (!signature.contains(QLatin1Char('('))) {
            m_wSignals->addWidget(new QLabel(signature));
            continue;
        }
        auto *button = new QPushButton(signature);
        button->setCheckable(true);
        // A pointer cannot be typed into the argument dialog, so such signals can be watched but
        // not emitted from here.
        button->setEnabled(!signature.contains(QLatin1Char('*')));
        // The digit 2 is what the SIGNAL macro puts in front; the macro cannot be used on a text
        // known only at run time.
        const QByteArray signal = QByteArrayLiteral("2") + signature.toLatin1();
        // Each emission flips the button, which makes it visible. toggle() does not emit
        // clicked(), so this does not loop with the connection below.
        connect(target, signal.constData(), button, SLOT(toggle()));
        // Without arguments the click can emit the target's signal directly; otherwise
        // genericClick has to ask for the values first.
        if (signature.contains(QLatin1String("()")))
            connect(button, SIGNAL(clicked()), target, signal.constData());
        else
            connect(button, SIGNAL(clicked()), this, SLOT(genericClick()));
        m_wSignals->addWidget(button);
        m_signalButtons.insert(signature, button);
    }
    m_wSignals->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    for (const QString &signature : qAsConst(m_slots)) {
        if (!signature.contains(QLatin1Char('('))) {
            m_wSlots->addWidget(new QLabel(signature));
            continue;
        }
        auto *button = new QPushButton(signature);
        button->setEnabled(!signature.contains(QLatin1Char('*')));
        connect(button, SIGNAL(clicked()), this, SLOT(genericClick()));
        m_wSlots->addWidget(button);
        m_slotButtons.insert(signature, button);
    }
    m_wSlots->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void GenericWidget::filter(const QMultiMap<QString, QWidget *> &map, const QString &text)
{
    // Class name headings are not in the maps and so stay visible; an empty text shows all rows
    // again.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        it.value()->setVisible(it.key().contains(text, Qt::CaseInsensitive));
}

void GenericWidget::on_filterProperties_textChanged(QString text)
{
    // Labels and editors share the property name as key, so a pair hides and shows together.
    filter(m_propertyLabels, text);
    filter(m_propertyEditors, text);
}

void GenericWidget::on_filterSignals_textChanged(QString text)
{
    filter(m_signalButtons, text);
}

void GenericWidget::on_filterSlots_textChanged(QString text)
{
    filter(m_slotButtons, text);
}

void GenericWidget::setObjectProperty()
{
    // sender() is only set while a signal is being delivered; called directly, this slot returns
    // without writing.
    auto *editor = qobject_cast<QLineEdit *>(sender());
    if (!editor || !m_target)
        return;
    const QString name = editor->objectName();
    const bool secret = isSecretProperty(name);
    // A masked editor holds nothing to write until the user types a new value.
    if (secret && !editor->isModified())
        return;
    // The text is passed as a string and converted by the property system; false means that the
    // name or the value was not accepted.
    if (!m_target->setProperty(name.toLatin1().constData(), QVariant(editor->text()))) {
        qCCritical(lcGui) << m_target->objectName() << "pogresna osobina" << name;
        return;
    }
    // Masking again removes the typed secret from the editor and clears its modified flag.
    if (secret)
        showMasked(editor, m_target->property(name.toLatin1().constData()));
}

void GenericWidget::genericClick()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button || !m_target)
        return;
    genericInvoke(m_target, button->text());
}

// For setRange(int,int) the brackets are at 8 and 16, which gives the method setRange and the
// types int and int. An empty list splits into one empty part, which is skipped, so no dialog
// opens.
void GenericWidget::genericInvoke(QObject *object, QString signature)
{
    const int open = signature.indexOf(QLatin1Char('('));
    const int close = signature.indexOf(QLatin1Char(')'));
    if (open < 0 || close < 0 || open > close)
        return;
    const QString method = signature.left(open);
    const QStringList types = signature.mid(open + 1, close - open - 1).split(QLatin1Char(','), Qt::KeepEmptyParts);

    QList<QVariant> values;
    QList<QByteArray> typeNames;
    QList<int> typeIds;
    for (const QString &type : types) {
        if (type.isEmpty())
            continue;
        const QByteArray typeName = type.toLatin1();
        const int id = QMetaType::type(typeName.constData());
        QVariant value;
        // An unknown type leaves the value invalid, and createInputWidget refuses it by that.
        if (id != QMetaType::UnknownType) {
            value = QVariant(QString());
            // A failed conversion still leaves a value of the type.
            value.convert(id);
        }
        values.append(value);
        typeNames.append(typeName);
        typeIds.append(id);
    }
    if (values.size() > maxArguments) {
        qCCritical(lcGui) << object->objectName() << "previse argumenata za poziv" << signature;
        return;
    }
    if (!values.isEmpty() && !createInputWidget(values, signature))
        return;
    // The dialog runs an event loop: the object may be gone by now.
    if (!m_target || m_target != object)
        return;

    // The method name decides the masking: if it counts as secret, all its arguments are masked in
    // the log.
    QStringList shown;
    for (const QVariant &value : qAsConst(values))
        shown.append(isSecretName(method) ? maskedSecret(value.toString()) : value.toString());
    QStringList typeTexts;
    for (const QByteArray &typeName : qAsConst(typeNames))
        typeTexts.append(QString::fromLatin1(typeName));
    qCDebug(lcGui) << "pozivam metod " << method << "argumenti " << typeTexts << "tipovi " << typeIds << "vrijednosti "
                   << shown;

    // Entries left at their default have no name, which ends the argument list for invokeMethod.
    // The others only point into typeNames and values, so neither list may change before the call.
    // For an object in another thread the call is queued and the arguments are copied.
    QGenericArgument arguments[maxArguments];
    for (int i = 0; i < values.size(); ++i)
        arguments[i] = QGenericArgument(typeNames.at(i).constData(), values[i].data());
    QMetaObject::invokeMethod(object, method.toLatin1().constData(), Qt::AutoConnection, arguments[0], arguments[1],
                              arguments[2], arguments[3], arguments[4], arguments[5], arguments[6], arguments[7],
                              arguments[8]);
}

// The incoming values only supply the types; their contents are not shown. They are replaced after
// every text has converted, so cancelling or one bad text leaves them untouched.
bool GenericWidget::createInputWidget(QList<QVariant> &values, QString title)
{
    QDialog dialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    dialog.setModal(true);
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    QList<LineEdit *> editors;
    for (int i = 0; i < values.size(); ++i) {
        auto *editor = new LineEdit(&dialog);
        editor->setObjectName(QStringLiteral("argument%1").arg(i));
        layout->addWidget(editor);
        editors.append(editor);
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("ok"));
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    // The type names as the title gives them, also for types the platform does not know.
    const int open = title.indexOf(QLatin1Char('('));
    QStringList typeNames = title.mid(open + 1, title.indexOf(QLatin1Char(')')) - open - 1).split(QLatin1Char(','));
    // Empty names are dropped as in genericInvoke, so that index i means the same argument in both
    // lists.
    typeNames.removeAll(QString());
    QList<QVariant> converted;
    for (int i = 0; i < values.size(); ++i) {
        QVariant value(editors.at(i)->text());
        const int type = values.at(i).userType();
        // A text such as abc for an int fails here and the whole call is given up.
        if (type == QMetaType::UnknownType || !value.convert(type)) {
            qCDebug(lcGui) << "unable to convert string to " << typeNames.value(i);
            return false;
        }
        converted.append(value);
    }
    values = converted;
    return true;
}
