/*
 * Starts a shell through a prepared QProcess while the calling thread blocks SIGTERM, and has the
 * shell print the state it runs in. A signal mask survives fork and exec, so an unprepared child
 * would inherit the block.
 */
#include "app/core/ChildProcess.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace tavik;

// A child of a process that blocks SIGTERM still gets the default mask and its own group.
TEST(ChildProcess, StartsWithTheDefaultSignalMaskInItsOwnGroup)
{
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &old);

    QProcess p;
    prepareChildProcess(p);
    // Prints the blocked mask, then the shell's process group (field 5 of its stat line) and its
    // pid, which are equal for a group leader.
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("grep SigBlk /proc/self/status; cut -d' ' -f5 /proc/$$/stat; echo $$")});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0].simplified(), u"SigBlk: 0000000000000000");
    EXPECT_EQ(lines[1].trimmed(), lines[2].trimmed());
}
