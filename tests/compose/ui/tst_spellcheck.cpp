// The spell checker in the windows: the check run with its five answers, the
// spell-check dialog, underlining while typing, and the main window's checker
// with the Options dialog.
#include "ScriptedDialogs.h"
#include "common/Error.h"
#include "compose/SpellChecker.h"
#include "compose/ui/SpellCheckRun.h"
#include "compose/ui/SpellHighlighter.h"
#include "compose/ui/SpellMainController.h"
#include "compose/ui/TSpellCheckFrm.h"
#include "reading/ui/MainAction.h"
#include "reading/ui/ProgramSession.h"
#include "reading/ui/TMainForm.h"
#include "settings/Settings.h"
#include "settings/ui/OptionsSpellCheckPage.h"
#include "settings/ui/SettingsCommands.h"
#include "settings/ui/TOptionsFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

using namespace bf;

namespace
{

// Short helper turning a UTF-8 literal into a QString.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// The words of the editor that carry the wavy underline, with the colour of
// the first one.
QStringList underlined(const QPlainTextEdit &editor, QColor *color = nullptr)
{
    // Collects the wavy-underlined text of every block in document order.
    QStringList words;
    for (QTextBlock b = editor.document()->begin(); b.isValid(); b = b.next()) {
        // Walks the extra formats on each block's layout, which is where a syntax highlighter puts
        // its marks; formats stored in the text itself are not in this list.
        for (const QTextLayout::FormatRange &r : b.layout()->formats()) {
            if (r.format.underlineStyle() != QTextCharFormat::WaveUnderline)
                continue;
            // start and length count from the block's start, so mid on the block text yields the
            // marked word.
            words << b.text().mid(r.start, r.length);
            // The colour is taken only while it is still invalid, so callers reset it to QColor()
            // before reusing it, as the later checks do.
            if (color && !color->isValid())
                *color = r.format.underlineColor();
        }
    }
    return words;
}

} // namespace

