/*
 * Puts a question to the user by one of three routes: the general handler if one is set, else the
 * dialog handler in a widgets application, else the terminal. The convenience functions fill a
 * Question and pass it to ask(), which picks the route. Both handlers are shared between threads
 * and guarded by one mutex, which is released before a handler runs. Dialogs run on the
 * application's thread while the asking thread waits; console prompts go to stderr and answers are
 * read from standard input.
 */
#include "prompt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

QMutex s_mutex;
Prompt::Handler s_handler;
Prompt::Handler s_dialogHandler;

Prompt::Handler dialogHandler()
{
    QMutexLocker lock(&s_mutex);
    return s_dialogHandler;
}

// Hides what is typed on a terminal while it lives.
class EchoOff
{
public:
    EchoOff()
    {
        // With piped input there is no echo to switch off, and the terminal calls are skipped.
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also drops input typed but not yet read, so keys pressed ahead of the
            // prompt do not end up in the secret.
            m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff()
    {
        if (m_active) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
            // The user's Enter was not echoed either, so the line break is supplied here.
            std::fputs("\n", stderr);
        }
    }

private:
    termios m_saved {};
    bool m_active = false;
};

// Returns false at the end of input and leaves the target untouched; an empty line is a success.
bool readLine(QString *line)
{
    std::string text;
    if (!std::getline(std::cin, text))
        return false;
    *line = QString::fromStdString(text);
    // getline() removes only the line feed, so a CRLF ending would leave its carriage return in
    // the answer.
    if (line->endsWith(QLatin1Char('\r')))
        line->chop(1);
    return true;
}

void print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

Prompt::Answer Prompt::ask(const Question &question)
{
    Handler handler;
    {
        QMutexLocker lock(&s_mutex);
        // Called from a copy outside the lock: the mutex is not recursive, so a handler that asks
        // again or replaces itself would otherwise deadlock.
        handler = s_handler;
    }
    if (handler)
        return handler(question);
    return hasDialogs() ? askDialog(question) : askConsole(question);
}

// An empty handler switches this route off, and ask() goes back to dialogs or the console.
void Prompt::setHandler(Handler handler)
{
    QMutexLocker lock(&s_mutex);
    s_handler = std::move(handler);
}

void Prompt::setDialogHandler(Handler handler)
{
    QMutexLocker lock(&s_mutex);
    s_dialogHandler = std::move(handler);
}

Prompt::Answer Prompt::text(const QString &title, const QString &label, const QString &value)
{
    Question question;
    question.title = title;
    question.label = label;
    question.value = value;
    return ask(question);
}

Prompt::Answer Prompt::secret(const QString &title, const QString &label)
{
    Question question;
    question.kind = Secret;
    question.title = title;
    question.label = label;
    return ask(question);
}

// A closed dialog, the end of input and a plain "no" all come back as false; callers cannot tell
// them apart.
bool Prompt::confirm(const QString &title, const QString &label)
{
    Question question;
    question.kind = Confirm;
    question.title = title;
    question.label = label;
    return ask(question).accepted;
}

void Prompt::message(const QString &title, const QString &label, int timeout)
{
    Question question;
    question.kind = Message;
    question.title = title;
    question.label = label;
    question.timeout = timeout;
    ask(question);
}

// The folder travels as the question's value. A refused question gives a null string, whatever
// text the answer carries.
QString Prompt::saveFile(const QString &title, const QString &folder, const QString &filter)
{
    Question question;
    question.kind = SaveFile;
    question.title = title;
    question.value = folder;
    question.filter = filter;
    const Answer answer = ask(question);
    return answer.accepted ? answer.text : QString();
}

int Prompt::choose(const QString &title, const QString &label, const QStringList &choices)
{
    Question question;
    question.kind = Choice;
    question.title = title;
    question.label = label;
    question.choices = choices;
    return ask(question).choice;
}

// Unlike ask(), this moves the whole question to the application's thread, whether a handler, a
// dialog or the console answers it. That thread must be running its event loop, or the caller
// waits forever.
Prompt::Answer Prompt::askOnGuiThread(const Question &question)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the current thread would deadlock, so the question is asked
    // directly.
    if (!app || QThread::currentThread() == app->thread())
        return ask(question);
    Answer answer;
    // The lambda uses this frame's locals by reference, which holds because the call returns only
    // after it has run.
    QMetaObject::invokeMethod(
        app, [&]() { answer = ask(question); }, Qt::BlockingQueuedConnection);
    return answer;
}

QVariantMap Prompt::toMap(const Question &question)
{
    // The kind crosses as its number, so a reader of the map depends on the order of the enum.
    return { { QStringLiteral("kind"), int(question.kind) },
             { QStringLiteral("title"), question.title },
             { QStringLiteral("label"), question.label },
             { QStringLiteral("value"), question.value },
             { QStringLiteral("okText"), question.okText },
             { QStringLiteral("cancelText"), question.cancelText },
             { QStringLiteral("timeout"), question.timeout },
             { QStringLiteral("okIcon"), question.okIcon },
             { QStringLiteral("cancelIcon"), question.cancelIcon },
             { QStringLiteral("choices"), question.choices },
             { QStringLiteral("filter"), question.filter },
             { QStringLiteral("informativeText"), question.informativeText } };
}

