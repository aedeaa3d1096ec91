/*
 * A window for editing report templates as plain text. Opening a file or starting anew fills the
 * editor through setText, which marks the text as unmodified. Saving and previewing both pass
 * through check() first, so text that does not parse is neither written nor rendered. The
 * document's modified flag drives the star in the title and the question on closing, and results
 * go to the status line.
 */
#include "reportdesigner.h"

#include "core/prompt.h"
#include "gui/guilog.h"
#include "gui/report/datamanager.h"
#include "gui/report/reportengine.h"
#include "gui/report/reporttemplate.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace LimeReport {

namespace {

const char *const title = "Dizajner izvjestaja";

// The button is made without a parent and receives one when its row is added to the window's
// layout.
QPushButton *addButton(QHBoxLayout *layout, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}

} // namespace

ReportDesigner::ReportDesigner(QWidget *parent)
    : QWidget(parent)
    , m_editor(new QPlainTextEdit)
    , m_status(new QLabel)
{
    // Keeps this a separate window even when a parent is given.
    setWindowFlags(Qt::Window);
    resize(900, 640);
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    connect(addButton(buttons, QStringLiteral("open"), QStringLiteral("Otvori...")), &QPushButton::clicked, this,
            &ReportDesigner::open);
    connect(addButton(buttons, QStringLiteral("save"), QStringLiteral("Sacuvaj")), &QPushButton::clicked, this,
            &ReportDesigner::save);
    connect(addButton(buttons, QStringLiteral("saveAs"), QStringLiteral("Sacuvaj kao...")), &QPushButton::clicked, this,
            &ReportDesigner::saveAs);
    connect(addButton(buttons, QStringLiteral("check"), QStringLiteral("Provjeri")), &QPushButton::clicked, this,
            &ReportDesigner::check);
    connect(addButton(buttons, QStringLiteral("preview"), QStringLiteral("Pregled")), &QPushButton::clicked, this,
            &ReportDesigner::preview);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_editor->setObjectName(QStringLiteral("text"));
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_editor);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);
    setText(skeleton());
    connect(m_editor->document(), &QTextDocument::modificationChanged, this, &ReportDesigner::updateTitle);
}

QString ReportDesigner::skeleton()
{
    // The CDATA sections keep the HTML tags from being read as elements of the template's own XML.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<report title=\"Novi izvjestaj\">\n"
                          "  <page size=\"A4\" orientation=\"portrait\" margin=\"15\"/>\n"
                          "  <header><![CDATA[<p>Novi izvjestaj</p>]]></header>\n"
                          "  <body>\n"
                          "    <html><![CDATA[<h2>Novi izvjestaj</h2>]]></html>\n"
                          "  </body>\n"
                          "  <footer><![CDATA[<p align=\"right\">Strana ${page}/${pages}</p>]]></footer>\n"
                          "</report>\n");
}

QString ReportDesigner::text() const
{
    return m_editor->toPlainText();
}

void ReportDesigner::setText(const QString &text)
{
    m_editor->setPlainText(text);
    m_editor->document()->setModified(false);
    // Called directly because modificationChanged fires only when the flag flips, while the file
    // name may have changed with the flag staying false.
    updateTitle();
}

QString ReportDesigner::status() const
{
    return m_status->text();
}

void ReportDesigner::setStatus(const QString &text, bool error)
{
    m_status->setText(text);
    // An empty style sheet removes the red left by an earlier error.
    m_status->setStyleSheet(error ? QStringLiteral("color: #b00020;") : QString());
    if (error)
        qCCritical(lcGui).noquote() << QString::fromLatin1(title) + QStringLiteral(": ") + text;
}

// An edited a.xml gives "Dizajner izvjestaja - a.xml *"; a new, untouched template gives the bare
// title.
void ReportDesigner::updateTitle()
{
    QString caption = QString::fromLatin1(title);
    if (!m_fileName.isEmpty())
        caption += QStringLiteral(" - ") + m_fileName;
    if (m_editor->document()->isModified())
        caption += QStringLiteral(" *");
    setWindowTitle(caption);
}

bool ReportDesigner::openFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setStatus(QStringLiteral("%1 se ne moze otvoriti: %2").arg(fileName, file.errorString()), true);
        return false;
    }
    // Taken over only once the file is open, so a failure keeps the current name and text. It
    // comes before setText, which builds the title from it.
    m_fileName = fileName;
    setText(QString::fromUtf8(file.readAll()));
    setStatus(QStringLiteral("Otvoren %1").arg(fileName), false);
    return true;
}

void ReportDesigner::open()
{
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("Otvori predlozak"), m_fileName,
                                                          QStringLiteral("Predlosci (*.xml);;Svi fajlovi (*)"));
    // An empty name means the dialog was cancelled.
    if (!fileName.isEmpty())
        openFile(fileName);
}

bool ReportDesigner::check()
{
    // The parsed template is dropped on return; only the verdict and the error text are used.
    ReportTemplate report;
    QString error;
    if (!report.parse(text(), &error)) {
        setStatus(QStringLiteral("Predlozak nije ispravan: %1").arg(error), true);
        return false;
    }
    setStatus(QStringLiteral("Predlozak je ispravan"), false);
    return true;
}

bool ReportDesigner::saveTo(const QString &fileName)
{
    if (!check())
        return false;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed save
    // leaves the earlier contents in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text().toUtf8()) < 0 || !file.commit()) {
        setStatus(QStringLiteral("%1 nije sacuvan: %2").arg(fileName, file.errorString()), true);
        return false;
    }
    // The name changes only after the commit, so after a failed "save as" the next save() still
    // goes to the earlier file.
    m_fileName = fileName;
    m_editor->document()->setModified(false);
    // Saving unmodified text under another name does not flip the modified flag, so the title is
    // refreshed here.
    updateTitle();
    setStatus(QStringLiteral("Sacuvan %1").arg(fileName), false);
    return true;
}

bool ReportDesigner::save()
{
    if (m_fileName.isEmpty())
        return saveAs();
    return saveTo(m_fileName);
}

bool ReportDesigner::saveAs()
{
    // Checked before the dialog, so no name is asked for when the text could not be saved anyway;
    // saveTo checks again for its other callers.
    if (!check())
        return false;
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Sacuvaj predlozak"), m_fileName,
                                                          QStringLiteral("Predlosci (*.xml);;Svi fajlovi (*)"));
    // Cancelling the dialog counts as not saved and returns false.
    return !fileName.isEmpty() && saveTo(fileName);
}

bool ReportDesigner::preview()
{
    if (!check())
        return false;
    // The engine can be local because the preview is modal and ends before this method returns. It
    // renders the editor's text, including unsaved edits.
    ReportEngine engine;
    engine.dataManager()->setVariables(m_variables);
    if (!engine.loadFromString(text()) || !engine.previewReport()) {
        setStatus(QStringLiteral("Pregled nije napravljen: %1").arg(engine.lastError()), true);
        return false;
    }
    return true;
}

void ReportDesigner::closeEvent(QCloseEvent *event)
{
    if (m_editor->document()->isModified()
        && !Prompt::confirm(QString::fromLatin1(title),
                            QStringLiteral("Izmjene nisu sacuvane. Zatvoriti bez cuvanja?"))) {
        // An ignored event keeps the window open with its edits; unmodified text closes without a
        // question.
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace LimeReport