// Tests the spell checker on a small dictionary written into a temporary folder, first through
// SpellCheckRun with scripted answers, then through the dialog, the typing highlighter and the
// main window's controller.
class TstSpellCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Expected message boxes for the tests that show any.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Rebuilt in init from the dictionaries folder and the settings of the temporary folder.
    std::unique_ptr<SpellChecker> m_checker;
    // What the scripted answers were asked, as "word: suggestions".
    QStringList m_asked;
    // Becomes true if any question arrived while an override cursor was set.
    bool m_busyWhileAsked = false;

    // The dictionaries folder inside the temporary folder.
    QString dicts() const { return QDir(m_dir->path()).filePath(QStringLiteral("dictionaries")); }
    // Makes the folder if needed and writes the given bytes as a dictionary file, one word per
    // line.
    void writeDictionary(const QString &name, const QByteArray &words)
    {
        QDir(m_dir->path()).mkdir(QStringLiteral("dictionaries"));
        QFile f(QDir(dicts()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(words);
    }
    // A fresh Settings object on MailClient.ini of the temporary folder on every call.
    Settings settings() const
    {
        return Settings(QDir(m_dir->path()).filePath(QStringLiteral("MailClient.ini")));
    }
    // A run whose questions are answered from the list, in order.
    SpellCheckRun scripted(QList<SpellDecision> answers)
    {
        // The answers list is captured by value in a mutable lambda, so takeFirst consumes this
        // run's own copy in order; a question beyond the list warns and answers Abort, which ends
        // the run.
        return SpellCheckRun(
            *m_checker,
            [this, answers](const QString &word, const QStringList &suggestions) mutable {
                // Records each question as "word: s1,s2".
                m_asked << word + QStringLiteral(": ") + suggestions.join(QLatin1Char(','));
                // The |= keeps the flag set once any question saw a busy cursor.
                m_busyWhileAsked |= QGuiApplication::overrideCursor() != nullptr;
                if (answers.isEmpty()) {
                    qWarning("unexpected question");
                    return SpellDecision{SpellAnswer::Abort, QString()};
                }
                return answers.takeFirst();
            },
            m_dialogs.get());
    }
    static SpellDecision answer(SpellAnswer a, const QString &replacement = QString())
    {
        return SpellDecision{a, replacement};
    }

private slots:
    // The dictionary is written before setUp so the checker finds it; mainWindowChecker later
    // expects this file to load as the language "English".
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        writeDictionary(QStringLiteral("english.1-1-4.dic"),
                        "the\nhouse\nhorse\nis\nred\nand\nblue\nthere\n");
        m_checker = std::make_unique<SpellChecker>();
        m_checker->setUp(m_dir->path(), settings());
        // Clears the record of questions and the busy flag for each test.
        m_asked.clear();
        m_busyWhileAsked = false;
    }
    // The checker goes before the dialogs and the folder its files live in.
    void cleanup()
    {
        m_checker.reset();
        m_dialogs.reset();
        m_dir.reset();
    }

    // Questions come in text order: "Teh" gets IgnoreAll, so "teh" and "TEH" are never asked; the
    // first "hous" changes, but the second is still asked, because Change covers only one spot;
    // "blu" gets Add, so the later "blu"s pass.
    void answersActOnTheText()
    {
        QPlainTextEdit editor;
        editor.setPlainText(u8("Teh hous is red.\nteh TEH hous and blu bleu\nblu"));
        QTextCursor caret = editor.textCursor();
        // Position 15 is the end of "red" in "Teh hous is red.", counting "Teh "=4, "hous "=9, "is
        // "=12, "red"=15.
        caret.setPosition(15); // after "red"
        editor.setTextCursor(caret);
        SpellCheckRun run =
            scripted({answer(SpellAnswer::IgnoreAll), answer(SpellAnswer::Change, u8("house")),
                      answer(SpellAnswer::IgnoreOnce), answer(SpellAnswer::Add),
                      answer(SpellAnswer::Change, u8("blue"))});
        // run returns true when it reached the end of the text without an abort.
        QVERIFY(run.run(&editor));
        QCOMPARE(m_asked,
                 (QStringList{u8("Teh: The"), u8("hous: house,horse"), u8("hous: house,horse"),
                              u8("blu: blue"), u8("bleu: blue,blu")}));
        QCOMPARE(editor.toPlainText(), u8("Teh house is red.\nteh TEH hous and blu blue\nblu"));
        // "hous" became "house" before the caret, so 15 + 1 = 16.
        QCOMPARE(editor.textCursor().position(), 16); // moved along with the change
        QVERIFY(!editor.textCursor().hasSelection());
        // One undo reverts only the last change ("blue" back to "bleu"), so each change is its own
        // undo step.
        editor.undo();
        QCOMPARE(editor.toPlainText(), u8("Teh house is red.\nteh TEH hous and blu bleu\nblu"));
        QFile user(QDir(dicts()).filePath(QStringLiteral("english.user.dic")));
        QVERIFY(user.open(QIODevice::ReadOnly));
        // Add appends the word to english.user.dic next to the main dictionary.
        QCOMPARE(user.readAll(), QByteArray("blu\n"));
    }

    // With showHourglass set the run uses a busy cursor, which must be lifted for each question
    // and after the run.
    void abortLeavesTheChangesSoFar()
    {
        SpellCheckOptions o = m_checker->options();
        o.showHourglass = true;
        m_checker->setOptions(o);
        QPlainTextEdit editor;
        editor.setPlainText(u8("hous teh blu"));
        editor.moveCursor(QTextCursor::End);
        SpellCheckRun run =
            scripted({answer(SpellAnswer::Change, u8("house")), answer(SpellAnswer::Abort)});
        // Abort makes run return false; "hous" was changed and "teh" aborted, so two questions and
        // the change stays.
        QVERIFY(!run.run(&editor));
        QCOMPARE(m_asked.size(), 2);
        QCOMPARE(editor.toPlainText(), u8("house teh blu"));
        // The caret was at the end: 12 characters plus one added by "house" gives 13.
        QCOMPARE(editor.textCursor().position(), 13);
        // The busy cursor is off while a question is asked and after the run.
        QVERIFY(!m_busyWhileAsked);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Only blanks and a tab: there is no word, so the run ends true without a question.
    void blankTextIsDoneAtOnce()
    {
        QPlainTextEdit editor;
        editor.setPlainText(u8("  \n\t "));
        QVERIFY(scripted({}).run(&editor));
        QVERIFY(m_asked.isEmpty());
    }

    // A checker never set up has no dictionary, so run throws.
    void noDictionary()
    {
        SpellChecker none;
        QPlainTextEdit editor;
        editor.setPlainText(u8("hous"));
        SpellCheckRun run(none,
                          [](const QString &, const QStringList &) { return SpellDecision{}; });
        QVERIFY_THROWS_EXCEPTION(Error, run.run(&editor));
        // Run again to read the exception's message, which the throws-check does not expose.
        try {
            run.run(&editor);
        } catch (const Error &e) {
            QCOMPARE(e.message(), u8("No dictionary is loaded."));
        }
    }

    // Each row names a button by its text including the & mnemonic, the expected answer as int and
    // the replacement; an empty button means closing the dialog.
    void dialogAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("change") << u8("&Change") << int(SpellAnswer::Change) << u8("horse");
        QTest::newRow("abort") << u8("&Abort") << int(SpellAnswer::Abort) << QString();
        QTest::newRow("ignore") << u8("&Ignore") << int(SpellAnswer::IgnoreOnce) << QString();
        QTest::newRow("ignore all")
            << u8("I&gnore All") << int(SpellAnswer::IgnoreAll) << QString();
        QTest::newRow("add") << u8("&Add") << int(SpellAnswer::Add) << QString();
        // Closing the dialog counts as IgnoreOnce with no replacement.
        QTest::newRow("closed") << QString() << int(SpellAnswer::IgnoreOnce) << QString();
    }
    void dialogAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(QString, replacement);
        TSpellCheckFrm frm;
        QCOMPARE(frm.windowTitle(), u8("Spell check"));
        // ask fills the label and the list and puts the first suggestion into the edit.
        frm.ask(u8("hors"), {u8("house"), u8("horse")});
        frm.show();
        QCOMPARE(frm.wordLabel()->text(), u8("hors"));
        QCOMPARE(frm.suggestionList()->count(), 2);
        QCOMPARE(frm.suggestionEdit()->text(), u8("house"));
        // Picking row 1 copies "horse" into the edit, which is what Change hands back as its
        // replacement.
        frm.suggestionList()->setCurrentRow(1);
        QCOMPARE(frm.suggestionEdit()->text(), u8("horse"));
        QPushButton *pressed = nullptr;
        for (QPushButton *b : frm.findChildren<QPushButton *>())
            if (b->text() == button)
                pressed = b;
        if (button.isEmpty())
            frm.reject();
        else {
            QVERIFY(pressed);
            pressed->click();
        }
        QVERIFY(!frm.isVisible());
        QCOMPARE(int(frm.decision().answer), answer);
        QCOMPARE(frm.decision().replacement, replacement);

        // A word without suggestions offers itself for editing.
        frm.ask(u8("qzx"), {});
        // Without suggestions the edit holds the word itself, and ask resets the decision to
        // IgnoreOnce whatever the last answer was.
        QCOMPARE(frm.suggestionEdit()->text(), u8("qzx"));
        QCOMPARE(int(frm.decision().answer), int(SpellAnswer::IgnoreOnce));
    }

    void underlineWhileTyping()
    {
        SpellCheckOptions o = m_checker->options();
        o.autoSpellCheck = true;
        m_checker->setOptions(o);
        QPlainTextEdit editor;
        editor.setPlainText(u8("the hous\nred"));
        // Attaching twice gives the same highlighter that of() returns, so a document never gets
        // two.
        SpellHighlighter::attach(editor.document(), *m_checker);
        QCOMPARE(SpellHighlighter::attach(editor.document(), *m_checker),
                 SpellHighlighter::of(editor.document()));
        QColor color;
        QCOMPARE(underlined(editor, &color), QStringList{u8("hous")});
        // Red is the underline colour with no colour option set.
        QCOMPARE(color, QColor(Qt::red));

        editor.moveCursor(QTextCursor::End);
        editor.show();
        // "bl" is underlined while typed, "blue" clears it, and a backspace to "blu" underlines it
        // again.
        QTest::keyClicks(&editor, u8(" bl"));
        QCOMPARE(underlined(editor), (QStringList{u8("hous"), u8("bl")}));
        QTest::keyClicks(&editor, u8("ue"));
        QCOMPARE(underlined(editor), QStringList{u8("hous")});
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(underlined(editor), (QStringList{u8("hous"), u8("blu")}));

        // The line being corrected.
        QTextCursor c(editor.document());
        // Position 8 is the end of "hous" in the first line "the hous".
        c.setPosition(8); // after "hous"
        editor.setTextCursor(c);
        // Typing "e" makes "house", and that line's underline goes while the second line's "blu"
        // stays.
        QTest::keyClicks(&editor, u8("e"));
        QCOMPARE(editor.document()->firstBlock().text(), u8("the house"));
        QCOMPARE(underlined(editor), QStringList{u8("blu")});

        // Options, colour and words apply at once.
        m_checker->setUnderlineColor(0xff0000); // blue
        color = QColor();
        QCOMPARE(underlined(editor, &color), QStringList{u8("blu")});
        QCOMPARE(color, QColor(Qt::blue));
        // Ignoring "BLU" in capitals also clears the lowercase "blu" at once, without any
        // retyping.
        m_checker->ignoreAll(u8("BLU"));
        QCOMPARE(underlined(editor), QStringList());
        QTest::keyClicks(&editor, u8(" qq"));
        QCOMPARE(underlined(editor), QStringList{u8("qq")});
        // Turning automatic checking off and on again removes and restores the underline without
        // editing the text.
        o.autoSpellCheck = false;
        m_checker->setOptions(o);
        QCOMPARE(underlined(editor), QStringList());
        o.autoSpellCheck = true;
        m_checker->setOptions(o);
        QCOMPARE(underlined(editor), QStringList{u8("qq")});

        SpellHighlighter::detach(editor.document());
        QVERIFY(!SpellHighlighter::of(editor.document()));
        QCOMPARE(underlined(editor), QStringList());
        // Detaching removes the underline yet keeps the undo history of the typing above.
        QVERIFY(editor.document()->isUndoAvailable());
    }

    void underlineOnALongBody()
    {
        // Typing in a long body looks only at the line typed in.
        SpellCheckOptions o = m_checker->options();
        o.autoSpellCheck = true;
        m_checker->setOptions(o);
        QString body;
        for (int i = 0; i < 5000; ++i)
            body += u8("the house is red and blue, hous\n");
        QPlainTextEdit editor;
        editor.setPlainText(body);
        SpellHighlighter::attach(editor.document(), *m_checker);
        // One misspelt "hous" on each of the 5000 lines.
        QCOMPARE(underlined(editor).size(), 5000);
        QTextBlock last = editor.document()->findBlockByNumber(4999);
        QTextCursor c(last);
        c.movePosition(QTextCursor::EndOfBlock);
        editor.setTextCursor(c);
        // Typing "e" after the last "hous" makes "house", leaving 4999 underlines.
        QTest::keyClicks(&editor, u8("e"));
        QCOMPARE(underlined(editor).size(), 4999);
    }

    void mainWindowChecker()
    {
        // The settings are written before the session starts, so it starts with automatic checking
        // on and the colour clGreen, which is expected as (0, 0x80, 0).
        Settings s = settings();
        s.writeString(u8("SpellCheck"), u8("AutoSpellCheck"), u8("1"));
        s.writeString(u8("SpellCheck"), u8("UnderlineColor"), u8("clGreen"));
        auto session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(session);
        TMainForm &main = session->mainForm();
        SpellMainController *spell = SpellMainController::of(main);
        QVERIFY(spell);
        QCOMPARE(spell->checker().loadedDictionary(), u8("English"));
        QVERIFY(spell->checker().options().autoSpellCheck);
        // The spell-check window exists from the start as a hidden child of the main form.
        QVERIFY(main.findChild<TSpellCheckFrm *>()); // the hidden window
        QVERIFY(!spell->spellCheckWindow()->isVisible());

        QPlainTextEdit editor;
        editor.setPlainText(u8("the hous"));
        spell->attach(&editor);
        QColor color;
        QCOMPARE(underlined(editor, &color), QStringList{u8("hous")});
        QCOMPARE(color, QColor(0, 0x80, 0));

        // "Spell check.." with the dialog, then "Spell check done!".
        QStringList shown;
        // Stands in for the dialog's modal loop; Change takes the edit text, which holds the first
        // suggestion "house".
        spell->setExecHook([&](QDialog &dialog) {
            auto &frm = dynamic_cast<TSpellCheckFrm &>(dialog);
            shown << frm.wordLabel()->text();
            frm.changeButton()->click();
            return frm.result();
        });
        m_dialogs->expectInformation(u8("Spell check done!"));
        // spellCheck returns true after the run and then shows the "Spell check done!" box.
        QVERIFY(spell->spellCheck(&editor));
        QCOMPARE(shown, QStringList{u8("hous")});
        QCOMPARE(editor.toPlainText(), u8("the house"));
        QCOMPARE(underlined(editor), QStringList());

        // The Options page applies to the checker and the editor at once.
        editor.setPlainText(u8("the hous"));
        auto *settingsCommands = SettingsCommands::of(main);
        // The QCOMPARE and QVERIFY calls sit in immediately invoked lambdas because those macros
        // return nothing on failure, which cannot compile inside this hook that must return an
        // int.
        settingsCommands->setExecHook([&](QDialog &dialog) {
            auto &options = dynamic_cast<TOptionsFrm &>(dialog);
            options.show();
            OptionsSpellCheckPage *page = options.spellCheckPage();
            [&] { QCOMPARE(page->languages()->currentText(), u8("English")); }();
            [&] { QVERIFY(page->autoSpellCheck()->isChecked()); }();
            page->ignoreSingleChar()->setChecked(false);
            // Replaces the colour dialog with a function that always picks blue.
            page->setColorChooser([](const QColor &) { return std::optional<QColor>(Qt::blue); });
            page->chooseColor();
            options.okButton()->click();
            return options.result();
        });
        main.action(MainAction::Options)->trigger();
        // OK applies the cleared option and the new colour to the checker and the attached editor
        // in one step.
        QVERIFY(!spell->checker().options().ignoreSingleChar);
        color = QColor();
        QCOMPARE(underlined(editor, &color), QStringList{u8("hous")});
        QCOMPARE(color, QColor(Qt::blue));
        spell->detach(&editor);
        QCOMPARE(underlined(editor), QStringList());
    }

    void mainWindowWithoutDictionary()
    {
        // A language that cannot be loaded is told at start; the program
        // starts without a dictionary and "Spell check.." says so.
        Settings s = settings();
        s.writeString(u8("SpellCheck"), u8("DictLanguage"), u8("German"));
        // The expected text names the folder with native separators and a trailing separator.
        m_dialogs->expectMessage(u8("There is no dictionary for the language \"German\" in %1.")
                                     .arg(QDir::toNativeSeparators(dicts() + QLatin1Char('/'))),
                                 applicationTitle(), Dialogs::Icon::Error, Dialogs::Ok,
                                 Dialogs::Ok);
        auto session = ProgramSession::start(m_dir->path(), *m_dialogs);
        QVERIFY(session);
        SpellMainController *spell = SpellMainController::of(session->mainForm());
        QVERIFY(!spell->checker().hasDictionary());
        QPlainTextEdit editor;
        editor.setPlainText(u8("hous"));
        // Without a dictionary spellCheck throws instead of asking.
        QVERIFY_THROWS_EXCEPTION(Error, spell->spellCheck(&editor));
    }
};

// QTEST_MAIN creates a full application, which the editors, dialogs and key clicks need.
QTEST_MAIN(TstSpellCheck)
#include "tst_spellcheck.moc"
