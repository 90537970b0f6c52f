// The path checker's hand-over of answers from its workers: however the look-ups are
// batched and whenever the answers are taken, each ticket is answered once, with the
// facts of its own path.

#include "platform/runtime/PathProbe.h"

#include <QObject>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace platform;

TEST(PathCheckerTest, EveryTicketIsAnsweredOnceWithItsOwnPathsFacts) {
    PathChecker::SetCheck([](const QString& path) {
        PathFacts f;
        f.typeName = path;
        f.attributes = int(path.size());
        return f;
    });
    PathChecker checker;
    std::map<quint64, QString> asked;
    // Batches of many, of one and of more again, with a gap between their tickets.
    const std::vector<std::pair<quint64, int>> batches{{1, 5000}, {6001, 1}, {7000, 7000}};
    for (const auto& [first, count] : batches) {
        std::vector<QString> paths;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("/p/%1").arg(first + quint64(i));
            asked.emplace(first + quint64(i), path);
            paths.push_back(path);
        }
        checker.SubmitAll(first, std::move(paths));
    }
    std::map<quint64, int> answered;
    int wrong = 0;
    // Taken into one buffer again and again, as the receiver does; it holds what the
    // last take left in it.
    std::vector<PathChecker::Answer> taken{{999999, PathFacts{}}};
    auto take = [&] {
        checker.TakeAnswers(taken);
        for (const PathChecker::Answer& a : taken) {
            ++answered[a.ticket];
            const auto found = asked.find(a.ticket);
            if (found == asked.end() || a.facts.typeName != found->second ||
                a.facts.attributes != int(found->second.size()))
                ++wrong;
        }
    };
    QObject::connect(&checker, &PathChecker::Ready, take);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered.size() >= asked.size(); }, 30000));
    QTest::qWait(50); // nothing more comes
    take();
    PathChecker::SetCheck(nullptr);

    EXPECT_EQ(answered.size(), asked.size());
    EXPECT_EQ(wrong, 0);
    int twice = 0;
    for (const auto& [ticket, times] : answered)
        twice += times > 1 ? 1 : 0;
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(checker.Outstanding(), 0);
}
