/*
 * Replays dialog answers that a test scripts in advance. Each expect call appends a Step to a
 * queue. Each dialog the program opens takes the queue's first step, logs the call, and fails the
 * test unless the kind and caption match; the text must match too, except for file and folder
 * choosers. On a mismatch or an empty queue, a fallback answer is returned so the program keeps
 * running. Any answer left unused at destruction fails the test.
 */
#include "ScriptedDialogs.h"

#include <QTest>

static QString kindName(int kind)
{
    // The names are indexed by the numeric Kind value, so their order must follow the enum's
    // order.
    static const char *names[] = {"message", "prompt", "openFile", "openFiles", "saveFile",
                                  "chooseFolder", "certificate", "enterPassword"};
    return QString::fromLatin1(names[kind]);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Only the first leftover answer is reported, though more may remain.
    if (!m_script.isEmpty()) {
        const Step &s = m_script.first();
        fail(QStringLiteral("answer left unused: %1 \"%2\" (%3)")
                 .arg(kindName(int(s.kind)), s.text, s.caption));
    }
}

void ScriptedDialogs::fail(const QString &why)
{
    // qFail records a failure against the current test function, but it does not stop the code
    // that called fail.
    QTest::qFail(qPrintable(QStringLiteral("ScriptedDialogs: ") + why), __FILE__, __LINE__);
}

