#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// Questions to the user: dialogs when the program has windows, standard input without, scripted answers in tests.
class Prompt
{
public:
    enum Kind { Text, Secret, Confirm, Message, SaveFile, Choice, OpenFile };

    struct Question
    {
        Kind kind = Text;
        QString title;
        QString label;
        QString value; // initial text of the answer field; SaveFile, OpenFile: the folder it opens in
        QString okText;
        QString cancelText;
        // Message, Confirm and Choice: the dialog closes by itself after this many ms, which counts as its cancel
        // button; 0 waits for the user
        int timeout = 0;
        QString okIcon; // Confirm: icons of the two buttons (resource paths), shown above their texts
        QString cancelIcon;
        // Choice: the buttons in order; the first cancels, the last is the main answer. Text: answers offered in
        // the field's list; any other text may still be typed.
        QStringList choices;
        QString filter; // SaveFile, OpenFile: the file-name filter, as "*.txt" or "Images (*.png *.bmp)"
        QString informativeText; // Message: a longer explanation under the label
    };

    struct Answer
    {
        bool accepted = false;
        QString text; // the field's text, also when the question was cancelled
        int choice = -1; // Choice: index of the button chosen (closing a dialog chooses the first); -1 without answer
    };

    using Handler = std::function<Answer(const Question &)>;

    // Asks from any thread; dialogs are always shown on the application's thread.
    static Answer ask(const Question &question);
    // Replaces how questions are asked; an empty handler restores the default.
    static void setHandler(Handler handler);
    // How the widget library asks with a dialog; it registers this at start. Used only in a program with
    // windows, and always on the application's thread.
    static void setDialogHandler(Handler handler);

    static Answer text(const QString &title, const QString &label, const QString &value = QString());
    static Answer secret(const QString &title, const QString &label);
    static bool confirm(const QString &title, const QString &label);
    static void message(const QString &title, const QString &label, int timeout = 0);
    // The path of a file to write, or empty when the question was cancelled.
    static QString saveFile(const QString &title, const QString &folder, const QString &filter);
    // The index of the chosen button, -1 when none was.
    static int choose(const QString &title, const QString &label, const QStringList &choices);
    // Asks on the application's thread and waits for the answer: a handler set for tests then answers there as
    // a dialog would. At once when already there or when there is no application; that thread must not be
    // waiting for the caller.
    static Answer askOnGuiThread(const Question &question);

    // The question and answer as maps, the form the dialog class of the widget library takes and gives.
    static QVariantMap toMap(const Question &question);
    static Answer answerFromMap(const QVariantMap &map);

    // The default handlers: the registered dialog when the program has windows, else standard input.
    static Answer askDialog(const Question &question);
    static Answer askConsole(const Question &question);
    static bool hasDialogs();
};
