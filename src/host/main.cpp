// halvekin: the show. It takes no options beyond --help and --version; Escape ends
// it at any time.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "command_line/command_line.h"
#include "host/host.h"

namespace {

const command_line::Program program = {
    "halvekin", "", "Plays the show: 400 seconds in a borderless 800 x 600 window, with music.mp3 looping.",
    {}, 0, 0,
    "music.mp3 is looked for in the working directory, then beside the program, then in\n"
    "../share/halvekin beside it. Escape ends the show at any time.\n"};

// Descriptors 0 to 2 open before any library opens anything: otherwise the display
// connection could take descriptor 2 and our one-line messages would land in it.
void make_standard_descriptors_open()
{
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0) {
            const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
#endif
}

// The command line is read before the descriptors are made open (reading it opens
// nothing): --help and --version with standard output closed then fail as they
// do in every tool, rather than writing into /dev/null.
int show_main(int argc, char** argv)
{
    const command_line::Parsed parsed = command_line::parse(program, argc, argv);
    if (parsed.exit_status)
        return *parsed.exit_status;
    make_standard_descriptors_open();
    return host_main();
}

} // namespace

int main(int argc, char** argv)
{
    return command_line::guarded_main(program, show_main, argc, argv);
}
