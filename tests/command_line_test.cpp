// Every program's command line as a user meets it: --help and --version answered
// on stdout with status 0 (the show without opening a window), both option forms,
// each usage error named in one line on stderr with status 2, and standard output
// that cannot be written named in one line with status 1.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

// Result of one program run: status stays -1 when run_child returned no status, through the
// value_or below.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs program with args and no display, its stdout and stderr apart.
Outcome run_program(const std::string& program, const std::vector<std::string>& args)
{
    // env -u removes DISPLAY and WAYLAND_DISPLAY before it starts the program, so a program that
    // would open a window finds no display; the case's args follow the program path unchanged.
    std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", program};
    argv.insert(argv.end(), args.begin(), args.end());
    Outcome o;
    std::string why;
    // run_child captures the child's stdout into o.out; an empty result means no status came back,
    // and why then holds the text that the expectation prints.
    const auto status = run_child(argv, o.out, why);
    EXPECT_TRUE(status) << why;
    o.status = status.value_or(-1);
    // The same run again with stderr in place of stdout.
    std::vector<std::string> swapped = {"sh", "-c", "exec \"$@\" 2>&1 >/dev/null", "sh"};
    // The "sh" after the script becomes $0, so "$@" is the whole env command line. The order of
    // redirections matters: 2>&1 first points stderr at what run_child captures, then >/dev/null
    // drops stdout; the other order would send both to /dev/null. This second run's status is not
    // checked; only its captured text is kept.
    swapped.insert(swapped.end(), argv.begin(), argv.end());
    run_child(swapped, o.err, why);
    return o;
}

// One row of the table: out is looked for as a substring of stdout, and err as a substring of the
// single line on stderr.
struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    std::string out; // expected in stdout ("" for nothing at all)
    const char* err; // expected as the one line on stderr ("" for nothing at all)
};

// The build's version string; the --version case expects "PROGRAM VERSION" followed by a newline
// somewhere in stdout.
const std::string version = HALVEKIN_VERSION;

// The cases every program shares.
std::vector<Case> common_cases(const char* program)
{
    // For -h the only expectation is that the help text mentions --version; for --help=yes only
    // the tail "(see --help)" is fixed, so any wording before it passes.
    return {
        {program, {"--help"}, 0, "Usage: ", ""},
        {program, {"-h"}, 0, "--version", ""},
        {program, {"--version"}, 0, std::string(program) + " " + version + "\n", ""},
        {program, {"--frobnicate"}, 2, "", "unknown option --frobnicate (see --help)"},
        {program, {"-x"}, 2, "", "unknown option -x (see --help)"},
        {program, {"--help=yes"}, 2, "", "(see --help)"},
    };
}