ScriptedDialogs &ScriptedDialogs::expectMessage(const QString &text, const QString &caption,
                                                Icon icon, Buttons buttons, Button answer)
{
    Step s{Kind::Message, text, caption, icon, buttons, answer, std::nullopt, {}};
    m_script.append(s);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectInformation(const QString &text)
{
    return expectMessage(text, QStringLiteral("Information"), Icon::Information, Ok, Ok);
}

ScriptedDialogs &ScriptedDialogs::expectQuestion(const QString &text, bool yes)
{
    // A question always offers Yes and No, with the caption "Question"; the bool picks which of
    // the two is returned.
    return expectMessage(text, QStringLiteral("Question"), Icon::Question, Yes | No, yes ? Yes : No);
}

ScriptedDialogs &ScriptedDialogs::expectError(const QString &text, const QString &caption)
{
    return expectMessage(text, caption, Icon::Error, Ok, Ok);
}

ScriptedDialogs &ScriptedDialogs::expectPrompt(const QString &text, const QString &caption,
                                               std::optional<QString> answer)
{
    Step s{Kind::Prompt, text, caption, Icon::None, {}, NoButton, answer, {}};
    m_script.append(s);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectOpenFile(const QString &caption, const QString &answer)
{
    Step s{Kind::OpenFile, QString(), caption, Icon::None, {}, NoButton, answer, {}};
    m_script.append(s);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectOpenFiles(const QString &caption, const QStringList &answer)
{
    Step s{Kind::OpenFiles, QString(), caption, Icon::None, {}, NoButton, std::nullopt, answer};
    m_script.append(s);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectSaveFile(const QString &caption, const QString &answer)
{
    Step s{Kind::SaveFile, QString(), caption, Icon::None, {}, NoButton, answer, {}};
    m_script.append(s);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectSaveFileAs(const QString &caption, const QString &answer,
                                                   int filter)
{
    Step s{Kind::SaveFile, QString(), caption, Icon::None, {}, NoButton, answer, {}};
    s.filter = filter;
    m_script.append(s);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectChooseFolder(const QString &caption, const QString &answer)
{
    Step s{Kind::ChooseFolder, QString(), caption, Icon::None, {}, NoButton, answer, {}};
    m_script.append(s);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectCertificate(const QString &host, quint16 port, bool accept)
{
    // A certificate step is keyed by "host:port" with an empty caption, and the accept choice is
    // stored as Yes or No in the button field.
    Step s{Kind::Certificate, host + QLatin1Char(':') + QString::number(port), QString(),
           Icon::None, {}, accept ? Yes : No, std::nullopt, {}};
    m_script.append(s);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectEnterPassword(const QString &information,
                                                     std::optional<QString> answer)
{
    Step s{Kind::Password, information, QStringLiteral("Enter password"), Icon::None, {},
           NoButton, answer, {}};
    m_script.append(s);
    return *this;
}

std::optional<ScriptedDialogs::Step> ScriptedDialogs::take(Kind kind, const QString &text,
                                                           const QString &caption)
{
    // Every call is logged, even one that has no matching step.
    m_log.append(kindName(int(kind)) + QLatin1Char('|') + caption + QLatin1Char('|') + text);
    if (m_script.isEmpty()) {
        fail(QStringLiteral("unexpected %1 \"%2\" (%3)").arg(kindName(int(kind)), text, caption));
        return std::nullopt;
    }
    // The step is removed even when it does not match, so the next dialog is checked against the
    // step after it.
    Step s = m_script.takeFirst();
    // File and folder choosers are matched only on kind and caption, since they are always passed
    // an empty text.
    if (s.kind != kind || s.caption != caption || (kind != Kind::OpenFile && kind != Kind::OpenFiles
                                                   && kind != Kind::SaveFile
                                                   && kind != Kind::ChooseFolder && s.text != text)) {
        fail(QStringLiteral("expected %1 \"%2\" (%3) but got %4 \"%5\" (%6)")
                 .arg(kindName(int(s.kind)), s.text, s.caption, kindName(int(kind)), text, caption));
        return std::nullopt;
    }
    return s;
}

bf::Dialogs::Button ScriptedDialogs::message(const QString &text, const QString &caption, Icon icon,
                                             Buttons buttons)
{
    auto s = take(Kind::Message, text, caption);
    if (!s)
        return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
    // A different icon or button set fails the test, but the scripted answer is still returned.
    if (s->icon != icon || s->buttons != buttons)
        fail(QStringLiteral("message \"%1\": icon or buttons differ").arg(text));
    return s->button;
}

std::optional<QString> ScriptedDialogs::prompt(const QString &text, const QString &caption,
                                               const QString &, bool)
{
    auto s = take(Kind::Prompt, text, caption);
    return s ? s->textAnswer : std::nullopt;
}

QString ScriptedDialogs::openFile(const QString &caption, const QString &, const QString &)
{
    auto s = take(Kind::OpenFile, QString(), caption);
    return s ? s->textAnswer.value_or(QString()) : QString();
}

QStringList ScriptedDialogs::openFiles(const QString &caption, const QString &, const QString &)
{
    auto s = take(Kind::OpenFiles, QString(), caption);
    return s ? s->listAnswer : QStringList();
}

QString ScriptedDialogs::saveFile(const QString &caption, const QString &, const QString &)
{
    auto s = take(Kind::SaveFile, QString(), caption);
    return s ? s->textAnswer.value_or(QString()) : QString();
}

bf::Dialogs::SaveChoice ScriptedDialogs::saveFileAs(const QString &caption, const QString &,
                                                    const QString &)
{
    // saveFile and saveFileAs both take a SaveFile step, so either expectSaveFile or
    // expectSaveFileAs can answer either one. Only expectSaveFileAs sets the filter.
    auto s = take(Kind::SaveFile, QString(), caption);
    if (!s)
        return {};
    return {s->textAnswer.value_or(QString()), s->filter};
}

QString ScriptedDialogs::chooseFolder(const QString &caption, const QString &)
{
    auto s = take(Kind::ChooseFolder, QString(), caption);
    return s ? s->textAnswer.value_or(QString()) : QString();
}

bool ScriptedDialogs::acceptCertificate(const bf::ServerCertificate &certificate)
{
    // The certificate is recorded before matching, so tests can inspect it even when the step
    // fails.
    m_certificate = certificate;
    m_certificateReason = certificate.reason;
    m_certificateFingerprint = certificate.fingerprint;
    auto s = take(Kind::Certificate,
                  certificate.host + QLatin1Char(':') + QString::number(certificate.port),
                  QString());
    // The certificate is accepted only when a matching step answered Yes; any failed match refuses
    // it.
    return s && s->button == Yes;
}

std::optional<QString> ScriptedDialogs::enterPassword(const QString &information)
{
    auto s = take(Kind::Password, information, QStringLiteral("Enter password"));
    return s ? s->textAnswer : std::nullopt;
}
