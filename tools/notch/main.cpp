// The notch command: Claude Code's hooks run "notch claude-hook" for every hook event.

#include "HookRelay.h"

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Neither a closed socket nor a closed standard output may end the tool.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 2 && std::strcmp(argv[1], "claude-hook") == 0)
        return notch::runClaudeHook();
    std::fputs("usage: notch claude-hook < hook-input.json\n", stderr);
    return 2;
}