std::vector<Case> all_cases()
{
    std::vector<Case> cases;
    // Seven programs, six shared cases each: 42 rows before the programs' own cases are appended.
    for (const char* p : {"halvekin", "halvekin-compose-music", "halvekin-archive", "halvekin-bench-startup", "halvekin-capture",
                          "halvekin-frame-times", "halvekin-generate-content"}) {
        const auto c = common_cases(p);
        cases.insert(cases.end(), c.begin(), c.end());
    }
    // A picture resource that the verify cases below expect to pass with --kind picture.
    const std::string loading = HALVEKIN_LOADING;
    // Some expected messages carry the "PROGRAM: " prefix and some only a tail; since the match is
    // a substring, the shorter ones leave the prefix unchecked. Number options are tried in both
    // forms (--opt=N and --opt N), past both ends of their range, and with a sign, a leading space
    // or a trailing letter.
    const std::vector<Case> own = {
        {"halvekin", {"extra"}, 2, "", "halvekin: unexpected argument 'extra' (see --help)"},
        {"halvekin-compose-music", {}, 2, "", "halvekin-compose-music: missing operand: OUT.mp3 (see --help)"},
        {"halvekin-compose-music", {"a.mp3", "b.mp3"}, 2, "", "halvekin-compose-music: unexpected argument 'b.mp3' (see --help)"},
        {"halvekin-compose-music", {"--seconds=401", "a.mp3"}, 2, "", "--seconds expects a whole number from 1 to 400, not '401'"},
        {"halvekin-compose-music", {"--seconds", "0", "a.mp3"}, 2, "", "--seconds expects a whole number from 1 to 400, not '0'"},
        {"halvekin-archive", {}, 2, "", "halvekin-archive: missing operand: COMMAND ARGUMENT... (see --help)"},
        {"halvekin-archive", {"frobnicate"}, 2, "", "halvekin-archive: unknown command 'frobnicate' (see --help)"},
        {"halvekin-archive", {"list"}, 2, "", "missing operand: list FILE (see --help)"},
        {"halvekin-archive", {"list", "a", "b"}, 2, "", "unexpected argument 'b' to list FILE (see --help)"},
        {"halvekin-archive", {"verify", loading, "--kind=picture"}, 0, "a valid picture resource", ""},
        {"halvekin-archive", {"verify", loading, "--kind", "picture"}, 0, "a valid picture resource", ""},
        {"halvekin-archive", {"verify", "--kind", "picture", loading}, 0, "a valid picture resource", ""},
        {"halvekin-archive", {"verify", loading}, 2, "", "missing --kind: verify FILE --kind KIND (see --help)"},
        {"halvekin-archive", {"verify", loading, "--kind"}, 2, "", "option --kind needs a value (see --help)"},
        {"halvekin-archive", {"verify", loading, "--kind=pictures"}, 2, "", "--kind must be textures, meshes or picture, not 'pictures'"},
        {"halvekin-archive", {"list", loading, "--force"}, 2, "", "--force does not apply to list (see --help)"},
        {"halvekin-bench-startup", {"3"}, 2, "", "unexpected argument '3' (see --help)"},
        {"halvekin-bench-startup", {"--runs=0"}, 2, "", "--runs expects a whole number from 1 to 1000, not '0'"},
        {"halvekin-bench-startup", {"--runs", "two"}, 2, "", "--runs expects a whole number from 1 to 1000, not 'two'"},
        {"halvekin-bench-startup", {"--runs=5x"}, 2, "", "not '5x'"},
        {"halvekin-bench-startup", {"--runs"}, 2, "", "option --runs needs a value (see --help)"},
        {"halvekin-bench-startup", {"--exec-runs=101"}, 2, "", "--exec-runs expects a whole number from 0 to 100, not '101'"},
        {"halvekin-capture", {}, 2, "", "halvekin-capture: nothing to do: give --at, --from and --to, or --bench (see --help)"},
        {"halvekin-capture", {"--at=400002", "--stats"}, 2, "", "--at expects a whole number from 0 to 400001, not '400002'"},
        {"halvekin-capture", {"--stats", "--at", "400002"}, 2, "", "--at expects a whole number from 0 to 400001, not '400002'"},
        {"halvekin-capture", {"--at"}, 2, "", "option --at needs a value (see --help)"},
        {"halvekin-capture", {"--at=5x", "--stats"}, 2, "", "--at expects a whole number from 0 to 400001, not '5x'"},
        {"halvekin-capture", {"--at", "5", "--stats", "extra"}, 2, "", "unexpected argument 'extra' (see --help)"},
        {"halvekin-capture", {"--from=0", "--to=1000", "--out=x.avi"}, 2, "",
         "--out x.avi: give a directory (existing, or ending in '/') for PNGs, or FILE.mp4 or FILE.mkv for a video"},
        {"halvekin-capture", {"--at", "5", "--at", "6", "--out", "x.png"}, 2, "", "--out x.png names one frame: give one --at"},
        {"halvekin-capture", {"--from", "0", "--to", "10", "--stats", "--fps=0"}, 2, "",
         "--fps expects a whole number from 1 to 240, not '0'"},
        {"halvekin-capture", {"--from", "0", "--to", "10", "--out", "x.mp4", "--crf", "best"}, 2, "",
         "--crf expects a whole number from 0 to 51, not 'best'"},
        {"halvekin-capture", {"--bench", "--stats"}, 2, "", "--bench takes --from, --to, --fps, --scale and --json only, not --stats"},
        // One reading of a number for every option: digits alone, leading zeros
        // allowed (the later usage error shows that 02 and 0800 were taken).
        {"halvekin-capture", {"--scale", " 2", "--at", "0", "--stats"}, 2, "",
         "--scale expects a whole number from 1 to 4, not ' 2'"},
        {"halvekin-capture", {"--scale=+2", "--at", "0", "--stats"}, 2, "", "--scale expects a whole number from 1 to 4, not '+2'"},
        {"halvekin-capture", {"--at= 5", "--stats"}, 2, "", "--at expects a whole number from 0 to 400001, not ' 5'"},
        {"halvekin-capture", {"--size= 800x600", "--at", "0", "--out", "d/"}, 2, "", "--size takes WxH, each 2 ... 8192, not ' 800x600'"},
        {"halvekin-capture", {"--size=800x+600", "--at", "0", "--out", "d/"}, 2, "", "--size takes WxH, each 2 ... 8192, not '800x+600'"},
        {"halvekin-capture", {"--scale=02", "--size=0800x0600", "--at", "0", "--stats"}, 2, "", "--size applies to what --out writes"},
        {"halvekin-compose-music", {"--seconds=+1", "a.mp3"}, 2, "", "--seconds expects a whole number from 1 to 400, not '+1'"},
        {"halvekin-bench-startup", {"--runs= 5"}, 2, "", "--runs expects a whole number from 1 to 1000, not ' 5'"},
        {"halvekin-frame-times", {}, 2, "", "halvekin-frame-times: missing operand: LOG (see --help)"},
        {"halvekin-frame-times", {"a.tsv", "b.tsv"}, 2, "", "unexpected argument 'b.tsv' (see --help)"},
        {"halvekin-frame-times", {"/nonexistent/frames.tsv"}, 1, "", "halvekin-frame-times: cannot read /nonexistent/frames.tsv"},
        {"halvekin-frame-times", {"/dev/null"}, 1, "", "halvekin-frame-times: /dev/null: no frames"},
        {"halvekin-frame-times", {"/"}, 1, "", "halvekin-frame-times: /: is a directory, not a frame log"},
        {"halvekin-generate-content", {}, 2, "", "halvekin-generate-content: missing operand: FONT_DIR OUT_DIR (see --help)"},
        {"halvekin-generate-content", {"fonts", "out", "more"}, 2, "", "halvekin-generate-content: unexpected argument 'more' (see --help)"},
        {"halvekin-generate-content", {"/nonexistent", "/nonexistent"}, 1, "", "halvekin-generate-content: cannot open the font /nonexistent/"},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    return cases;
}

std::string path_of(const std::string& program)
{
    // The show itself is found at HALVEKIN_SHOW; every other program is looked up by name in the
    // HALVEKIN_TOOLS directory.
    return program == "halvekin" ? HALVEKIN_SHOW : std::string(HALVEKIN_TOOLS) + "/" + program;
}

TEST(CommandLine, EveryProgramAnswersTheTableOfCases)
{
    for (const Case& c : all_cases()) {
        // The command line as typed, rebuilt only for failure messages.
        std::string shown = c.program;
        for (const std::string& a : c.args)
            shown += " " + a;
        // run_program runs each case twice, once for stdout and once for stderr.
        const Outcome o = run_program(path_of(c.program), c.args);
        // On a status mismatch both outputs are printed, to show what the program actually said.
        EXPECT_EQ(o.status, c.status) << shown << "\n" << o.out << o.err;
        // An empty expected stdout demands that stdout be entirely empty, not that it go
        // unchecked.
        if (!c.out.empty())
            EXPECT_NE(o.out.find(c.out), std::string::npos) << shown << ": stdout was\n" << o.out;
        else
            EXPECT_EQ(o.out, "") << shown;
        // err is a C string, so *c.err is false only for "". Exactly one newline on stderr is
        // required, so an error followed by a usage dump fails.
        if (*c.err) {
            EXPECT_NE(o.err.find(c.err), std::string::npos) << shown << ": stderr was\n" << o.err;
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << shown << ": stderr was\n" << o.err;
        } else {
            EXPECT_EQ(o.err, "") << shown;
        }
    }
}

// Standard output that cannot be written, full or closed, is a failure: status 1
// and one line that says so, whatever the program printed; where the outputs are
// complete by then, the line says that only the report was lost.
TEST(CommandLine, EveryProgramSaysWhenStandardOutputCannotBeWritten)
{
    // The texture archive is expected in the same directory as the loading resource.
    const std::string textures = std::filesystem::path(HALVEKIN_LOADING).parent_path() / "textures.bin";
    // The process id in the name keeps concurrent test runs from sharing a directory.
    const std::string extracted =
        std::filesystem::temp_directory_path() / ("halvekin-extract-" + std::to_string(getpid()));
    // ">/dev/full" makes each write to stdout fail with "No space left on device"; ">&-" closes
    // descriptor 1, so writes fail with "Bad file descriptor".
    const std::string full = ">/dev/full", closed = ">&-";
    const std::string no_space = "cannot write standard output: No space left on device",
                      bad_descriptor = "cannot write standard output: Bad file descriptor";
    struct Run {
        std::string program;
        std::vector<std::string> args;
        std::string redirection;
        std::string message; // after "PROGRAM: "
    };
    // For extract the files are written before the report fails, so its message must also give the
    // entry count (150) and the directory, and say that the extraction is complete.
    std::vector<Run> runs = {
        {"halvekin-archive", {"list", textures}, full, no_space},
        {"halvekin-archive", {"verify", HALVEKIN_LOADING, "--kind", "picture"}, full, no_space},
        {"halvekin-archive", {"sheet", HALVEKIN_LOADING, "-"}, full, no_space},
        {"halvekin-archive", {"extract", textures, extracted}, closed,
         bad_descriptor + "; 150 entries extracted into " + extracted + ", complete; only the report was lost"},
    };
    // This list also has halvekin-view, which the table test does not run; each program gets four
    // runs, --help and --version each against a full and a closed stdout.
    for (const char* p : {"halvekin", "halvekin-compose-music", "halvekin-archive", "halvekin-bench-startup", "halvekin-capture",
                          "halvekin-frame-times", "halvekin-view", "halvekin-generate-content"})
        for (const char* option : {"--help", "--version"}) {
            runs.push_back({p, {option}, full, no_space});
            runs.push_back({p, {option}, closed, bad_descriptor});
        }
    for (const Run& r : runs) {
        const std::string shown = r.program + " " + r.args.front() + " " + r.redirection;
        // Here 2>&1 comes before the redirection, so stderr goes to what run_child captures while
        // only stdout is made unwritable; the program path becomes $1 and its args follow.
        std::vector<std::string> argv = {"sh", "-c", "exec \"$@\" 2>&1 " + r.redirection, "sh", path_of(r.program)};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        std::string err, why;
        const auto status = run_child(argv, err, why);
        // The status must be exactly 1, and stderr must be exactly the program's name, ": ", the
        // message and one newline.
        EXPECT_EQ(status, 1) << shown << "\n" << err;
        EXPECT_EQ(err, r.program + ": " + r.message + "\n") << shown;
    }
    // Only the extract run creates this directory; order.txt in it shows that the extraction
    // finished even though its report was lost.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(extracted) / "order.txt"));
    std::filesystem::remove_all(extracted);
}

// A checked output is never replaced when its owner's mode forbids the caller to
// write it, even where its directory would let the caller rename over it: run as
// the unprivileged user nobody in a world-writable directory.
TEST(CommandLine, AReadOnlyFileOfAnotherUserIsRefusedNotReplaced)
{
    // Root is needed both to own the file and to switch to the user nobody.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to own the file and to become nobody";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("halvekin-ro-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // perms::all gives mode 0777, so nobody may create files in the directory and rename them over
    // ro.mp3; only the file's own mode stands in the way.
    std::filesystem::permissions(dir, std::filesystem::perms::all);
    const std::filesystem::path target = dir / "ro.mp3";
    FILE* f = std::fopen(target.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("root's", f);
    std::fclose(f);
    // Mode 0444 on a file that root created, so its owner is uid 0 and nobody has no write
    // permission.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    std::string err, why;
    // Inside the script $0 is the program path and $1 the directory; setpriv switches to nobody
    // and nogroup and clears supplementary groups before exec, and 2>&1 merges stderr into the
    // captured output.
    const auto status = run_child({"sh", "-c", "cd \"$1\" && exec setpriv --reuid=nobody --regid=nogroup --clear-groups "
                                               "\"$0\" --seconds 1 ro.mp3 2>&1",
                                   path_of("halvekin-compose-music"), dir.string()},
                                  err, why);
    struct stat st {};
    // The file is kept only if it is still root's and still 6 bytes long, the length of "root's".
    const bool kept = stat(target.c_str(), &st) == 0 && st.st_uid == 0 && st.st_size == 6;
    // One entry left means no temporary file was abandoned beside ro.mp3.
    const auto left = std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
    // The file and the directory are measured first, then removed, and the expectations are
    // checked afterwards.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(err, "halvekin-compose-music: cannot write ro.mp3: Permission denied\n");
    EXPECT_TRUE(kept) << "ro.mp3 was replaced";
    EXPECT_EQ(left, 1);
}

// Where music.mp3 is a FIFO, a program that loads the show says so and goes on, in
// a minute at most (the benchmark's own start-up: the show itself beside a FIFO is
// the show's end-to-end test's). The program runs from a copy beside the FIFO: in
// the build tree it would find the tree's own music.
TEST(CommandLine, AFifoAsTheMusicIsNoTrackAndNoWait)
{
    const std::string dir = std::filesystem::temp_directory_path() / ("halvekin-fifo-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // A FIFO named music.mp3, mode 0600, in a fresh directory.
    ASSERT_EQ(mkfifo((dir + "/music.mp3").c_str(), 0600), 0);
    // The copy named bench runs from the FIFO's directory, so it looks there for its music.
    // timeout sends SIGKILL after 60 s, and 137 (128 + 9) marks that kill with a message; s keeps
    // the status so the script exits with it.
    const std::string line = "cd \"$1\" && cp \"$0\" bench && timeout -s KILL 60 ./bench --runs 1 --exec-runs 0 2>&1; "
                             "s=$?; [ $s = 137 ] && echo 'hung and was killed after 60 s'; exit $s";
    std::string out, why;
    const auto status = run_child({"sh", "-c", line, path_of("halvekin-bench-startup"), dir}, out, why);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(status, 0) << out;
    // Exit status 0 together with this message: the FIFO is reported, and the program still
    // finishes.
    EXPECT_NE(out.find("music.mp3: is not a regular file"), std::string::npos) << out;
}

} // namespace