Prompt::Answer Prompt::answerFromMap(const QVariantMap &map)
{
    Answer answer;
    answer.accepted = map.value(QStringLiteral("accepted")).toBool();
    answer.text = map.value(QStringLiteral("text")).toString();
    // The explicit -1 keeps a missing choice from being read as 0, which is the first choice.
    answer.choice = map.value(QStringLiteral("choice"), -1).toInt();
    return answer;
}

bool Prompt::hasDialogs()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // The class is tested by name, which needs no link to the widgets library; a console or
    // GUI-only application counts as having no dialogs.
    return app && app->inherits("QApplication") && dialogHandler();
}

Prompt::Answer Prompt::askDialog(const Question &question)
{
    QCoreApplication *app = QCoreApplication::instance();
    const Handler dialog = dialogHandler();
    // The handler may have been removed since hasDialogs() looked, so the copy taken here is
    // tested again.
    if (!app || !dialog)
        return askConsole(question);
    Answer answer;
    auto run = [&]() { answer = dialog(question); };
    if (QThread::currentThread() == app->thread())
        run();
    else
        QMetaObject::invokeMethod(app, run, Qt::BlockingQueuedConnection);
    return answer;
}

Prompt::Answer Prompt::askConsole(const Question &question)
{
    Answer answer;
    // Text questions rely on this start value: at the end of input the proposal comes back, but
    // not as accepted.
    answer.text = question.value;
    const QString heading = question.title.isEmpty() ? QString() : question.title + QLatin1Char('\n');
    QString line;
    switch (question.kind) {
    case Text: {
        const QString proposal = question.value.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(question.value);
        const QString offered = question.choices.isEmpty()
            ? QString()
            : QStringLiteral(" (") + question.choices.join(QStringLiteral(", ")) + QLatin1Char(')');
        print(heading + question.label + offered + proposal + QStringLiteral(": "));
        if (!readLine(&line))
            return answer;
        answer.accepted = true;
        // Enter alone accepts the proposal: with "10" proposed, an empty line answers "10". The
        // choices are only shown as hints, and other text is accepted too.
        if (!line.isEmpty())
            answer.text = line;
        return answer;
    }
    case Secret: {
        print(heading + question.label + QStringLiteral(": "));
        // Created after the prompt is printed and destroyed on both returns, so the echo comes
        // back even when reading fails.
        EchoOff echoOff;
        if (!readLine(&line))
            return answer;
        answer.accepted = true;
        answer.text = line;
        return answer;
    }
    case Confirm: {
        print(heading + question.label + QStringLiteral(" [d/n]: "));
        if (!readLine(&line))
            return answer;
        // Case and surrounding blanks do not matter, so " Da " agrees; anything unrecognised, an
        // empty line included, refuses.
        const QString word = line.trimmed().toLower();
        answer.accepted = word == QLatin1String("d") || word == QLatin1String("da") || word == QLatin1String("y")
            || word == QLatin1String("yes");
        return answer;
    }
    case Message:
        print(heading + question.label + QLatin1Char('\n')
              + (question.informativeText.isEmpty() ? QString() : question.informativeText + QLatin1Char('\n')));
        // A message counts as accepted once printed; the console does not wait for a key.
        answer.accepted = true;
        return answer;
    case SaveFile:
    case OpenFile: {
        const QString filter = question.filter.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(question.filter);
        print(question.title + filter + QStringLiteral(": "));
        // Drops the folder copied from the question's value, so that a refusal does not return it
        // as a file name.
        answer.text.clear();
        // An empty line, as a closed dialog, names no file.
        if (!readLine(&line) || line.trimmed().isEmpty())
            return answer;
        answer.accepted = true;
        // The name is kept as typed; trimming serves only the test for a blank line.
        answer.text = line;
        return answer;
    }
    case Choice: {
        QString menu = heading + question.label + QLatin1Char('\n');
        for (int i = 0; i < question.choices.size(); ++i)
            menu += QStringLiteral("  %1) %2\n").arg(i + 1).arg(question.choices.at(i));
        print(menu + QStringLiteral("[1-%1]: ").arg(question.choices.size()));
        if (!readLine(&line))
            return answer;
        bool ok = false;
        const int number = line.trimmed().toInt(&ok);
        // The menu counts from 1 and the answer from 0: of three choices "2" gives 1, while "0",
        // "4" and "x" leave the question unanswered.
        if (ok && number >= 1 && number <= question.choices.size()) {
            answer.choice = number - 1;
            answer.accepted = true;
        }
        return answer;
    }
    }
    return answer;
}
