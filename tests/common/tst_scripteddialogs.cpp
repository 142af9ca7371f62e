#include "ScriptedDialogs.h"

#include <QTest>

// The test double itself: answers come back in script order.
class TstScriptedDialogs : public QObject {
    Q_OBJECT
private slots:
    void answersInOrder()
    {
        ScriptedDialogs d;
        d.expectQuestion(QStringLiteral("Delete?"), true)
            .expectInformation(QStringLiteral("Done"))
            .expectPrompt(QStringLiteral("Name:"), QStringLiteral("Input"), QStringLiteral("x"));
        bf::Dialogs &dialogs = d;
        QVERIFY(dialogs.question(QStringLiteral("Delete?")));
        dialogs.information(QStringLiteral("Done"));
        QCOMPARE(dialogs.prompt(QStringLiteral("Name:"), QStringLiteral("Input"), QString(), false),
                 std::optional<QString>(QStringLiteral("x")));
        QVERIFY(d.allUsed());
        QCOMPARE(d.log().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TstScriptedDialogs)
#include "tst_scripteddialogs.moc"
