#pragma once

#include <QMenu>
#include <QString>

// The help menu: filled by its configuration text with an about entry, files to open, HTML texts and entries
// that invoke a method of a configured object.
class HelpMenu : public QMenu
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit HelpMenu(QWidget *parent = nullptr);

public slots:
    void showAbout();
    void addFile(QString title, QString file);
    void addHtml(QString title, QString html);
    void showFile();
    void showHtml();
    void addMethod(QString title, QString object, QString method);
    void invokeMethod();
    void addAbout();
};
