#pragma once

#include <QTableView>

#include <functional>

// A table view that writes whatever its model shows into a one-sheet .xlsx file.
class ExportTableView : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(QString saveName READ saveName WRITE setSaveName NOTIFY saveNameChanged)

public:
    // Asks for the file to write: parent, caption, suggested path, filter; an empty answer cancels.
    using FileNameHandler = std::function<QString(QWidget *parent, const QString &caption, const QString &suggested,
                                                  const QString &filter)>;

    explicit ExportTableView(QWidget *parent = nullptr);

    QString saveName() const { return m_saveName; }
    void setSaveName(const QString &name);

    // Replaces the save-file dialog (tests answer it); an empty handler restores the dialog.
    static void setFileNameHandler(FileNameHandler handler);

    // The text of a cell as a number when it reads as one in the C locale.
    static bool readNumber(const QString &text, double *value);

public slots:
    virtual void exportData();

signals:
    void saveNameChanged(QString saveName);

private:
    QString m_saveName = QStringLiteral("export");
};
