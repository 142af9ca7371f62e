#pragma once

#include "common/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Test double for bf::Dialogs: a script of the questions a test expects, each
// with the answer to give. An unexpected question, a question that differs
// from the script (text, caption, icon or buttons) and an answer left unused
// when the double is destroyed all fail the running test.
class ScriptedDialogs : public bf::Dialogs {
public:
    ScriptedDialogs() = default;
    ~ScriptedDialogs() override;

    // A message box with exactly this text, caption, icon and buttons.
    ScriptedDialogs &expectMessage(const QString &text, const QString &caption, Icon icon,
                                   Buttons buttons, Button answer);
    // Shorthands: "Information"/OK, "Question"/Yes-No, "Error"/OK.
    ScriptedDialogs &expectInformation(const QString &text);
    ScriptedDialogs &expectQuestion(const QString &text, bool yes);
    ScriptedDialogs &expectError(const QString &text, const QString &caption = QStringLiteral("Error"));
    ScriptedDialogs &expectPrompt(const QString &text, const QString &caption,
                                  std::optional<QString> answer);
    ScriptedDialogs &expectOpenFile(const QString &caption, const QString &answer);
    ScriptedDialogs &expectOpenFiles(const QString &caption, const QStringList &answer);
    ScriptedDialogs &expectSaveFile(const QString &caption, const QString &answer);
    // A save chooser with filters, answered with a file and the filter
    // chosen (counted from 1); saveFile() may answer it too.
    ScriptedDialogs &expectSaveFileAs(const QString &caption, const QString &answer, int filter);
    ScriptedDialogs &expectChooseFolder(const QString &caption, const QString &answer);
    // The password prompt with exactly this information line; std::nullopt
    // answers Cancel.
    ScriptedDialogs &expectEnterPassword(const QString &information, std::optional<QString> answer);
    // The question about an unverified server certificate for host:port.
    ScriptedDialogs &expectCertificate(const QString &host, quint16 port, bool accept);

    // Every question asked so far, as "kind|caption|text" lines.
    const QStringList &log() const { return m_log; }
    bool allUsed() const { return m_script.isEmpty(); }
    // Reason and fingerprint of the last certificate question.
    const QString &certificateReason() const { return m_certificateReason; }
    const QString &certificateFingerprint() const { return m_certificateFingerprint; }
    // The whole last certificate asked about.
    const bf::ServerCertificate &certificate() const { return m_certificate; }
    // Forget the rest of the script without failing.
    void clear() { m_script.clear(); }

    Button message(const QString &text, const QString &caption, Icon icon,
                   Buttons buttons) override;
    std::optional<QString> prompt(const QString &text, const QString &caption,
                                  const QString &initial, bool password) override;
    QString openFile(const QString &caption, const QString &folder, const QString &filter) override;
    QStringList openFiles(const QString &caption, const QString &folder,
                          const QString &filter) override;
    QString saveFile(const QString &caption, const QString &suggested,
                     const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &folder) override;
    SaveChoice saveFileAs(const QString &caption, const QString &suggested,
                          const QString &filter) override;
    bool acceptCertificate(const bf::ServerCertificate &certificate) override;
    std::optional<QString> enterPassword(const QString &information) override;

private:
    enum class Kind {
        Message,
        Prompt,
        OpenFile,
        OpenFiles,
        SaveFile,
        ChooseFolder,
        Certificate,
        Password
    };
    struct Step {
        Kind kind;
        QString text;
        QString caption;
        Icon icon = Icon::None;
        Buttons buttons;
        Button button = NoButton;
        std::optional<QString> textAnswer;
        QStringList listAnswer;
        int filter = 1;
    };

    // Takes the next step if it is of this kind; fails the test otherwise.
    std::optional<Step> take(Kind kind, const QString &text, const QString &caption);
    void fail(const QString &why);

    QList<Step> m_script;
    QStringList m_log;
    QString m_certificateReason;
    QString m_certificateFingerprint;
    bf::ServerCertificate m_certificate;
};
