/*
 * Runs scripts written as JSON through cJSONScript and checks the text they give, the boxes they
 * show and the errors they raise. Eval parses a text first and then runs it, while ExecCommand
 * runs a value that is already parsed. A parse error is shown in a message box and yields empty
 * text; a fault during the run reaches the caller as a NumberedError. Variables stay in the
 * interpreter between runs, so the order of the Eval calls within a test matters. Answers for
 * boxes must be queued before the script that shows them.
 */
#include "json/cJSONScript.h"

#include "json/JSON.h"

#include "platform/koranet/NumberedError.h"
#include "platform/koranet/Regional.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace corvina::json {
namespace {

// The framework builds a new fixture for each test, so variables set in one test do not reach
// another.
class cJSONScriptTest : public ::testing::Test {
protected:
    // An expected box that was not shown is still pending here and fails the test.
    void TearDown() override { EXPECT_EQ(dialogos->pending(), 0u); }

    // Gives the number of the error raised by the script, or 0 when it ran through. Its output is
    // dropped, and an exception of another type is not caught, so it fails the test.
    long errorOf(const QString& script)
    {
        try {
            script_.Eval(script);
        } catch (const NumberedError& e) {
            return e.number();
        }
        return 0;
    }

    // Declared before the interpreter, so the scripted dialogs are built first and destroyed last.
    ScopedScriptedDialogs dialogos;
    cJSONScript script_;
};

// The pieces of a list are joined without a separator, as in "a" + "null" + "b", and an object
// gives one piece per key.
TEST_F(cJSONScriptTest, CommandsProduceTheirTexts)
{
    // An unknown command comes out as a tag with its name in capitals and its arguments joined by
    // commas. In "if", "eq" ignores case, so A equals a, but "gt" goes by character code, where B
    // comes before a, and the answer is n. An unknown comparison takes the false branch. In the
    // switch, B matches b, yet the number 1.5 does not match the text '1.5', and without a default
    // the result is empty.
    const struct {
        QString script;
        QString output;
    } cases[] = {
        {QStringLiteral("['a', null, {'return':'b'}]"), QStringLiteral("anullb")},
        {QStringLiteral("[{'x':'1'}]"), QStringLiteral("<%X(1)%>")},
        {QStringLiteral("[{'Ask':{'q':'one','r':'two'}}]"), QStringLiteral("<%ASK(one,two)%>")},
        {QStringLiteral("[{'list':['p']}]"), QStringLiteral("<%LIST()%>")},
        {QStringLiteral("[{'n':{'a':1.5,'b':true}}]"),
         QStringLiteral("<%N(1,5,True)%>")}, // regional, unreplaced
        {QStringLiteral("[{'if':{'value1':'A','value2':'a','type':'eq','true':'y','false':'n'}}]"),
         QStringLiteral("y")},
        {QStringLiteral("[{'if':{'value1':'B','value2':'a','type':'gt','true':'y','false':'n'}}]"),
         QStringLiteral("n")},
        {QStringLiteral("[{'if':{'value1':'b','value2':'a','type':'GTE','true':'y','false':'n'}}]"),
         QStringLiteral("y")},
        {QStringLiteral("[{'if':{'value1':'a','value2':'a','type':'lte','true':'y','false':'n'}}]"),
         QStringLiteral("y")},
        {QStringLiteral("[{'if':{'value1':'a','value2':'b','type':'lt','true':'y','false':'n'}}]"),
         QStringLiteral("y")},
        {QStringLiteral("[{'if':{'value1':'a','value2':'a','type':'same','true':'y','false':'n'}}]"),
         QStringLiteral("n")},
        {QStringLiteral("[{'switch':{'case':'B','default':'none','items':[{'case':'a','return':'1'},{'case':'"
                        "b','return':'2'}]}}]"),
         QStringLiteral("2")},
        {QStringLiteral("[{'switch':{'case':'c','default':'none','items':[{'case':'a','return':'1'},{'case':'"
                        "b','return':'2'}]}}]"),
         QStringLiteral("none")},
        {QStringLiteral("[{'switch':{'case':'1.5','items':[{'case':1.5,'return':'n'}]}}]"), QString()},
        {QStringLiteral("[[true, 1.5, {'return':'r'}, [null]]]"), QStringLiteral("true1.5rnull")},
        {QStringLiteral("[{'return':'a','x':'b'}, 'c']"), QStringLiteral("a<%X(b)%>c")},
        {QStringLiteral("{'return':'top'}"), QStringLiteral("top")},
        {QStringLiteral("[{'get':{'name':'w','default':'d'}}]"), QStringLiteral("d")},
        {QStringLiteral("[{'alert':{'message':'m'}, 'alert':{}}]"),
         QString()}, // the repeated key is a parser error
    };
    // The tag arguments follow this region, hence "1,5", while a number run as a list item keeps
    // its point, hence "1.5".
    Regional::ScopedLocale locale{QLocale(QStringLiteral("es_AR"))};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        // Only this row shows a box, so only it queues an answer; an extra one would stay pending
        // and fail TearDown. The beginning of the message is enough for the match.
        if (c.script.contains(u"'alert':{}"))
            dialogos->expectMessage(AnswerOK, QStringLiteral("Esta clave ya está asociada"));
        EXPECT_EQ(script_.Eval(c.script), c.output);
    }
}

