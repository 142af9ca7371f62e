#pragma once

#include "reading/ui/MainController.h"

#include <functional>

namespace bf
{

class TAbout;
class TTipWindowFrm;

// The main window's "Help" menu: "Index" and "Contents" of the help,
// "Ask a question", "Program homepage", "Tip of the day" and "About", and the
// tip of the day at start (when Tips/doShow is true).
class AssistanceCommands : public MainController
{
    Q_OBJECT
public:
    explicit AssistanceCommands(TMainForm &main);

    // The main window's instance.
    static AssistanceCommands *of(const TMainForm &main);

    // Opens a message to `to` with `subject` in the composer's one-shot
    // mode, modally, and returns when it is closed. The composer's controller
    // sets it; until then "Ask a question" says where to write instead.
    using ComposerOpener = std::function<void(const QString &to, const QString &subject)>;
    void setComposerOpener(ComposerOpener opener) { m_composer = std::move(opener); }
    // Opens addresses (the home page) in the user's programs; tests record them.
    void setUrlOpener(std::function<void(const QString &url)> opener)
    {
        m_openUrl = std::move(opener);
    }
    // How a help topic is shown; tests record it. By default the help viewer.
    void setHelpHook(std::function<void(const QString &topic)> hook) { m_help = std::move(hook); }

    static QString indexTopic() { return QStringLiteral("index"); }
    static QString contentsTopic() { return QStringLiteral("contents"); }

    void helpIndex();
    void helpContents();
    void askQuestion();
    void programHomepage();
    TTipWindowFrm *tipOfTheDay();
    TAbout *about();

    void showTipOfTheDay() override;

private:
    void showHelp(const QString &topic);
    void openUrl(const QString &url);

    ComposerOpener m_composer;
    std::function<void(const QString &)> m_openUrl;
    std::function<void(const QString &)> m_help;
};

} // namespace bf
