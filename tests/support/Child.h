#pragma once
// Parts of a test that run in a process of their own: the suite's program started
// again as "<program> --child NAME ARGS...". A role is registered at namespace scope
// with TANABX_CHILD(NAME) { ... return exit code; }, and run with RunChild, which
// reports how the child ended: its exit code, or the signal that stopped it
// (SIGSTOP, which the child may raise at a chosen moment) or killed it.

#include <QString>
#include <QStringList>

#include <map>
#include <string>

using ChildMain = int (*)(const QStringList& args);

std::map<std::string, ChildMain>& ChildRoles();

struct ChildRole {
    ChildRole(const char* name, ChildMain main) { ChildRoles()[name] = main; }
};

#define TANABX_CHILD(name)                                                                         \
    static int child_##name(const QStringList& args);                                              \
    static const ChildRole childRole_##name(#name, &child_##name);                                 \
    static int child_##name(const QStringList& args)

struct ChildEnd {
    bool exited = false;  // with `code`
    bool stopped = false; // by SIGSTOP; it was then killed with SIGKILL
    int code = -1;        // the exit code, or the signal that ended it
    long peakKiB = 0;     // the most memory it held at once (resident set)
};

// Runs the role `name` with `args` to its end. A child that stops itself is killed
// with SIGKILL there, as a crash at that moment would end it.
ChildEnd RunChild(const QString& name, const QStringList& args);

// The dispatch in main(): runs the role named by argv when it names one, and gives its
// exit code; -1 when the program runs as the test suite.
int ChildDispatch(int argc, char** argv);