TEST_F(cJSONScriptTest, VariablesLiveAsLongAsTheInstanceAndNamesAreCaseSensitive)
{
    // The result is just "x", so "set" itself adds no text to the output.
    EXPECT_EQ(script_.Eval(QStringLiteral("[{'set':{'name':'v','value':'x'}},{'get':{'name':'v'}}]")),
              QStringLiteral("x"));
    EXPECT_EQ(script_.Eval(QStringLiteral("[{'get':{'name':'v'}}]")), QStringLiteral("x"));
    EXPECT_EQ(script_.Eval(QStringLiteral("[{'get':{'name':'V','default':'d'}}]")), QStringLiteral("d"));
    // The value of "set" is run before it is stored: first v receives its own content, then the
    // result of the inner "return".
    EXPECT_EQ(
        script_.Eval(QStringLiteral("[{'set':{'name':'v','value':{'get':{'name':'v'}}}}, "
                                    "{'set':{'name':'v','value':{'return':'y'}}}, {'get':{'name':'v'}}]")),
        QStringLiteral("y"));
    // A second interpreter does not see v, so the variables belong to the instance.
    cJSONScript other;
    EXPECT_EQ(other.Eval(QStringLiteral("[{'get':{'name':'v','default':'none'}}]")), QStringLiteral("none"));
}

TEST_F(cJSONScriptTest, MessagesAndInputBoxesGoThroughTheMessageService)
{
    script_.Eval(QStringLiteral("[{'set':{'name':'v','value':'hola'}}]"));
    // The text to expect is the content of v, because the message is itself run as a command.
    dialogos->expectMessage(AnswerOK, QStringLiteral("hola"));
    EXPECT_EQ(script_.Eval(QStringLiteral("[{'alert':{'message':{'get':{'name':'v'}},'title':'T'}}]")),
              QString());
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_EQ(dialogos->prompts()[0].title, QStringLiteral("T"));
    EXPECT_EQ(dialogos->prompts()[0].style, 64);

    dialogos->expectInput(QStringLiteral("Juan"), QStringLiteral("Nombre?"));
    // No answer is given to the second box. The script then yields empty text and not the default
    // 'x', and goes on to the '|'.
    dialogos->expectInput(std::nullopt, QStringLiteral("Nombre?"));
    const QString input =
        QStringLiteral("[{'input':{'prompt':'Nombre?','title':'Alta','default':'x'}}, '|']");
    EXPECT_EQ(script_.Eval(input), QStringLiteral("Juan|"));
    EXPECT_EQ(dialogos->prompts().back().defaultText, QStringLiteral("x"));
    EXPECT_EQ(script_.Eval(input), QStringLiteral("|"));
    EXPECT_EQ(dialogos->prompts().back().title, QStringLiteral("Alta"));
}

