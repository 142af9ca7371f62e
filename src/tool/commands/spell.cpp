// bfmail-tool spell DIR [--language NAME] < text: the unknown words of a text
// with their suggestions, as the program's spell checker finds them.
#include "common/Error.h"
#include "compose/SpellChecker.h"
#include "compose/SpellDictionary.h"
#include "compose/SpellWordSplitter.h"
#include "settings/Settings.h"
#include "tool/ToolCommand.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHash>

#include <cstdio>

namespace
{

using namespace bf;

QByteArray readStandardInput()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the standard input."));
    return in.readAll();
}

// The column of a position in its line, counted in characters from 1 (a
// character outside the Basic Multilingual Plane counts once).
qsizetype columnOf(QStringView line, qsizetype position)
{
    qsizetype column = 1;
    for (qsizetype i = 0; i < position; ++i) {
        if (!line[i].isLowSurrogate() || i == 0 || !line[i - 1].isHighSurrogate())
            ++column;
    }
    return column;
}

// Reads the text from standard input (UTF-8, or Latin-1 when it is not valid
// UTF-8) and prints one line per unknown word, in text order:
//   LINE ":" COLUMN " " WORD TAB SUGGESTION *( ", " SUGGESTION )
// using the dictionaries and the SpellCheck options of the program folder DIR;
// --language overrides DictLanguage. No dictionary is an error (exit 1).
int spell(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption language(QStringList{QStringLiteral("language")},
                                      QStringLiteral("The language to check in."),
                                      QStringLiteral("NAME"));
    parser.addOption(language);
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The program folder."));
    if (!parser.parse(QStringList{QStringLiteral("spell")} + args)) {
        tool::writeErr(parser.errorText());
        return tool::usageError(QStringLiteral("spell"));
    }
    if (parser.positionalArguments().size() != 1)
        return tool::usageError(QStringLiteral("spell"));
    const QString folder = parser.positionalArguments().first();

    const Settings settings(QDir(folder).filePath(QStringLiteral("MailClient.ini")));
    SpellChecker checker;
    checker.setUp(folder, settings, parser.isSet(language) ? parser.value(language) : QString());
    if (!checker.hasDictionary())
        throw Error(QStringLiteral("No dictionary is loaded."));

    const QString text = SpellDictionary::decode(readStandardInput());
    QHash<QString, QString> suggestionsOf; // the same word is worked out once
    QByteArray out;
    qsizetype lineNumber = 0;
    QStringView rest(text);
    while (!rest.isEmpty()) {
        ++lineNumber;
        qsizetype eol = rest.indexOf(QLatin1Char('\n'));
        if (eol < 0)
            eol = rest.size();
        QStringView line = rest.first(eol);
        rest = rest.sliced(std::min(eol + 1, rest.size()));
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        for (const SpellWordSplitter::Word &w : SpellWordSplitter::split(line)) {
            const QStringView word = line.sliced(w.start, w.length);
            if (checker.isKnown(word))
                continue;
            const QString key = word.toString();
            auto it = suggestionsOf.find(key);
            if (it == suggestionsOf.end())
                it =
                    suggestionsOf.insert(key, checker.suggestions(word).join(QStringLiteral(", ")));
            out += QString::number(lineNumber).toUtf8() + ':' +
                   QString::number(columnOf(line, w.start)).toUtf8() + ' ' + key.toUtf8() + '\t' +
                   it->toUtf8() + '\n';
            if (out.size() > 65536) {
                tool::writeOut(out);
                out.clear();
            }
        }
    }
    tool::writeOut(out);
    return 0;
}

} // namespace

BF_TOOL_COMMAND("spell", "DIR [--language NAME] < TEXT", spell);
