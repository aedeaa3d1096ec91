#pragma once

class QAbstractItemModel;
class QObject;
class QWidget;

// Top-level windows on one model each, for inspecting the engine's tables from configured menus. A window
// does not own its model: closing it leaves the model as it is.
class TableWindow
{
public:
    // Only a graphical application can show a window.
    static bool hasWidgets();
    // A table on the model; null, with a warning after the owner's name, without a graphical application.
    static QWidget *show(QAbstractItemModel *model, const QObject *owner);
    // The payment kinds as a list of icons.
    static QWidget *showPayments(const QObject *owner);
};