TEST_F(cJSONScriptTest, ParserErrorsAreShownAndNothingRuns)
{
    // The box carries the same text that JSON::ParserErrors gives for this input.
    dialogos->expectMessage(AnswerOK, QStringLiteral("Missing ']': [1\r\n"));
    EXPECT_EQ(script_.Eval(QStringLiteral("[1")), QString());
    EXPECT_EQ(dialogos->prompts().back().title, QStringLiteral("Parser Error"));
    EXPECT_EQ(dialogos->prompts().back().style, 48);

    dialogos->expectMessage(AnswerOK, QStringLiteral("Invalid JSON"));
    // A bare string parses to no tree, since the top level must be a list or an object.
    EXPECT_EQ(script_.Eval(QStringLiteral("'text'")), QString());

    // A script with a fault runs nothing at all, not even the commands before the fault.
    dialogos->expectMessage(AnswerOK, QStringLiteral("Invalid Boolean"));
    // The whole text is parsed before any command runs, so the "set" ahead of the bad word has no
    // effect, as the next run confirms.
    EXPECT_EQ(script_.Eval(QStringLiteral("[{'set':{'name':'k','value':'1'}}, tru]")), QString());
    EXPECT_EQ(script_.Eval(QStringLiteral("[{'get':{'name':'k','default':'unset'}}]")),
              QStringLiteral("unset"));
}

TEST_F(cJSONScriptTest, NestingBeyondFortyLevelsIsRefusedInPlace)
{
    // Puts the text inside the given number of lists, within one outer list that also holds
    // 'after'. That second item shows whether the run goes on past a refused branch.
    const auto nested = [](int levels) {
        return QStringLiteral("[") + QString(levels, u'[') + QStringLiteral("'t'") + QString(levels, u']') +
               QStringLiteral(", 'after']");
    };
    EXPECT_EQ(script_.Eval(nested(40)), QStringLiteral("tafter"));
    EXPECT_EQ(script_.Eval(nested(41)), QStringLiteral("ERROR: Nesting level exceeded.after"));
    // The refused branch gives one message however deep it goes. The text of 301 nested lists
    // still parses, so this limit is the interpreter's and not the parser's.
    EXPECT_EQ(script_.Eval(nested(300)), QStringLiteral("ERROR: Nesting level exceeded.after"));
}

TEST_F(cJSONScriptTest, ErrorsReachTheCallerAndLeaveTheInstanceUsable)
{
    // Each row gives a command a value of a kind it cannot use. Some of these are fine elsewhere:
    // null is text as a list item but an error as the content of a command. The last row runs a
    // "set" before it fails, five lists deep, and the check after the loop depends on it.
    const struct {
        QString script;
        long error;
    } cases[] = {
        {QStringLiteral("[{'alert':'hi'}]"), 91},
        {QStringLiteral("[5]"), 424},
        {QStringLiteral("[true]"), 424},
        {QStringLiteral("[{'x':5}]"), 424},
        {QStringLiteral("[{'x':null}]"), 424},
        {QStringLiteral("[{'switch':{'case':'a'}}]"), 424},
        {QStringLiteral("[{'switch':{'case':'a','items':['a']}}]"), 424},
        {QStringLiteral("[{'return':{'a':'b'}}]"), 13},
        {QStringLiteral("[{'x':{'a':null}}]"), 94},
        {QStringLiteral("[{'x':{'a':{'b':'c'}}}]"), 13},
        {QStringLiteral("[{'alert':['m']}]"), 5},
        {QStringLiteral("[[[[[{'set':{'name':'e','value':'1'}}, {'get':'oops'}]]]]]"), 91},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_EQ(errorOf(c.script), c.error);
        // The count of running calls is back at zero: forty levels still pass.
        EXPECT_EQ(script_.Eval(QStringLiteral("[") + QString(40, u'[') + QStringLiteral("'ok'") +
                               QString(40, u']') + QStringLiteral("]")),
                  QStringLiteral("ok"));
    }
    // What ran before the error stays done.
    EXPECT_EQ(script_.Eval(QStringLiteral("[{'get':{'name':'e'}}]")), QStringLiteral("1"));
}

