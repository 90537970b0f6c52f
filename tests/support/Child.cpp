/*
 * Starts the running program again as a child process and reports how it ended. RunChild puts the
 * role's name on the command line, ChildDispatch finds it in the child's own ChildRoles map, and
 * the role's return value travels back as the exit status.
 */
#include "support/Child.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

std::map<std::string, ChildMain>& ChildRoles() {
    // Built on first use, so roles registered by static objects in other source files find the map
    // ready in whatever order those are initialised.
    static std::map<std::string, ChildMain> roles;
    return roles;
}

ChildEnd RunChild(const QString& name, const QStringList& args) {
    ChildEnd end;
    std::vector<QByteArray> strings{QFile::encodeName(QCoreApplication::applicationFilePath()),
                                    "--child", name.toUtf8()};
    for (const QString& a : args)
        strings.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return end;
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, WUNTRACED, &usage) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(status)) {
        end.stopped = true;
        ::kill(pid, SIGKILL);
        // The second wait reaps the killed child and overwrites status, so a stopped child reports
        // SIGKILL as its code, with exited still false.
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
    }
    end.peakKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.code = WTERMSIG(status);
    }
    return end;
}

int ChildDispatch(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "--child")
        return -1;
    const auto role = ChildRoles().find(argv[2]);
    if (role == ChildRoles().end())
        return 127;
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromUtf8(argv[i]);
    return role->second(args);
}
