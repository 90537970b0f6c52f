#include "platform/desktop/Cp932.h"
#include "platform/runtime/FileSystem.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

TEST(Cp932, MemoExampleAndRefusedCharacters) {
    bool ok = false;
    const QString line = QStringLiteral("メモ,2,C:\\memo.txt\r\n");
    const QByteArray b = ToAnsi(line, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(b.toHex(' '),
              QByteArray("83 81 83 82 2c 32 2c 43 3a 5c 6d 65 6d 6f 2e 74 78 74 0d 0a"));
    EXPECT_EQ(FromAnsi(b), line);
    EXPECT_TRUE(CanEncodeAnsi(QStringLiteral("ゾーン表示ｱｲｳ①")));

    // Refused outright, or mapped by the converter onto other characters.
    for (const char16_t c :
         {u'é', u'¥', u'\u203E', u'\u2016', u'\u2212', u'\u301C', u'¢', u'£', u'¬'}) {
        const QString text = QStringLiteral("a") + QString(QChar(c)) + QStringLiteral("b");
        EXPECT_FALSE(CanEncodeAnsi(text)) << int(c);
        ToAnsi(text, &ok);
        EXPECT_FALSE(ok) << int(c);
    }
    EXPECT_FALSE(CanEncodeAnsi(QString::fromUtf16(u"\U0001F600")));

    // Bytes that form no character read as U+FFFD and nothing after them is lost.
    EXPECT_EQ(FromAnsi(QByteArray("\x83\x81x\x81", 4)), QStringLiteral("メx\uFFFD"));
}

namespace {

// a.tbx, .hidden.tbx, sub/, .hdir/, [x].tbx
class DirLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write(QStringLiteral("a.tbx"), "1");
        dir.write(QStringLiteral(".hidden.tbx"), "2");
        dir.write(QStringLiteral("[x].tbx"), "3");
        dir.mkdir(QStringLiteral("sub"));
        dir.mkdir(QStringLiteral(".hdir"));
    }
    TempDir dir;
};

} // namespace

TEST_F(DirLookupTest, MasksAndWildcards) {
    const struct {
        const char* name;
        int mask;
        const char* found;
    } cases[] = {
        {"a.tbx", 0, "a.tbx"},
        {"a.tbx", 38, "a.tbx"},
        {"a.tbx", 54, "a.tbx"},
        {".hidden.tbx", 0, ""},
        {".hidden.tbx", 38, ".hidden.tbx"},
        {".hidden.tbx", 54, ".hidden.tbx"},
        {"sub", 0, ""},
        {"sub", 38, ""},
        {"sub", 54, "sub"},
        {".hdir", 16, ""},
        {".hdir", 54, ".hdir"},
        {"missing", 54, ""},
        {"?.tbx", 0, "a.tbx"},
        {"a*", 0, "a.tbx"},
        {"*.TBX", 54, ""},
        {"s*", 38, ""},
        {"s?b", 54, "sub"},
        {".h*", 0, ""},
        {"[x]*", 0, "[x].tbx"},
        {"[a].tbx", 0, ""},
        {"*x]*", 0, "[x].tbx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirLookup(dir.file(QString::fromUtf8(c.name)), c.mask),
                  QString::fromUtf8(c.found))
            << c.name << " mask " << c.mask;

    // "*.tbx" with hidden files allowed finds one of the three files, never a folder.
    const QString any = DirLookup(dir.file(QStringLiteral("*.tbx")), 38);
    EXPECT_TRUE(any == "a.tbx" || any == ".hidden.tbx" || any == "[x].tbx") << any.toStdString();
    EXPECT_EQ(DirLookup(dir.file(QStringLiteral("nofolder/*")), 54), QString());
    EXPECT_EQ(DirLookup(QString::fromLatin1("a\0b", 3), 54), QString());
}

TEST(DirLookup, APatternIsTheLastComponentWithWildcardsOrNone) {
    // What IsLookupPattern says is what the lookup does: a pattern finds a.tbx in its
    // folder, a name only itself.
    TempDir dir;
    dir.write(QStringLiteral("a.tbx"), "x");
    const struct {
        QString path;
        bool pattern;
        bool finds;
    } cases[] = {{dir.file(QStringLiteral("a.tbx")), false, true},
                 {dir.file(QStringLiteral("*.tbx")), true, true},
                 {dir.file(QStringLiteral("?.tbx")), true, true},
                 {dir.path() + QLatin1Char('/'), true, true},
                 {dir.file(QStringLiteral("b.tbx")), false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsLookupPattern(c.path), c.pattern) << c.path.toStdString();
        EXPECT_EQ(DirLookup(c.path, 38) == QStringLiteral("a.tbx"), c.finds)
            << c.path.toStdString();
    }
    // Wildcards in a folder's name make no pattern: the lookup searches only the last part.
    EXPECT_FALSE(IsLookupPattern(QStringLiteral("/tmp/*/a.tbx")));
}

TEST_F(DirLookupTest, AttributesAndLinks) {
    EXPECT_EQ(GetAttr(dir.file(QStringLiteral("sub"))), 16);
    EXPECT_EQ(GetAttr(dir.file(QStringLiteral(".hdir"))), 18);
    EXPECT_EQ(GetAttr(dir.file(QStringLiteral("a.tbx"))), 0);
    EXPECT_EQ(GetAttr(dir.file(QStringLiteral(".hidden.tbx"))), 2);
    EXPECT_THROW(GetAttr(dir.file(QStringLiteral("missing"))), RuntimeError);

    // Links are followed: a link to a folder is a plain folder, a dangling one is missing.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("sub")), dir.file(QStringLiteral("lsub"))));
    ASSERT_TRUE(
        QFile::link(dir.file(QStringLiteral("gone")), dir.file(QStringLiteral("dangling"))));
    EXPECT_EQ(GetAttr(dir.file(QStringLiteral("lsub"))), 16);
    EXPECT_EQ(DirLookup(dir.file(QStringLiteral("lsub")), 38), QString());
    EXPECT_THROW(GetAttr(dir.file(QStringLiteral("dangling"))), RuntimeError);
    EXPECT_EQ(DirLookup(dir.file(QStringLiteral("dangling")), 54), QString());
}

TEST_F(DirLookupTest, ReadOnlyFile) {
    const QString f = dir.file(QStringLiteral("a.tbx"));
    QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (QFile(f).open(QIODevice::WriteOnly | QIODevice::Append))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_EQ(GetAttr(f), 1);
    EXPECT_EQ(DirLookup(f, 0), QStringLiteral("a.tbx")); // read-only files are ordinary
}
