// Replies as the browsers write them (over the DevTools Protocol and WebDriver BiDi), read by the
// connection: a script's long string answer is taken straight from the message, and whatever way a
// reply is read, it reads the same as a general JSON parse of it.
#include "DevToolsConnection.h"

#include "AskedAhead.h"
#include "BidiConnection.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Hands the connection the messages a test gives it, as the browser would.
class ScriptedTransport : public DevToolsTransport {
public:
    bool isOpen() const override { return true; }
    void send(const QByteArray&) override {}
    void close() override {}
    void deliver(const QByteArray& message) { emit messageReceived(message); }
};

struct ReplyCase {
    const char* what;
    QByteArray message; // with ID where the command's id goes
    bool takenAtOnce;
};

// A string long enough to be worth taking at once, with every kind of escape a browser writes.
QByteArray longValue() {
    QByteArray value;
    while (value.size() < 6000) {
        value += R"([[\"f1\",\"n\\\\f1\",\"text\",\"caf\u00e9 \ud83d\ude00 \\\"q\\\" \\/ \n\t\",0]],)";
    }
    return value;
}

std::vector<ReplyCase> replyCases() {
    const QByteArray value = longValue();
    const QByteArray head = R"({"id":ID,"result":{"result":{"type":"string","value":")" + value + "\"}";
    return {
        {"a long string in a session", head + R"(},"sessionId":"5D7A2C0F"})", true},
        {"a long string outside a session", head + "}}", true},
        {"a script that threw", head + R"(,"exceptionDetails":{"text":"Uncaught"}},"sessionId":"5D7A2C0F"})", false},
        {"a long answer of another type",
         R"({"id":ID,"result":{"result":{"type":"object","value":{"text":")" + value + R"("}}}})", false},
        {"a short string", R"({"id":ID,"result":{"result":{"type":"string","value":"[1]"}},"sessionId":"5D"})", false},
        {"an error", R"({"id":ID,"error":{"code":-32000,"message":")" + value + R"("}})", false},
    };
}

// The same over WebDriver BiDi, as Firefox writes its replies.
std::vector<ReplyCase> bidiReplyCases() {
    const QByteArray value = longValue();
    const QByteArray head = R"({"type":"success","id":ID,"result":{"realm":"0417a7fc-a861","type":)";
    return {
        {"a long string", head + R"("success","result":{"type":"string","value":")" + value + R"("}}})", true},
        {"a script that threw", head + R"("exception","exceptionDetails":{"text":")" + value + R"(","lineNumber":0}}})",
         false},
        {"a long answer of another type",
         head + R"("success","result":{"type":"array","value":[{"type":"string","value":")" + value + R"("}]}}})",
         false},
        {"a short string", head + R"("success","result":{"type":"string","value":"[1]"}}})", false},
        {"an error", R"({"type":"error","id":ID,"error":"no such frame","message":")" + value + R"("})", false},
    };
}

template <typename Connection> void expectEveryReplyReadsAsAGeneralParse(const std::vector<ReplyCase>& cases) {
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto transport = std::make_unique<ScriptedTransport>();
        ScriptedTransport* browser = transport.get();
        Connection connection(std::move(transport));
        const int id = connection.post(QStringLiteral("script.evaluate"));
        QByteArray message = c.message;
        message.replace("ID", QByteArray::number(id));
        browser->deliver(message);
        const auto reply = connection.wait(id, 0);

        const QJsonObject parsed = QJsonDocument::fromJson(message).object();
        ASSERT_FALSE(parsed.isEmpty());
        EXPECT_EQ(reply.ok, !parsed.contains(QStringLiteral("error")));
        EXPECT_EQ(reply.result, parsed.value(QStringLiteral("result")).toObject());
        EXPECT_EQ(!reply.stringAnswer.isNull(), c.takenAtOnce);
        if (c.takenAtOnce) {
            EXPECT_EQ(reply.stringAnswer, parsed.value(QStringLiteral("result"))
                                              .toObject()
                                              .value(QStringLiteral("result"))
                                              .toObject()
                                              .value(QStringLiteral("value"))
                                              .toString()
                                              .toUtf8());
        }
    }
}

} // namespace

TEST(DevToolsConnection, EveryReplyReadsAsAGeneralParseOfItAndLongStringAnswersAreTakenAtOnce) {
    expectEveryReplyReadsAsAGeneralParse<DevToolsConnection>(replyCases());
}

TEST(BidiConnection, EveryReplyReadsAsAGeneralParseOfItAndLongStringAnswersAreTakenAtOnce) {
    expectEveryReplyReadsAsAGeneralParse<BidiConnection>(bidiReplyCases());
}

// A question asked ahead serves the next asker once, and only while it is fresh: a tab's focus of a
// while ago is not its focus now.
TEST(AskedAhead, AnAnswerServesOnceAndOnlyWhileFresh) {
    DevToolsConnection connection(std::make_unique<ScriptedTransport>());
    AskedAhead ahead;
    const int first = connection.post(QStringLiteral("Runtime.evaluate"));
    ahead.ask(connection, first);
    EXPECT_EQ(ahead.take(connection), first);
    EXPECT_EQ(ahead.take(connection), 0);

    ahead.ask(connection, connection.post(QStringLiteral("Runtime.evaluate")));
    QThread::msleep(1100);
    EXPECT_EQ(ahead.take(connection), 0);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
