#pragma once

#include "common/ServerCertificate.h"

#include <QFlags>
#include <QString>
#include <QStringList>

#include <optional>

namespace bf {

// The one seam through which the program asks its user anything modal:
// message boxes, prompts, confirmations and file/folder choosers. The window
// layer answers with real dialogs; tests answer from a script and check the
// exact text, caption and buttons. Core code never opens a window itself.
class Dialogs {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum Button {
        NoButton = 0,
        Ok = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8,
        Retry = 0x10,
        Abort = 0x20,
        Ignore = 0x40,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    virtual ~Dialogs() = default;

    // A message box. Returns the button pressed (Cancel/No when closed).
    virtual Button message(const QString &text, const QString &caption, Icon icon,
                           Buttons buttons) = 0;

    // A one-line prompt; std::nullopt when cancelled.
    virtual std::optional<QString> prompt(const QString &text, const QString &caption,
                                          const QString &initial, bool password) = 0;

    // File and folder choosers; an empty string when cancelled.
    virtual QString openFile(const QString &caption, const QString &folder,
                             const QString &filter) = 0;
    virtual QStringList openFiles(const QString &caption, const QString &folder,
                                  const QString &filter) = 0;
    virtual QString saveFile(const QString &caption, const QString &suggested,
                             const QString &filter) = 0;
    virtual QString chooseFolder(const QString &caption, const QString &folder) = 0;

    // A save chooser offering several filters (Qt's "A (*.a);;B (*.b)"): the
    // chosen file and the number of the filter chosen, counted from 1; an
    // empty file when cancelled. It asks before an existing file is
    // replaced. By default it is saveFile() with the first filter.
    struct SaveChoice {
        QString file;
        int filter = 1;
    };
    virtual SaveChoice saveFileAs(const QString &caption, const QString &suggested,
                                  const QString &filter)
    {
        return {saveFile(caption, suggested, filter), 1};
    }

    // The password prompt ("Enter password"): shows one line of information
    // above a masked edit box. Returns the text as typed, or std::nullopt when
    // the user cancels. The window layer answers with its own prompt window;
    // the fallback is a plain masked prompt.
    virtual std::optional<QString> enterPassword(const QString &information)
    {
        return prompt(information, QStringLiteral("Enter password"), QString(), true);
    }

    // A server's TLS certificate could not be verified: asks whether to trust
    // it anyway, showing host, port, the reason, the certificate's subject,
    // issuer, validity dates and SHA-256 fingerprint, and that Yes is
    // remembered for this server and port. True only when the user accepts
    // it. The window layer and tests may override it; by default it is a
    // "Question" box with Yes and No and the certificate's question().
    virtual bool acceptCertificate(const ServerCertificate &certificate)
    {
        return question(certificate.question());
    }

    // Shorthands for the kinds the program uses everywhere.
    // "Information" box with the information icon and OK.
    void information(const QString &text) {
        message(text, QStringLiteral("Information"), Icon::Information, Ok);
    }
    // "Question" box with Yes and No; true only for Yes.
    bool question(const QString &text) {
        return message(text, QStringLiteral("Question"), Icon::Question, Buttons(Yes) | No) == Yes;
    }
    // "Error" box with the error icon and OK.
    void error(const QString &text, const QString &caption = QStringLiteral("Error")) {
        message(text, caption, Icon::Error, Ok);
    }
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Dialogs::Buttons)

// The application title, used as the caption of the general error box.
inline QString applicationTitle() { return QStringLiteral("Brightfern mail"); }

} // namespace bf
