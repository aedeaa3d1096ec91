/*
 * Carries NULL between a model and its editors in both directions, leaving ordinary values to the
 * base class where it can. The editor's content is reached through its Qt user property, so
 * different widgets go through the same code. Combo boxes are handled apart, because they show one
 * value and store another.
 */
#include "nullsqlrelationaldelegate.h"

#include <QComboBox>
#include <QMetaProperty>
#include <QSqlRecord>
#include <QSqlTableModel>

namespace {

QByteArray userPropertyName(const QWidget *editor)
{
    // For a QLineEdit this is "text". A widget class without a user property gives an empty name.
    return editor->metaObject()->userProperty().name();
}

} // namespace

NullSqlRelationalDelegate::NullSqlRelationalDelegate(QObject *parent)
    : QSqlRelationalDelegate(parent)
{
}

void NullSqlRelationalDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    if (!index.data(Qt::DisplayRole).isNull()) {
        QSqlRelationalDelegate::setEditorData(editor, index);
        return;
    }
    // A combo box shows NULL as no row chosen, not as its first entry.
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentIndex(-1);
        return;
    }
    const QByteArray name = userPropertyName(editor);
    if (!name.isEmpty())
        editor->setProperty(name.constData(), QString());
}

void NullSqlRelationalDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!index.isValid() || !model)
        return;
    const QByteArray name = userPropertyName(editor);
    const QString text = name.isEmpty() ? QString() : editor->property(name.constData()).toString();
    // An empty text counts as NULL, so an empty string is never stored through this delegate.
    if (text.isEmpty()) {
        model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo) {
        QSqlRelationalDelegate::setModelData(editor, model, index);
        return;
    }
    model->setData(index, combo->currentText(), Qt::DisplayRole);
    // The shown text goes in under the display role, the id of the chosen row under the edit role.
    if (auto *related = qobject_cast<QSqlTableModel *>(combo->model()))
        model->setData(index, related->record(combo->currentIndex()).value(QStringLiteral("id")), Qt::EditRole);
}
