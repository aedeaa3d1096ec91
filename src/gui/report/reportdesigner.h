#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace LimeReport {

// Plain editor of a report template: checks the text before saving it and previews it.
class ReportDesigner : public QWidget
{
    Q_OBJECT

public:
    explicit ReportDesigner(QWidget *parent = nullptr);

    bool openFile(const QString &fileName);
    QString fileName() const { return m_fileName; }
    QString text() const;
    void setText(const QString &text);
    // The variables a preview renders with.
    void setVariables(const QVariantMap &variables) { m_variables = variables; }
    // The status line: the last check's or save's outcome.
    QString status() const;

    // A new template's text.
    static QString skeleton();

public slots:
    bool check();
    // Saves to the file, asking for a name when there is none yet; nothing is written when the check fails.
    bool save();
    bool saveAs();
    bool saveTo(const QString &fileName);
    void open();
    bool preview();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setStatus(const QString &text, bool error);
    void updateTitle();

    QPlainTextEdit *m_editor;
    QLabel *m_status;
    QString m_fileName;
    QVariantMap m_variables;
};

} // namespace LimeReport
