#include "platform/Cp932.h"
#include <gtest/gtest.h>
TEST(Cp932, MemoExample) {
    bool ok = false;
    const QByteArray b = platform::ToAnsi(QStringLiteral("メモ,2,C:\\memo.txt\r\n"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(b.toHex(' '), QByteArray("83 81 83 82 2c 32 2c 43 3a 5c 6d 65 6d 6f 2e 74 78 74 0d 0a"));
    EXPECT_FALSE(platform::CanEncodeAnsi(QStringLiteral("¥")));
    EXPECT_FALSE(platform::CanEncodeAnsi(QStringLiteral("é")));
    EXPECT_EQ(platform::FromAnsi(b), QStringLiteral("メモ,2,C:\\memo.txt\r\n"));
}
