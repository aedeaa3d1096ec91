#include "promptdialog.h"

#include "core/prompt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QMetaType>
#include <QPushButton>
#include <QTimer>

PromptDialog::PromptDialog(QObject *parent)
    : QObject(parent)
{
}

QVariantMap PromptDialog::ask(const QVariantMap &map)
{
    const int kind = map.value(QStringLiteral("kind")).toInt();
    const QString title = map.value(QStringLiteral("title")).toString();
    const QString label = map.value(QStringLiteral("label")).toString();
    const QString okText = map.value(QStringLiteral("okText")).toString();
    const QString cancelText = map.value(QStringLiteral("cancelText")).toString();
    QVariantMap answer;

    if (kind == Prompt::Text || kind == Prompt::Secret) {
        QInputDialog dialog;
        dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextValue(map.value(QStringLiteral("value")).toString());
        if (!okText.isEmpty())
            dialog.setOkButtonText(okText);
        if (!cancelText.isEmpty())
            dialog.setCancelButtonText(cancelText);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setTextEchoMode(kind == Prompt::Secret ? QLineEdit::Password : QLineEdit::Normal);
        answer.insert(QStringLiteral("accepted"), dialog.exec() == QDialog::Accepted);
        answer.insert(QStringLiteral("text"), dialog.textValue());
        return answer;
    }

    if (kind == Prompt::SaveFile) {
        // The widget library's own save dialog, with no parent.
        QFileDialog dialog(nullptr, title, map.value(QStringLiteral("value")).toString(),
                           map.value(QStringLiteral("filter")).toString());
        dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        answer.insert(QStringLiteral("accepted"), accepted);
        answer.insert(QStringLiteral("text"), accepted ? dialog.selectedFiles().constFirst() : QString());
        return answer;
    }

    QMessageBox box;
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.setWindowTitle(title);
    box.setText(label);
    if (kind == Prompt::Confirm) {
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        if (!okText.isEmpty())
            box.button(QMessageBox::Yes)->setText(okText);
        if (!cancelText.isEmpty())
            box.button(QMessageBox::No)->setText(cancelText);
        answer.insert(QStringLiteral("accepted"), box.exec() == QMessageBox::Yes);
        return answer;
    }
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    const int timeout = map.value(QStringLiteral("timeout")).toInt();
    if (timeout > 0)
        QTimer::singleShot(timeout, &box, &QMessageBox::accept);
    box.exec();
    answer.insert(QStringLiteral("accepted"), true);
    return answer;
}

static void registerPromptDialog()
{
    qRegisterMetaType<PromptDialog *>();
}
Q_CONSTRUCTOR_FUNCTION(registerPromptDialog)
