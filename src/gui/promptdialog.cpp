/*
 * Turns a question given as a map into a modal dialog and returns the answer as another map. The
 * kind picks the path through ask(): an input dialog for text and secrets, a file dialog for
 * opening and saving, and otherwise a message box with confirm buttons, a list of choices or a
 * plain OK. Each path blocks in exec() and then fills "accepted", with "text" or "choice" added
 * where the kind has one. The dialogs live on the stack, so nothing of them outlasts the call.
 */
#include "promptdialog.h"

#include "core/prompt.h"
#include "gui/keyfit.h"

#include <QFileDialog>
#include <QIcon>
#include <QInputDialog>
#include <QMessageBox>
#include <QMetaType>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

namespace {

// A tool button with its text under the icon, as the large confirmation buttons look.
QToolButton *iconButton(const QString &text, const QString &icon)
{
    // Created without a parent; adding it to the message box gives it an owner.
    auto *button = new QToolButton;
    button->setText(text);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

} // namespace

PromptDialog::PromptDialog(QObject *parent)
    : QObject(parent)
{
}

QVariantMap PromptDialog::ask(const QVariantMap &map)
{
    // A missing key reads as 0 or as an empty string, so the caller may leave out what it does not
    // need.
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
        const QStringList offered = map.value(QStringLiteral("choices")).toStringList();
        // Choices become suggestions in an editable box, so other text can still be typed. A
        // secret ignores them and keeps the plain line that can mask its input.
        if (kind == Prompt::Text && !offered.isEmpty()) {
            dialog.setComboBoxItems(offered);
            dialog.setComboBoxEditable(true);
        }
        // Set after the choices, because filling the box selects its first entry; this way the
        // given value is what shows.
        dialog.setTextValue(map.value(QStringLiteral("value")).toString());
        if (!okText.isEmpty())
            dialog.setOkButtonText(okText);
        if (!cancelText.isEmpty())
            dialog.setCancelButtonText(cancelText);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setTextEchoMode(kind == Prompt::Secret ? QLineEdit::Password : QLineEdit::Normal);
        answer.insert(QStringLiteral("accepted"), dialog.exec() == QDialog::Accepted);
        // The text is returned even when the dialog was cancelled, so the caller has to look at
        // "accepted" first.
        answer.insert(QStringLiteral("text"), dialog.textValue());
        return answer;
    }

    if (kind == Prompt::SaveFile || kind == Prompt::OpenFile) {
        // The widget library's own file dialog, with no parent: a new file to write, or one that exists.
        QFileDialog dialog(nullptr, title, map.value(QStringLiteral("value")).toString(),
                           map.value(QStringLiteral("filter")).toString());
        dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        const bool save = kind == Prompt::SaveFile;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // Accepting without a selected file counts as a refusal, which also keeps constFirst below
        // off an empty list.
        const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        answer.insert(QStringLiteral("accepted"), accepted);
        answer.insert(QStringLiteral("text"), accepted ? dialog.selectedFiles().constFirst() : QString());
        return answer;
    }

    QMessageBox box;
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.setWindowTitle(title);
    box.setText(label);
    box.setInformativeText(map.value(QStringLiteral("informativeText")).toString());
    // Without a positive timeout the box waits for the user. The timer is bound to the box, so it
    // does not fire after the box is gone.
    const int timeout = map.value(QStringLiteral("timeout")).toInt();
    // Closing counts as the cancel button, the escape button of the box.
    if (timeout > 0)
        QTimer::singleShot(timeout, &box, &QMessageBox::close);
    if (kind == Prompt::Confirm) {
        const QString okIcon = map.value(QStringLiteral("okIcon")).toString();
        const QString cancelIcon = map.value(QStringLiteral("cancelIcon")).toString();
        QAbstractButton *yes = nullptr;
        QAbstractButton *no = nullptr;
        // A single icon is enough to switch to the large buttons; those take okText and cancelText
        // as given, with no standard text to fall back on.
        if (okIcon.isEmpty() && cancelIcon.isEmpty()) {
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            yes = box.button(QMessageBox::Yes);
            no = box.button(QMessageBox::No);
            if (!okText.isEmpty())
                yes->setText(okText);
            if (!cancelText.isEmpty())
                no->setText(cancelText);
        } else {
            box.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            no = iconButton(cancelText, cancelIcon);
            yes = iconButton(okText, okIcon);
            box.addButton(no, QMessageBox::RejectRole);
            box.addButton(yes, QMessageBox::AcceptRole);
            // Names the button that closing or a timeout stands for, so both of them answer no.
            box.setEscapeButton(no);
            KeyFit::keepWhole(&box);
        }
        box.exec();
        // Compares with the yes button itself, so the answer does not depend on result codes,
        // which differ between standard and custom buttons.
        answer.insert(QStringLiteral("accepted"), box.clickedButton() == yes);
        return answer;
    }
    if (kind == Prompt::Choice) {
        const QStringList choices = map.value(QStringLiteral("choices")).toStringList();
        QList<QAbstractButton *> buttons;
        for (int i = 0; i < choices.size(); ++i) {
            // Three choices get the reject, apply and accept roles in that order; a lone choice
            // gets reject.
            const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::RejectRole
                : i == choices.size() - 1               ? QMessageBox::AcceptRole
                                                        : QMessageBox::ApplyRole;
            buttons.append(box.addButton(choices.at(i), role));
        }
        // Closing the box or a timeout picks the first choice, so the answer is then 0.
        if (!buttons.isEmpty())
            box.setEscapeButton(buttons.first());
        box.exec();
        // The position in the list is the answer: the second of three choices gives 1. With no
        // choices the box adds an OK button of its own, which is not in the list, so the result is
        // -1 and not accepted.
        const int choice = buttons.indexOf(box.clickedButton());
        answer.insert(QStringLiteral("accepted"), choice >= 0);
        answer.insert(QStringLiteral("choice"), choice);
        return answer;
    }
    // Any other kind is a notice: it is reported as accepted however the box was closed, a timeout
    // included.
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    answer.insert(QStringLiteral("accepted"), true);
    return answer;
}

static void registerPromptDialog()
{
    // Runs when the program or library is loaded, so the pointer type is registered before main
    // starts.
    qRegisterMetaType<PromptDialog *>();
}
Q_CONSTRUCTOR_FUNCTION(registerPromptDialog)
