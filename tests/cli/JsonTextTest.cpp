// Stored bytes as the tool prints them: UTF-8 text whatever the characters, valid JSON whatever
// the bytes.

#include "CliTestSupport.h"
#include "FormsCodec.h"
#include "TempFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

TEST(JsonText, ShowKeepsEveryCharacterAndEscapesOnlyWhatJsonNeeds) {
    const struct {
        QByteArray stored;
        QByteArray printed;
    } cases[] = {
        {"\xf0\x9f\x98\x80 smile", "\xf0\x9f\x98\x80 smile"},                             // outside the BMP
        {"\xf0\x9d\x84\x9e\xe2\x82\xac\xc3\xa9", "\xf0\x9d\x84\x9e\xe2\x82\xac\xc3\xa9"}, // four, three and two bytes
        {"q\"b\\s\n\r\t\x01\x1f", R"(q\"b\\s\n\r\t\u0001\u001f)"},
        {"bad \xff\xf0\x9f end", "bad \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd end"}, // not UTF-8: one replacement each
    };
    TempFolder dir;
    for (const auto& c : cases) {
        FormList forms;
        const int i = forms.AddForm(c.stored, c.stored, "http://127.0.0.1/", 1, 0);
        forms.fields(i) << FormField{"select", "s", c.stored, {"plain", c.stored}, 1, ""};
        dir.write(QStringLiteral("forms.dat"), EncodePlainForms(forms));
        const ToolResult r = RunTool({QStringLiteral("show"), dir.file(QStringLiteral("forms.dat"))});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.out.contains("{\"name\": \"" + c.printed + "\", \"title\": \"" + c.printed + "\""))
            << r.out.constData();
        EXPECT_TRUE(r.out.contains("\"options\": [\"plain\", \"" + c.printed + "\"]")) << r.out.constData();

        // A reader of the output gets the text back.
        QJsonParseError error{};
        const QJsonObject form =
            QJsonDocument::fromJson(r.out, &error).object().value(QStringLiteral("forms")).toArray().at(0).toObject();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.constData();
        EXPECT_EQ(form.value(QStringLiteral("name")).toString(), QString::fromUtf8(c.stored));
        EXPECT_EQ(
            form.value(QStringLiteral("fields")).toArray().at(0).toObject().value(QStringLiteral("value")).toString(),
            QString::fromUtf8(c.stored));
    }
}

} // namespace
