/*
 * Builds the top of an edit form in code: a column layout set on the form, with a row of four
 * named buttons in it. The form must have no layout yet, and connectSlotsByName finds the buttons
 * only if it runs after this.
 */
#include "editbuttonrow.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QMetaObject>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace Gui {

namespace {

// The form is the button's parent and deletes it; the row only places it.
void addButton(QWidget *form, QHBoxLayout *row, const char *name, const QString &text, const char *icon)
{
    auto *push = new QPushButton(form);
    push->setObjectName(QLatin1String(name));
    push->setText(text);
    push->setIcon(QIcon(QLatin1String(icon)));
    push->setIconSize(QSize(32, 32));
    row->addWidget(push);
}

} // namespace

QVBoxLayout *addEditButtonRow(QWidget *form, const QMetaObject &context, const char *rowName,
                              const EditButtonNames &names)
{
    auto *layout = new QVBoxLayout(form);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QLatin1String(rowName));
    buttons->setContentsMargins(0, 0, 0, 10);
    addButton(form, buttons, names.refresh, context.tr("Osvježi", nullptr), ":/RES/revert.png");
    addButton(form, buttons, names.insert, context.tr("Dodaj", nullptr), ":/RES/Add.png");
    addButton(form, buttons, names.remove, context.tr("Obriši", nullptr), ":/RES/Erase.png");
    addButton(form, buttons, names.save, context.tr("Sačuvaj", nullptr), ":/RES/Save.png");
    // The row was made without a parent; addLayout makes the column its owner.
    layout->addLayout(buttons);
    return layout;
}

} // namespace Gui