// A set whose value is two gets of the same variable doubles it: a short script would need
// gigabytes. The interpreter raises its own error 14 past the size of a value or the work of a run.
TEST_F(cJSONScriptTest, TextsThatGrowPastTheLimitsRaiseOutOfStringSpace)
{
    // The value is a list of two reads of v, whose texts are joined, so one step doubles its
    // length.
    const QString doblar =
        QStringLiteral("{'set':{'name':'v','value':[{'get':{'name':'v'}},{'get':{'name':'v'}}]}}");
    // Starts from two characters, so the length after n steps is 2 x 2^n: 2097152 for 20 and
    // 536870912 for 28. The script ends with 'fin' to keep the output short whatever the size of
    // v.
    const auto doblando = [&](int veces) {
        return QStringLiteral("[{'set':{'name':'v','value':'ab'}}") + (u',' + doblar).repeated(veces) +
               QStringLiteral(", {'return':'fin'}]");
    };
    // Twenty doublings (two million characters) still run.
    EXPECT_EQ(script_.Eval(doblando(20)), QStringLiteral("fin"));
    EXPECT_EQ(script_.Eval(QStringLiteral("[{'get':{'name':'v'}}]")).size(), qsizetype(2) << 20);
    // Twenty-eight would make a value of half a billion characters.
    EXPECT_EQ(errorOf(doblando(28)), 14);
    // The run that failed may have stored earlier doublings, but what v holds must still fit the
    // limit.
    EXPECT_LE(script_.Eval(QStringLiteral("[{'get':{'name':'v'}}]")).size(), cJSONScript::kTextoMaximo);

    // Each value within its limit, but a run that copies one too often.
    ASSERT_EQ(script_.Eval(doblando(20)), QStringLiteral("fin"));
    const QString leer =
        QStringLiteral("{'if':{'value1':'a','value2':'a','type':'eq','true':{'get':{'name':'v'}}}}");
    const qsizetype largo = script_.Eval(u'[' + leer + u']').size();
    EXPECT_EQ(largo, qsizetype(2) << 20);
    // Ten copies come to 20971520 characters in the output alone. The final 'x' is there because
    // the parser reports a comma directly before the closing bracket.
    EXPECT_EQ(errorOf(u'[' + (leer + u',').repeated(10) + QStringLiteral("'x']")), 14);
    // A run of its own starts its count again; many small pieces are no growth.
    EXPECT_EQ(script_.ExecCommand(JSON::ParseJson(u'[' + leer + u']')).size(), largo);
    EXPECT_EQ(
        script_
            .Eval(QStringLiteral("[[") + QStringLiteral("'abcd',").repeated(200000) + QStringLiteral("'x']]"))
            .size(),
        800001);
}

TEST_F(cJSONScriptTest, NumbersAndOtherValuesBecomeTextWithAPoint)
{
    // This region writes a decimal comma, so the points expected below show that ExecCommand does
    // not follow it for numbers.
    Regional::ScopedLocale locale{QLocale(QStringLiteral("es_AR"))};
    EXPECT_EQ(script_.ExecCommand(ValorJson(DecimalJson::desdeTexto(QStringLiteral("-1.25")))),
              QStringLiteral("-1.25"));
    EXPECT_EQ(script_.ExecCommand(ValorJson(1.5)), QStringLiteral("1.5"));
    EXPECT_EQ(script_.ExecCommand(ValorJson(std::int64_t(42))), QStringLiteral("42"));
    // An empty value and Nothing both give no text, whereas false gives the word.
    EXPECT_EQ(script_.ExecCommand(ValorJson()), QString());
    EXPECT_EQ(script_.ExecCommand(ValorJson::nada()), QString());
    EXPECT_EQ(script_.ExecCommand(ValorJson(false)), QStringLiteral("false"));
    // The time is midnight, and only the date appears in the text.
    EXPECT_EQ(script_.ExecCommand(ValorJson(QDateTime(QDate(2025, 1, 31), QTime(0, 0)))),
              QStringLiteral("31/01/2025"));
}

} // namespace
} // namespace corvina::json
