/*
 * Builds a window with a filtered list of the objects in ObjectModel's pathMap on the left and a
 * GenericWidget for the current one on the right. Typing in the filter rebuilds m_rows, m_rowTexts
 * and the string model together, so one row number fits all three. A change of the current row
 * looks that number up in m_rows and swaps the inspector in the panel, or shows the m_gone label
 * if the object has been deleted.
 */
#include "objectexplorer.h"

#include "gui/genericwidget.h"
#include "gui/guilog.h"
#include "registry/objectmodel.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QSplitter>
#include <QStringListModel>
#include <QVBoxLayout>

ObjectExplorer::ObjectExplorer(QWidget *parent)
    : QWidget(parent)
    , m_model(new QStringListModel)
{
    setWindowTitle(QStringLiteral("Objekti"));
    resize(1094, 539);
    setWindowFlags(Qt::Window);

    auto *layout = new QHBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(5);
    auto *left = new QSplitter(Qt::Vertical, splitter);
    left->setHandleWidth(5);
    auto *box = new QGroupBox(QStringLiteral("Objekti"), left);
    auto *boxLayout = new QVBoxLayout(box);
    auto *filter = new QLineEdit(box);
    filter->setObjectName(QStringLiteral("filter"));
    boxLayout->addWidget(filter);
    m_list = new QListView(box);
    m_list->setObjectName(QStringLiteral("objekat"));
    boxLayout->addWidget(m_list);
    left->addWidget(box);
    splitter->addWidget(left);

    auto *scroll = new QScrollArea(splitter);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(600);
    auto *panel = new QFrame(scroll);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setMinimumWidth(600);
    m_panel = new QHBoxLayout(panel);
    m_gone = new QLabel(panel);
    m_gone->setObjectName(QStringLiteral("gone"));
    m_gone->setAlignment(Qt::AlignCenter);
    m_gone->hide();
    m_panel->addWidget(m_gone);
    scroll->setWidget(panel);
    splitter->addWidget(scroll);
    layout->addWidget(splitter);

    // Must run before the connect below: the list has no selection model until its first setModel,
    // which happens in this call.
    on_filter_textChanged(QString());
    QMetaObject::connectSlotsByName(this);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onObjekatChanged(current); });
}

ObjectExplorer::~ObjectExplorer()
{
    // m_model has no parent, so it is deleted by hand, after the list, still alive here, has let
    // go of it.
    delete m_inspector;
    m_list->setModel(nullptr);
    delete m_model;
}

void ObjectExplorer::on_filter_textChanged(QString text)
{
    m_rows.clear();
    m_rowTexts.clear();
    const QMap<QString, QObject *> &paths = ObjectModel::instance()->pathMap;
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        QObject *object = it.value();
        if (!object)
            continue;
        // An object named till with path /a and class QObject gives "till /a (QObject)"; the
        // filter may match any part of that, in either case.
        const QString row = object->objectName() + QStringLiteral(" ") + object->property("path").toString()
            + QStringLiteral(" (") + QString::fromLatin1(object->metaObject()->className()) + QStringLiteral(")");
        if (row.contains(text, Qt::CaseInsensitive)) {
            m_rowTexts.append(row);
            m_rows.append({ it.key(), object });
        }
    }
    // The model reset clears the current row without a currentChanged signal, so the inspector in
    // view stays while the user types.
    m_model->setStringList(m_rowTexts);
    // Setting the model again would give the list a new selection model and lose the constructor's
    // connection.
    if (m_list->model() != m_model)
        m_list->setModel(m_model);
}

void ObjectExplorer::onObjekatChanged(QModelIndex index)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return;
    const Row &row = m_rows.at(index.row());
    // Deleting at once also nulls the QPointer, so inspector() returns null if the branch below
    // finds the object gone.
    if (m_inspector) {
        m_panel->removeWidget(m_inspector);
        delete m_inspector;
    }
    if (!row.object) {
        // Deleted since the list was built: an inspector of whatever took its place would mislead.
        m_gone->setText(QStringLiteral("Objekat %1 više ne postoji").arg(row.path));
        m_gone->show();
        setWindowTitle(QStringLiteral("Objekti"));
        qCWarning(lcGui).noquote() << "Objekat" << row.path << "vise ne postoji";
        return;
    }
    m_gone->hide();
    m_gone->clear();
    auto *inspector = new GenericWidget;
    inspector->assignObject(row.object);
    // Inside the panel the inspector is no window: closing the explorer must not close it alone.
    inspector->setAttribute(Qt::WA_DeleteOnClose, false);
    m_panel->addWidget(inspector);
    m_inspector = inspector;
    setWindowTitle(inspector->windowTitle());
}

GenericWidget *ObjectExplorer::inspector() const
{
    return m_inspector.data();
}

QString ObjectExplorer::goneText() const
{
    // isHidden tells whether the label itself was hidden; isVisible would also be false while the
    // whole window is not shown.
    return m_gone->isHidden() ? QString() : m_gone->text();
}
