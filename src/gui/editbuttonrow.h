#pragma once

class QMetaObject;
class QVBoxLayout;
class QWidget;

namespace Gui {

// The object names of the refresh, add, remove and save buttons: a form's on_<name>_clicked slots find the
// buttons by them.
struct EditButtonNames
{
    const char *refresh;
    const char *insert;
    const char *remove;
    const char *save;
};

// Gives the form its borderless column layout, headed by the row of the four edit buttons, and returns the
// layout for the rest of the form. The captions are translated in the form class's own context.
QVBoxLayout *addEditButtonRow(QWidget *form, const QMetaObject &context, const char *rowName,
                              const EditButtonNames &names);

} // namespace Gui
